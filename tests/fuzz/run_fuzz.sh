#!/usr/bin/env bash
# Builds one libFuzzer target with clang (ASan + UBSan) into WORK_DIR and runs it for a bounded
# time on its seed corpus. Exit 77 (skipped) when clang or libFuzzer is not available.
# usage: run_fuzz.sh SOURCE_DIR WORK_DIR [SECONDS] [TARGET]
#        run_fuzz.sh --list
set -euo pipefail

# One line per target: its name, then the sources it is built from (relative to the source tree;
# globs allowed), then "--" and the libraries it links.
TARGETS='
iso8583      src/iso8583/*.cpp tests/fuzz/trace_shim.cpp tests/fuzz/fuzz_iso8583.cpp --
tms_param    src/tms/parse.cpp src/tms/param_decode.cpp src/core/management_servers.cpp src/tms/param_table.cpp src/security/password_rule.cpp src/core/text_field.cpp sdk/desktop/ini/ini_file.cpp sdk/desktop/core/io_counts.cpp sdk/desktop/core/atomic_file.cpp sdk/desktop/core/private_files.cpp tests/fuzz/faults_shim.cpp tests/fuzz/settings_shim.cpp tests/fuzz/trace_shim.cpp tests/fuzz/fuzz_tms_param.cpp --
answer_check src/transaction/answer_check.cpp src/host/tagged_elements.cpp src/core/text_field.cpp src/host/telm_frame.cpp src/host/telm_mac.cpp src/iso8583/*.cpp tests/fuzz/trace_shim.cpp tests/fuzz/fuzz_answer_check.cpp --
host_data    src/core/text_field.cpp src/host/tagged_elements.cpp src/host/host_text_decode.cpp src/host/private_data_answers.cpp src/iso8583/text_helpers.cpp tests/fuzz/trace_shim.cpp tests/fuzz/fuzz_host_data.cpp --
ini          sdk/desktop/ini/ini_file.cpp sdk/desktop/core/io_counts.cpp sdk/desktop/core/atomic_file.cpp sdk/desktop/core/private_files.cpp tests/fuzz/faults_shim.cpp tests/fuzz/fuzz_ini.cpp --
control_line sdk/frontends/headless/screen_pattern.cpp sdk/frontends/headless/device_keys.cpp tests/fuzz/fuzz_control_line.cpp --
bmp          sdk/desktop/display/bmp.cpp tests/fuzz/fuzz_bmp.cpp --
gif          sdk/desktop/display/gif_decode.cpp tests/fuzz/fuzz_gif.cpp -- -lgif
tms_wire     sdk/desktop/tms/tms_wire.cpp tests/fuzz/fuzz_tms_wire.cpp --
acquirer     sim/acquirer/config.cpp sim/acquirer/faults.cpp sim/acquirer/host.cpp sim/acquirer/host_text_encode.cpp sim/acquirer/keys.cpp sim/acquirer/ledger*.cpp sim/acquirer/log.cpp sim/acquirer/services.cpp sim/acquirer/tagged.cpp sim/acquirer/worker_pool.cpp sdk/desktop/ini/ini_file.cpp sdk/desktop/core/io_counts.cpp sdk/desktop/ped/crypto.cpp sdk/desktop/tms/tms_wire.cpp src/security/default_keys.cpp src/security/builtin_keys.cpp tests/fuzz/acquirer_shim.cpp src/iso8583/*.cpp src/host/tagged_elements.cpp src/core/text_field.cpp tests/fuzz/trace_shim.cpp tests/fuzz/fuzz_acquirer.cpp -- -lsqlite3 -lcrypto -lpthread
'

if [[ ${1:-} == --list ]]; then
  awk 'NF { print $1 }' <<<"$TARGETS"
  exit 0
fi
src=$1
work=$2
seconds=${3:-${PAYTERM_FUZZ_SECONDS:-60}}
target_name=${4:-iso8583}
cxx=${FUZZ_CXX:-clang++}

row=$(awk -v t="$target_name" '$1 == t' <<<"$TARGETS")
if [[ -z $row ]]; then
  echo "run_fuzz: unknown target $target_name" >&2
  exit 2
fi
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

sources=()
libs=()
in_libs=0
for word in ${row#* }; do
  if [[ $word == -- ]]; then in_libs=1; continue; fi
  if ((in_libs)); then libs+=("$word"); continue; fi
  for f in $src/$word; do sources+=("$f"); done
done
headers=$(find "$src/src" "$src/sdk" -name '*.h')
target="$work/fuzz_$target_name"
# shellcheck disable=SC2086
if [[ ! -x $target || -n $(find "${sources[@]}" $headers -newer "$target") ]]; then
  "$cxx" -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    -I"$src/src" -I"$src/sdk/include" -I"$src/sdk/desktop" -I"$src/sdk/frontends" -I"$src/sim" \
    "${sources[@]}" ${libs[@]+"${libs[@]}"} -o "$target"
fi

# Targets that read files of the source tree (the simulator's sample configuration) find it here.
export PAYTERM_SOURCE_DIR=$src
# New inputs go to a scratch corpus in the build tree; the seeds in the sources stay as they are.
rm -rf "$work/corpus" "$work/crashes"
mkdir -p "$work/corpus" "$work/crashes"
"$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=1024 -print_final_stats=1 \
  -artifact_prefix="$work/crashes/" "$work/corpus" "$src/tests/fuzz/corpus/$target_name"
