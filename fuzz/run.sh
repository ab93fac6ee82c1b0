#!/usr/bin/env bash
# Builds the libFuzzer harnesses (the fuzz preset: clang++ with ASan and
# UBSan) and runs every one of them, in parallel, for a fixed number of
# executions, each starting from its seed corpus in fuzz/corpus/<harness>/.
#
#   fuzz/run.sh [EXECUTIONS] [SECONDS] [WORKERS]
#   fuzz/run.sh --replay [DIR]
#
# EXECUTIONS per harness (default 10000); SECONDS, when given, also caps each
# harness's time; WORKERS above 1 runs each harness in libFuzzer's fork mode
# with that many worker processes sharing one corpus (for long runs by hand),
# EXECUTIONS then counting over all of them. The corpora grown by a run stay
# in build-fuzz/fuzz-runs/; a failing input is kept there as crash-*. Exits
# nonzero when any harness finds a failure. JOBS sets the build's parallel
# jobs (default: the number of processors).
#
# For long runs, KOVROM_FUZZ_LONG=1 runs the light harnesses (*_light_fuzz)
# from the fuzz-fast build (AddressSanitizer alone, no comparison tracing,
# several times faster) and every harness with ASan's quarantine off (freed
# blocks are reused at once) and its scratch drive in /dev/shm. What such a run grows is then checked under the full set:
# --replay runs every input of the seed corpora, of fuzz/replay/<harness>/
# (the long runs' minimised corpora, kept in the repository) and of DIR
# (default build-fuzz/fuzz-runs, a <harness>/corpus folder each) once under
# the fuzz build's AddressSanitizer and UBSan, with ASan's defaults.
set -euo pipefail
cd "$(dirname "$0")/.."

harnesses=(command_tail_fuzz image_checks_fuzz firmware_service_fuzz board_profile_fuzz dos_path_fuzz
           image_checks_light_fuzz firmware_service_light_fuzz direct_update_light_fuzz)
# direct_update_light_fuzz: a 34-byte header of fields, then up to 126 bytes of a raw command tail.
declare -A max_len=([command_tail_fuzz]=128 [image_checks_fuzz]=4096 [firmware_service_fuzz]=1024
                    [board_profile_fuzz]=4096 [dos_path_fuzz]=160 [image_checks_light_fuzz]=4096
                    [firmware_service_light_fuzz]=1024 [direct_update_light_fuzz]=160)
# The harnesses on the simulated PC keep their machine and its last result
# from input to input, so an input may allocate more than it frees without
# leaking anything; libFuzzer's check after each input would run such an
# input twice. LeakSanitizer still checks the whole process when it ends.
declare -A leaks=([command_tail_fuzz]=-detect_leaks=0 [image_checks_fuzz]=-detect_leaks=0
                  [firmware_service_fuzz]=-detect_leaks=0 [board_profile_fuzz]=-detect_leaks=0)

if [ "${1:-}" = --replay ]; then
  grown=${2:-build-fuzz/fuzz-runs}
  cmake --preset fuzz > /dev/null
  cmake --build --preset fuzz -j "${JOBS:-$(nproc)}"
  status=0
  for h in "${harnesses[@]}"; do
    corpora=("fuzz/corpus/$h")
    [ -d "fuzz/replay/$h" ] && corpora+=("fuzz/replay/$h")
    [ -d "$grown/$h/corpus" ] && corpora+=("$grown/$h/corpus")
    log=$(mktemp)
    if build-fuzz/fuzz/$h -runs=0 -max_len="${max_len[$h]}" ${leaks[$h]:-} -timeout=60 -rss_limit_mb=4096 \
         "${corpora[@]}" > "$log" 2>&1; then result=ok; else result=FAILED; status=1; fi
    inputs=$(grep -aoE '^#[0-9]+' "$log" | tail -1 | tr -d '#' || true)
    printf '%-24s %-7s %10s inputs replayed\n' "$h" "$result" "${inputs:-?}"
    if [ "$result" = FAILED ]; then
      grep -aE 'kovrom fuzz check failed|ERROR: |runtime error|Running: ' "$log" | tail -5 || true
    fi
    rm -f "$log"
  done
  exit $status
fi

executions=${1:-10000}
seconds=${2:-0}
workers=${3:-1}

long=${KOVROM_FUZZ_LONG:-0}
cmake --preset fuzz > /dev/null
cmake --build --preset fuzz -j "${JOBS:-$(nproc)}"
if [ "$long" = 1 ]; then
  light=()
  for h in "${harnesses[@]}"; do [[ $h == *_light_fuzz ]] && light+=(--target "$h"); done
  cmake --preset fuzz-fast > /dev/null
  cmake --build --preset fuzz-fast -j "${JOBS:-$(nproc)}" "${light[@]}"
  export ASAN_OPTIONS=quarantine_size_mb=0:thread_local_quarantine_size_kb=0
  # The harnesses' scratch drives are refilled for many inputs: in memory.
  [ -d /dev/shm ] && export TMPDIR=/dev/shm
fi
# The structured harnesses read their input field by field: let libFuzzer
# try long inputs from the start.
declare -A extra=([image_checks_fuzz]=-len_control=0 [firmware_service_fuzz]=-len_control=0
                  [image_checks_light_fuzz]=-len_control=0 [firmware_service_light_fuzz]=-len_control=0
                  [direct_update_light_fuzz]=-len_control=0)
runs=build-fuzz/fuzz-runs
pids=()
for h in "${harnesses[@]}"; do
  mkdir -p "$runs/$h/corpus"
  rm -f "$runs/$h"/crash-* "$runs/$h"/timeout-* "$runs/$h"/oom-*
  fork=()
  [ "$workers" -gt 1 ] && fork=(-fork="$workers")
  build=build-fuzz
  [ "$long" = 1 ] && [[ $h == *_light_fuzz ]] && build=build-fuzz-fast
  $build/fuzz/$h "${fork[@]}" -runs="$executions" -max_total_time="$seconds" -max_len="${max_len[$h]}" \
    ${extra[$h]:-} ${leaks[$h]:-} -timeout=60 -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$runs/$h/" \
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
