#!/usr/bin/env bash
# The whole-PC harnesses' rate, an older build and a newer one side by side,
# old and new alternating on one pinned core so that the load of a shared
# machine falls on both alike. Two ways to feed them:
# - fuzz (the default): a fixed number of executions from the seed corpus
#   (into an empty scratch corpus, libFuzzer's seed 1), as fuzz/run.sh
#   fuzzes; the builds' inputs part ways where their coverage does;
# - replay: every input of fuzz/corpus/<harness>/ and fuzz/replay/<harness>/
#   three times, the same inputs for both builds (the service harness also
#   takes the light service harness's, whose format it shares).
# Prints, per harness and build, executions per second of wall time and per
# second of processor time (user + system), min and median over the rounds,
# the user and system seconds (median) and minor page faults per execution
# (median). On a loaded machine the processor-time rate is the steadier one.
#
#   fuzz/rate.sh OLD_DIR NEW_DIR [ROUNDS] [CORE] [fuzz|replay]
#
# OLD_DIR and NEW_DIR hold the harness binaries (build-fuzz/fuzz of each
# build, or a copy of it). The executions per harness are fixed below, so
# that every run takes a few seconds; the harnesses run with ASan's defaults
# as fuzz/run.sh runs them.
#
# The build before the machine was kept from input to input (old) and the
# build after it (new), 5 rounds on one core of a machine loaded 10 to 18
# on 15 cores. Fuzzing (executions per wall second min / median, user and
# system seconds, minor faults per execution; command tail 2,000
# executions, image checks and service 600, profile and DOS path 5,000):
#   command_tail_fuzz      old  394 /  426  2.30 s  2.47 s  683
#                          new  909 /  926  1.84 s  0.31 s   61
#   image_checks_fuzz      old   91 /   93  5.85 s  0.60 s  544
#                          new   95 /   96  5.86 s  0.28 s  222  (and a whole run per input)
#   firmware_service_fuzz  old   77 /   92  5.43 s  1.02 s  920
#                          new   91 /  108  5.16 s  0.27 s  186
#   board_profile_fuzz     old 7042 / 7353  0.35 s  0.25 s   31
#                          new 10417 / 11364  0.29 s  0.11 s   11
#   dos_path_fuzz          old 3731 / 5000  0.24 s  0.56 s   15  (no simulated PC)
#                          new 3817 / 4854  0.25 s  0.54 s   15
# Replay of the kept inputs (each three times; per wall second min /
# median, minor faults per execution):
#   command_tail_fuzz      old  136 /  140  717    new  160 /  172  110
#   image_checks_fuzz      old   83 /   98  506    new   99 /  101  159
#   firmware_service_fuzz  old   46 /   47  889    new   52 /   53  183
#   board_profile_fuzz     old  884 /  891  321    new 2211 / 2296   58
#   dos_path_fuzz          old 2917 / 3281   57    new 3088 / 3088   57
# The command tail's system time went from 52% of its processor time to
# 14%. What faults remain comes from the sanitizer's quarantine of small
# blocks (with ASan's quarantine off, 2,000 command-tail executions take
# 19,500 faults in all, most of them at start-up).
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
mode=${5:-fuzz}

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
  local executed
  if [ "$mode" = replay ]; then
    local inputs=("fuzz/corpus/$3"/*)
    [ -d "fuzz/replay/$3" ] && inputs+=("fuzz/replay/$3"/*)
    [ "$3" = firmware_service_fuzz ] && inputs+=(fuzz/replay/firmware_service_light_fuzz/*)
    taskset -c "$core" /usr/bin/time -o "$stats" -f '%e %U %S %R' "$2/$3" -runs=3 \
      -max_len="${max_len[$3]}" ${extra[$3]:-} "${inputs[@]}" > "$log" 2>&1
    # One line per input, whatever the runs of it.
    executed=$((3 * $(grep -c '^Executed ' "$log")))
  else
    taskset -c "$core" /usr/bin/time -o "$stats" -f '%e %U %S %R' "$2/$3" -seed=1 \
      -runs="${executions[$3]}" -max_len="${max_len[$3]}" ${extra[$3]:-} -print_final_stats=1 \
      "$scratch" "fuzz/corpus/$3" > "$log" 2>&1
    executed=$(grep -oE 'number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$')
  fi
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
    cpu = float(user) + float(system)
    rows.setdefault((h, build), []).append((int(executed) / float(wall), int(executed) / cpu,
                                            float(user), float(system), int(faults) / int(executed)))
print(f"{'harness':<22} {'build':<5} {'exec/s wall':>11} {'median':>7} {'exec/cpu-s':>10} "
      f"{'median':>7} {'user s':>7} {'sys s':>6} {'faults/exec':>11}")
for (h, build), runs in rows.items():
    wall = [r[0] for r in runs]
    cpu = [r[1] for r in runs]
    med = lambda i: statistics.median(r[i] for r in runs)
    print(f"{h:<22} {build:<5} {min(wall):>11.0f} {statistics.median(wall):>7.0f} {min(cpu):>10.0f} "
          f"{statistics.median(cpu):>7.0f} {med(2):>7.2f} {med(3):>6.2f} {med(4):>11.0f}")
EOF
