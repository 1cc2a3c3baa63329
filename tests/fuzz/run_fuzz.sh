#!/usr/bin/env bash
# Builds one libFuzzer target with clang (ASan + UBSan) into WORK_DIR and runs it for a bounded
# time on its seed corpus. Exit 77 (skipped) when clang or libFuzzer is not available.
# usage: run_fuzz.sh SOURCE_DIR WORK_DIR [SECONDS] [TARGET]
# TARGET: iso8583 (the codec, the default) or tms_param (the parameter-file decoder).
set -euo pipefail
src=$1
work=$2
seconds=${3:-${PAYTERM_FUZZ_SECONDS:-60}}
target_name=${4:-iso8583}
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

case $target_name in
  iso8583)
    sources=("$src"/src/iso8583/*.cpp "$src/tests/fuzz/trace_shim.cpp" "$src/tests/fuzz/fuzz_iso8583.cpp")
    headers=("$src"/src/iso8583/*.h) ;;
  tms_param)
    sources=("$src/src/tms/parse.cpp" "$src/src/tms/param_table.cpp" "$src/src/core/text_field.cpp"
             "$src/tests/fuzz/settings_shim.cpp" "$src/tests/fuzz/trace_shim.cpp" "$src/tests/fuzz/fuzz_tms_param.cpp")
    headers=("$src"/src/tms/*.h "$src/src/core/settings.h") ;;
  *)
    echo "run_fuzz: unknown target $target_name" >&2
    exit 2 ;;
esac
target="$work/fuzz_$target_name"
if [[ ! -x $target || -n $(find "${sources[@]}" "${headers[@]}" -newer "$target") ]]; then
  "$cxx" -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    -I"$src/src" -I"$src/sdk/include" "${sources[@]}" -o "$target"
fi

# New inputs go to a scratch corpus in the build tree; the seeds in the sources stay as they are.
rm -rf "$work/corpus" "$work/crashes"
mkdir -p "$work/corpus" "$work/crashes"
"$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$work/crashes/" "$work/corpus" "$src/tests/fuzz/corpus/$target_name"
