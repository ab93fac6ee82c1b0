#!/usr/bin/env bash
# KOVROM.COM's 512 KiB direct update on the emulated 386, old build and new
# build side by side: the runs alternate (old, new, old, new, ...) on one
# pinned core, so that the load of a shared machine falls on both alike,
# and the minimum and median host time of each are printed with their ratio.
#
#   scripts/bench-com.sh OLD_BUILD_DIR NEW_BUILD_DIR [RUNS] [CORE]
#
# Each run is one full update (bench/com_update_bench, KovromCom row); the
# KOVROM.COM of each build runs on that build's emulator.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 OLD_BUILD_DIR NEW_BUILD_DIR [RUNS] [CORE]" >&2
  exit 2
fi
old=$(realpath "$1")
new=$(realpath "$2")
runs=${3:-5}
core=${4:-13}

one_run() {
  local build=$1
  taskset -c "$core" "$build/bench/com_update_bench" "$build/KOVROM.COM" \
    --benchmark_filter=KovromCom --benchmark_format=json 2>/dev/null |
    python3 -c 'import json,sys; b=json.load(sys.stdin)["benchmarks"][0]; print("%.0f" % b["real_time"])'
}

old_times=()
new_times=()
for i in $(seq "$runs"); do
  o=$(one_run "$old")
  n=$(one_run "$new")
  old_times+=("$o")
  new_times+=("$n")
  printf 'run %2d  old %6d ms  new %6d ms\n' "$i" "$o" "$n"
done

python3 - "${old_times[*]}" "${new_times[*]}" <<'EOF'
import statistics, sys
old = [float(x) for x in sys.argv[1].split()]
new = [float(x) for x in sys.argv[2].split()]
for name, f in (("min", min), ("median", statistics.median)):
    o, n = f(old), f(new)
    print(f"{name:6}  old {o:6.0f} ms  new {n:6.0f} ms  ({o / n:.2f}x)")
EOF
