#!/usr/bin/env bash
# Builds KOVROM and runs its main job on the simulated default board:
# kovsim flashes the demo ROM image that the build makes over the older
# revision, also made by the build, and kovimg then shows what each of the
# two images holds. Extra arguments are passed to the utility as options
# (for example: scripts/demo.sh /C). JOBS sets the build's parallel jobs
# (default: the number of processors).
#
# The build is quiet: its log goes to build/demo-build.log and is shown only
# when the build fails, so the demo's screen and outcome are what one sees.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=${JOBS:-$(nproc)}
[[ $jobs =~ ^[1-9][0-9]*$ ]] || { echo "JOBS must be a number of jobs, not '$jobs'" >&2; exit 2; }

mkdir -p build
log=build/demo-build.log
echo "Building kovsim, kovimg, KOVROM.COM and the demo images (log: $log)..."
if ! { cmake --preset default && cmake --build --preset default -j "$jobs" \
         --target kovsim kovimg kovrom_com demo_rom; } >"$log" 2>&1; then
  tail -n 60 "$log" >&2
  echo "demo: the build failed; its whole log is $log" >&2
  exit 1
fi

# Each demo starts from the older demo firmware (BOARD.ROM), not from the
# flash an earlier demo left.
demo=build/demo
cp "$demo/BOARD.ROM" "$demo/default-board.flash"
status=0
build/src/tools/kovsim --board default --drive "$demo" --flash "$demo/default-board.flash" \
  --screen "$demo/last-screen.txt" --report "$demo/last-report.json" -- DEMO.ROM "$@" ||
  status=$?

# The revision the board started from, and the one it was given.
for rom in BOARD.ROM DEMO.ROM; do
  printf '\nkovimg inspect %s\n' "$demo/$rom"
  build/src/tools/kovimg inspect "$demo/$rom"
done
exit "$status"
