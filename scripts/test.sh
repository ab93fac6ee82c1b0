#!/usr/bin/env bash
# Builds everything and runs every test: the release build (with KOVROM.COM
# and its DOSBox tests), the host tests again under ASan and UBSan, a short
# pass of every fuzzing harness, and the formatting check.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(nproc)

scripts/check-format.sh

cmake --preset default
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs"

cmake --preset asan
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"

# A few thousand executions per harness, at most 20 seconds each, in parallel.
fuzz/run.sh 3000 20
