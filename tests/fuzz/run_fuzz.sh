#!/usr/bin/env bash
# Builds the codec's libFuzzer target with clang (ASan + UBSan) into WORK_DIR and runs it for a
# bounded time on the seed corpus. Exit 77 (skipped) when clang or libFuzzer is not available.
# usage: run_fuzz.sh SOURCE_DIR WORK_DIR [SECONDS]
set -euo pipefail
src=$1
work=$2
seconds=${3:-${PAYTERM_FUZZ_SECONDS:-60}}
cxx=${FUZZ_CXX:-clang++}

if ! command -v "$cxx" >/dev/null 2>&1; then
  echo "run_fuzz: $cxx not found, fuzzing skipped"
  exit 77
fi
mkdir -p "$work"
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' \
  >"$work/probe.cpp"
if ! "$cxx" -fsanitize=fuzzer "$work/probe.cpp" -o "$work/probe" >/dev/null 2>&1; then
  echo "run_fuzz: $cxx cannot build libFuzzer targets, fuzzing skipped"
  exit 77
fi

sources=("$src"/src/iso8583/*.cpp "$src/tests/fuzz/trace_shim.cpp" "$src/tests/fuzz/fuzz_iso8583.cpp")
target="$work/fuzz_iso8583"
if [[ ! -x $target || -n $(find "${sources[@]}" "$src"/src/iso8583/*.h -newer "$target") ]]; then
  "$cxx" -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    -I"$src/src" -I"$src/sdk/include" "${sources[@]}" -o "$target"
fi

# New inputs go to a scratch corpus in the build tree; the seeds in the sources stay as they are.
rm -rf "$work/corpus" "$work/crashes"
mkdir -p "$work/corpus" "$work/crashes"
"$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$work/crashes/" "$work/corpus" "$src/tests/fuzz/corpus/iso8583"
