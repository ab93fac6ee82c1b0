#!/usr/bin/env bash
# Builds KOVROM and runs its main job on the simulated default board:
# kovsim flashes the demo ROM image that the build makes over the older
# revision, also made by the build. Extra arguments
# are passed to the utility as options (for example: scripts/demo.sh /C).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"

# Each demo starts from the older demo firmware (BOARD.ROM), not from the
# flash an earlier demo left.
demo=build/demo
cp "$demo/BOARD.ROM" "$demo/default-board.flash"
exec build/src/tools/kovsim --board default --drive "$demo" --flash "$demo/default-board.flash" \
  --screen "$demo/last-screen.txt" --report "$demo/last-report.json" -- DEMO.ROM "$@"
