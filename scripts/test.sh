#!/usr/bin/env bash
# Builds everything and runs every test: the release build (with KOVROM.COM
# and its DOSBox tests), the host tests again under ASan and UBSan, a short
# pass of every fuzzing harness, the formatting check and the include layering
# check. JOBS sets the parallel jobs of the builds and of ctest (default: the
# number of processors).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=${JOBS:-$(nproc)}
[[ $jobs =~ ^[1-9][0-9]*$ ]] || { echo "JOBS must be a number of jobs, not '$jobs'" >&2; exit 2; }
export JOBS=$jobs  # fuzz/run.sh builds with as many

# Each step's wall time, summed up at the end: where the run's time goes.
timings=()
step() {
  local name=$1 start=$SECONDS
  shift
  "$@"
  timings+=("$(printf '%-28s %4d s' "$name" $((SECONDS - start)))")
}

step "format check" scripts/check-format.sh
step "layers check" scripts/check-layers.sh

step "default: configure" cmake --preset default
step "default: build" cmake --build --preset default -j "$jobs"
step "default: tests" ctest --preset default -j "$jobs"

step "asan: configure" cmake --preset asan
step "asan: build" cmake --build --preset asan -j "$jobs"
step "asan: tests" ctest --preset asan -j "$jobs"

# A few thousand executions per harness, at most 20 seconds each, in parallel.
step "fuzz: build and short pass" fuzz/run.sh 3000 20
# What the long runs grew (fuzz/replay/) and the short pass found, once each
# under both sanitizers.
step "fuzz: corpus replay" fuzz/run.sh --replay

printf '\nWhere the time went:\n'
printf '  %s\n' "${timings[@]}"
printf '  %-28s %4d s\n' "all (with the packages)" "$SECONDS"
