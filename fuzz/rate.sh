#!/usr/bin/env bash
# The whole-PC harnesses' rate, an older build and a newer one side by side:
# each harness runs a fixed number of executions from its seed corpus (into
# an empty scratch corpus, libFuzzer's seed 1), old and new alternating on
# one pinned core so that the load of a shared machine falls on both alike.
# Prints, per harness and build, executions per second of wall time (min and
# median over the rounds), user and system seconds (median) and minor page
# faults per execution (median).
#
#   fuzz/rate.sh OLD_DIR NEW_DIR [ROUNDS] [CORE]
#
# OLD_DIR and NEW_DIR hold the harness binaries (build-fuzz/fuzz of each
# build, or a copy of it). The executions per harness are fixed below, so
# that every run takes a few seconds; the harnesses run with ASan's defaults
# as fuzz/run.sh runs them.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 2 ]; then
  echo "usage: $0 OLD_DIR NEW_DIR [ROUNDS] [CORE]" >&2
  exit 2
fi
old=$(realpath "$1")
new=$(realpath "$2")
rounds=${3:-5}
core=${4:-13}

harnesses=(command_tail_fuzz image_checks_fuzz firmware_service_fuzz board_profile_fuzz dos_path_fuzz)
declare -A executions=([command_tail_fuzz]=2000 [image_checks_fuzz]=600 [firmware_service_fuzz]=600
                       [board_profile_fuzz]=5000 [dos_path_fuzz]=5000)
declare -A max_len=([command_tail_fuzz]=128 [image_checks_fuzz]=4096 [firmware_service_fuzz]=1024
                    [board_profile_fuzz]=4096 [dos_path_fuzz]=160)
# As fuzz/run.sh runs them: the structured inputs long from the start, and
# no leak check after each input (the harnesses keep their machine).
declare -A extra=([command_tail_fuzz]=-detect_leaks=0
                  [image_checks_fuzz]="-len_control=0 -detect_leaks=0"
                  [firmware_service_fuzz]="-len_control=0 -detect_leaks=0"
                  [board_profile_fuzz]=-detect_leaks=0)

results=$(mktemp)
trap 'rm -f "$results"' EXIT

one_run() {  # build-name dir harness
  local scratch log stats
  scratch=$(mktemp -d)
  log=$(mktemp)
  stats=$(mktemp)
  taskset -c "$core" /usr/bin/time -o "$stats" -f '%e %U %S %R' "$2/$3" -seed=1 \
    -runs="${executions[$3]}" -max_len="${max_len[$3]}" ${extra[$3]:-} -print_final_stats=1 \
    "$scratch" "fuzz/corpus/$3" > "$log" 2>&1
  local executed
  executed=$(grep -oE 'number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$')
  echo "$3 $1 $executed $(cat "$stats")" >> "$results"
  rm -rf "$scratch" "$log" "$stats"
}

for round in $(seq "$rounds"); do
  for h in "${harnesses[@]}"; do
    one_run old "$old" "$h"
    one_run new "$new" "$h"
  done
  echo "round $round of $rounds done" >&2
done

python3 - "$results" <<'EOF'
import statistics, sys
rows = {}
for line in open(sys.argv[1]):
    h, build, executed, wall, user, system, faults = line.split()
    rows.setdefault((h, build), []).append(
        (int(executed) / float(wall), float(user), float(system), int(faults) / int(executed)))
print(f"{'harness':<22} {'build':<5} {'exec/s min':>10} {'median':>8} {'user s':>7} {'sys s':>6} {'faults/exec':>11}")
for (h, build), runs in rows.items():
    rates = [r[0] for r in runs]
    print(f"{h:<22} {build:<5} {min(rates):>10.0f} {statistics.median(rates):>8.0f} "
          f"{statistics.median(r[1] for r in runs):>7.2f} {statistics.median(r[2] for r in runs):>6.2f} "
          f"{statistics.median(r[3] for r in runs):>11.0f}")
EOF
