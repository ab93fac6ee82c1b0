#!/usr/bin/env bash
# Builds the libFuzzer harnesses (the fuzz preset: clang++ with ASan and
# UBSan) and runs every one of them, in parallel, for a fixed number of
# executions, each starting from its seed corpus in fuzz/corpus/<harness>/.
#
#   fuzz/run.sh [EXECUTIONS] [SECONDS] [WORKERS]
#
# EXECUTIONS per harness (default 10000); SECONDS, when given, also caps each
# harness's time; WORKERS above 1 runs each harness in libFuzzer's fork mode
# with that many worker processes sharing one corpus (for long runs by hand),
# EXECUTIONS then counting over all of them. The corpora grown by a run stay in build-fuzz/fuzz-runs/,
# never in the repository; a failing input is kept there as crash-*. Exits
# nonzero when any harness finds a failure.
set -euo pipefail
cd "$(dirname "$0")/.."
executions=${1:-10000}
seconds=${2:-0}
workers=${3:-1}

cmake --preset fuzz > /dev/null
cmake --build --preset fuzz -j "$(nproc)"

harnesses=(command_tail_fuzz image_checks_fuzz firmware_service_fuzz board_profile_fuzz dos_path_fuzz)
declare -A max_len=([command_tail_fuzz]=128 [image_checks_fuzz]=4096 [firmware_service_fuzz]=1024
                    [board_profile_fuzz]=4096 [dos_path_fuzz]=160)
# The structured harnesses read their input field by field: let libFuzzer
# try long inputs from the start.
declare -A extra=([image_checks_fuzz]=-len_control=0 [firmware_service_fuzz]=-len_control=0)
runs=build-fuzz/fuzz-runs
pids=()
for h in "${harnesses[@]}"; do
  mkdir -p "$runs/$h/corpus"
  rm -f "$runs/$h"/crash-* "$runs/$h"/timeout-* "$runs/$h"/oom-*
  fork=()
  [ "$workers" -gt 1 ] && fork=(-fork="$workers")
  build-fuzz/fuzz/$h "${fork[@]}" -runs="$executions" -max_total_time="$seconds" -max_len="${max_len[$h]}" \
    ${extra[$h]:-} -timeout=60 -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$runs/$h/" \
    "$runs/$h/corpus" "fuzz/corpus/$h" > "$runs/$h/log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!harnesses[@]}"; do
  h=${harnesses[$i]}
  if wait "${pids[$i]}"; then result=ok; else result=FAILED; status=1; fi
  executed=$(grep -oE 'number_of_executed_units: *[0-9]+' "$runs/$h/log" | grep -oE '[0-9]+$' || true)
  # Fork mode prints no final statistics: its last status line counts all workers.
  [ -n "$executed" ] || executed=$(grep -aoE '^#[0-9]+' "$runs/$h/log" | tail -1 | tr -d '#' || true)
  executed=${executed:-?}
  rate=$(grep -oE 'average_exec_per_sec: *[0-9]+' "$runs/$h/log" | grep -oE '[0-9]+$' || true)
  if [ -z "$rate" ]; then
    took=$(grep -aoE 'INFO: exiting: [0-9]+ time: [0-9]+s' "$runs/$h/log" | grep -oE '[0-9]+s$' | tr -d s || true)
    [ -n "$took" ] && [ "$took" -gt 0 ] && [ "$executed" != '?' ] && rate=$((executed / took))
  fi
  rate=${rate:-?}
  printf '%-24s %-7s %10s executions %8s exec/s\n' "$h" "$result" "$executed" "$rate"
  if [ "$result" = FAILED ]; then
    grep -E 'kovrom fuzz check failed|ERROR: (AddressSanitizer|libFuzzer|UndefinedBehaviorSanitizer)|runtime error' \
      "$runs/$h/log" | head -5 || true
    ls "$runs/$h"/crash-* "$runs/$h"/timeout-* 2>/dev/null || true
  fi
done
exit $status
