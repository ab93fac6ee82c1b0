#!/usr/bin/env bash
# The planted-fault check, run by hand: plants each small fault kept in
# scripts/planted-faults/*.patch in a scratch copy of the tree, one at a
# time, rebuilds incrementally, and reports which tests, fuzzing harnesses
# and kovcut campaigns catch it. Everything runs once on the unchanged copy
# first; only a change from that counts as caught:
#   tests      ctest of the default preset: the tests that fail with the fault
#   fuzzing    every harness fuzz/run.sh lists, each for SECONDS (60) from its
#              kept corpus (fuzz/corpus and fuzz/replay), all in parallel, one
#              process each: the harnesses that report a finding, with the
#              seconds from the start to the finding
#   campaigns  the kovcut campaigns below: those whose exit status changes
# A patch that no longer applies, or a fault that no longer builds, is a row
# of its own: mend or replace the patch.
#
#   scripts/planted-faults.sh [--fault NAME]... [--tests-only] [--no-fuzz]
#       [--no-campaigns] [--fuzz-seconds S] [--jobs J] [--scratch DIR]
#
# NAME is a patch's file name without .patch, or its leading number. The
# scratch copy (default build-planted/ in the tree) and its builds are kept
# between runs, so a second run rebuilds little; each fault's logs stay in
# DIR/results/NAME/, and the table in DIR/results/table.txt.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
faults_dir=$repo/scripts/planted-faults

selected=()
run_fuzz=1
run_campaigns=1
fuzz_seconds=60
jobs=4
scratch=$repo/build-planted
usage() { sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit "${1:-0}"; }
while [ $# -gt 0 ]; do
  case $1 in
    --fault) selected+=("$2"); shift 2 ;;
    --tests-only) run_fuzz=0; run_campaigns=0; shift ;;
    --no-fuzz) run_fuzz=0; shift ;;
    --no-campaigns) run_campaigns=0; shift ;;
    --fuzz-seconds) fuzz_seconds=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --scratch) scratch=$2; shift 2 ;;
    -h|--help) usage ;;
    *) echo "planted-faults: unknown option '$1'" >&2; usage 2 >&2 ;;
  esac
done
tree=$scratch/tree
results=$scratch/results
mkdir -p "$tree" "$results"

# The campaigns: a name, then kovcut's arguments. @NAME stands for a flash
# image made below.
campaigns=(
  "direct_minus_b|--cuts 16 --seed 7 -- /-B"
  "direct_minus_b_minus_n|--cuts 16 --seed 7 -- /-B /-N"
  "direct_no_options|--cuts 16 --seed 10"
  "hub_minus_b|--board ich5 --part SST49LF004A --cuts 8 --seed 9 -- /-B"
  "firmware_hub_minus_b|--board ich5 --part 82802AB --cuts 8 --seed 9 -- /-B"
  "service_minus_b_minus_n|--board via686_service_area_256k --cuts 16 --seed 8 -- /-B /-N"
  "service_512k_minus_b|--board via686_service_area_512k --cuts 8 --seed 8 -- /-B"
  "mac_update|--board via686_service_register_256k --flash @mac --cuts 16 --seed 7 -- /M0A0B0C0D0E0F"
  "mac_update_class38|--board via686_service_class38_256k --flash @mac38 --cuts 16 --seed 7 -- /M0A0B0C0D0E0F"
)
declare -A images=(
  [mac]="--random 11 --mac 00:11:22:33:44:55 --mac-at E600"
  [mac38]="--random 12 --class 8 --mac 00:11:22:33:44:55 --mac-at E600 --checksum --checksum-at 1000 --boot-block 4000"
)

# The harnesses, their input sizes, extra flags and leak-check flags, as
# fuzz/run.sh has them, so that a harness added there joins here by itself.
harnesses=()
declare -A max_len=() extra=() leaks=()
eval "$(sed -n '/^harnesses=(/,/)/p' "$repo/fuzz/run.sh")"
eval "$(sed -n '/^declare -A max_len=(/,/)/p' "$repo/fuzz/run.sh")"
eval "$(sed -n '/^declare -A extra=(/,/)/p' "$repo/fuzz/run.sh")"
eval "$(sed -n '/^declare -A leaks=(/,/)/p' "$repo/fuzz/run.sh")"
if [ "${#harnesses[@]}" -eq 0 ]; then
  echo "planted-faults: no harness list found in fuzz/run.sh" >&2
  exit 2
fi

# The patches to plant.
patches=()
for p in "$faults_dir"/*.patch; do
  name=$(basename "$p" .patch)
  if [ "${#selected[@]}" -gt 0 ]; then
    keep=0
    for s in "${selected[@]}"; do
      if [ "$s" = "$name" ] || [ "$s" = "${name%%-*}" ]; then keep=1; fi
    done
    [ "$keep" = 1 ] || continue
  fi
  patches+=("$name")
done
if [ "${#patches[@]}" -eq 0 ]; then
  echo "planted-faults: no patch matches ${selected[*]:-} in $faults_dir" >&2
  exit 2
fi

log() { printf '[%s] %s\n' "$(date +%H:%M:%S)" "$*" >&2; }

# The scratch copy follows the tree's files (tracked and new, not ignored);
# a file copied only when it differs keeps the incremental builds small.
sync_tree() {
  local list=$scratch/files
  (cd "$repo" && git ls-files -co --exclude-standard) | sort > "$list"
  while IFS= read -r f; do
    [ -f "$repo/$f" ] || continue
    if ! cmp -s "$repo/$f" "$tree/$f"; then
      mkdir -p "$(dirname "$tree/$f")"
      cp -p "$repo/$f" "$tree/$f"
    fi
  done < "$list"
  (cd "$tree" && find . -path './build*' -prune -o -type f -print | sed 's|^\./||' | sort) |
    comm -23 - "$list" | while IFS= read -r f; do rm -f "$tree/$f"; done
}

build_default() {
  (cd "$tree" && cmake --preset default > /dev/null && cmake --build --preset default -j "$jobs")
}
build_fuzz() {
  local targets=()
  for h in "${harnesses[@]}"; do targets+=(--target "$h"); done
  (cd "$tree" && cmake --preset fuzz > /dev/null && cmake --build --preset fuzz -j "$jobs" "${targets[@]}")
}

# Failing tests, one name a line, into $1.
run_tests() {
  local out=$1 status=0
  (cd "$tree" && ctest --preset default -j "$jobs") > "$out.log" 2>&1 || status=$?
  # ctest's closing list: "<tab> 12 - Suite.Case  # GetParam() = x (Failed)".
  awk '/^The following tests FAILED:/ { listed = 1; next } listed && /^\t/' "$out.log" |
    sed -E 's/^[[:space:]]*[0-9]+ - //; s/ \([^()]*\)$//; s/  # GetParam\(\).*$//' |
    sort -u > "$out"
  if [ "$status" -ne 0 ] && [ ! -s "$out" ]; then echo "(ctest failed, see $out.log)" > "$out"; fi
}

# Harnesses that report a finding, "name seconds" a line (the seconds from
# its start to its end, which a finding brings early), into $1; logs beside it.
run_harnesses() {
  local out=$1 dir=$1.fuzz
  rm -rf "$dir"
  mkdir -p "$dir"
  local pids=()
  for h in "${harnesses[@]}"; do
    mkdir -p "$dir/$h/corpus"
    local corpora=("$dir/$h/corpus" "fuzz/corpus/$h")
    [ -d "$tree/fuzz/replay/$h" ] && corpora+=("fuzz/replay/$h")
    # shellcheck disable=SC2086  # the extra flags are words
    (cd "$tree" && started=$(date +%s) && status=0 &&
       { build-fuzz/fuzz/"$h" -max_total_time="$fuzz_seconds" \
           -max_len="${max_len[$h]:-4096}" ${extra[$h]:-} ${leaks[$h]:-} -timeout=60 \
           -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$dir/$h/" "${corpora[@]}" ||
           status=$?; } &&
       echo $(($(date +%s) - started)) > "$dir/$h/seconds" && exit $status) > "$dir/$h/log" 2>&1 &
    pids+=($!)
  done
  : > "$out"
  for i in "${!harnesses[@]}"; do
    local h=${harnesses[$i]}
    if ! wait "${pids[$i]}"; then echo "$h $(cat "$dir/$h/seconds" 2>/dev/null || echo '?')" >> "$out"; fi
  done
}

# Campaign exit statuses, "name status" a line, into $1; outputs beside it.
run_campaigns() {
  local out=$1 dir=$1.campaigns
  mkdir -p "$dir"
  : > "$out"
  for entry in "${campaigns[@]}"; do
    local name=${entry%%|*} args=${entry#*|} status=0 words=()
    for w in $args; do
      if [[ $w == @* ]]; then words+=("$scratch/images/${w#@}.rom"); else words+=("$w"); fi
    done
    local kovcut=("$tree/build/src/tools/kovcut" --jobs "$jobs")
    "${kovcut[@]}" "${words[@]}" > "$dir/$name.txt" 2>&1 || status=$?
    echo "$name $status" >> "$out"
  done
}

make_images() {
  mkdir -p "$scratch/images"
  for name in "${!images[@]}"; do
    # shellcheck disable=SC2086  # the recipe is words
    "$tree/build/src/tools/kovimg" make "$scratch/images/$name.rom" ${images[$name]} > /dev/null
  done
}

# The joined names of a list file, shortened past a few.
names_of() {
  local file=$1 limit=${2:-4} count
  count=$(grep -c . "$file" || true)
  if [ "$count" -eq 0 ]; then echo "-"; return; fi
  if [ "$count" -le "$limit" ]; then paste -sd ' ' "$file"; return; fi
  echo "$count: $(head -n "$limit" "$file" | paste -sd ' ') ..."
}

log "syncing the scratch copy in $tree"
sync_tree
log "building the unchanged copy"
build_default > "$results/baseline-build.log" 2>&1 ||
  { echo "planted-faults: the unchanged copy does not build, see $results/baseline-build.log" >&2; exit 2; }
if [ "$run_fuzz" = 1 ]; then
  build_fuzz > "$results/baseline-fuzz-build.log" 2>&1 ||
    { echo "planted-faults: the fuzzing harnesses do not build, see $results/baseline-fuzz-build.log" >&2; exit 2; }
fi
[ "$run_campaigns" = 1 ] && make_images

base=$results/baseline
mkdir -p "$base"
log "running the tests on the unchanged copy"
run_tests "$base/tests"
if [ -s "$base/tests" ]; then log "failing already (not counted): $(names_of "$base/tests" 8)"; fi
if [ "$run_fuzz" = 1 ]; then
  log "fuzzing the unchanged copy, ${fuzz_seconds} s"
  run_harnesses "$base/fuzzing"
  if [ -s "$base/fuzzing" ]; then log "harnesses failing already (not counted): $(names_of "$base/fuzzing" 8)"; fi
fi
if [ "$run_campaigns" = 1 ]; then
  log "campaigns on the unchanged copy"
  run_campaigns "$base/campaigns"
fi

table=$results/table.txt
{
  printf '%-38s %-9s %-44s %-34s %s\n' fault result tests fuzzing campaigns
} > "$table"
for name in "${patches[@]}"; do
  patch_file=$faults_dir/$name.patch
  dir=$results/$name
  rm -rf "$dir"
  mkdir -p "$dir"
  if ! patch -p1 --dry-run --batch --silent -d "$tree" < "$patch_file" > "$dir/apply.log" 2>&1; then
    log "$name: the patch no longer applies"
    printf '%-38s %-9s %s\n' "$name" "stale" "the patch no longer applies (see $dir/apply.log)" >> "$table"
    continue
  fi
  patch -p1 --batch --silent -d "$tree" < "$patch_file"
  log "$name: planted; building"
  result=planted
  if ! build_default > "$dir/build.log" 2>&1; then
    result="no build"
  fi
  tests=- fuzzing=- campaigns_caught=-
  if [ "$result" = planted ]; then
    log "$name: tests"
    run_tests "$dir/tests"
    comm -23 "$dir/tests" "$base/tests" > "$dir/tests.caught"
    tests=$(names_of "$dir/tests.caught")
    if [ "$run_fuzz" = 1 ]; then
      if build_fuzz > "$dir/fuzz-build.log" 2>&1; then
        log "$name: fuzzing, ${fuzz_seconds} s"
        run_harnesses "$dir/fuzzing"
        # Only a harness that does not fail on the unchanged copy counts.
        : > "$dir/fuzzing.caught"
        while read -r harness seconds; do
          grep -qx "$harness" <(cut -d' ' -f1 "$base/fuzzing") ||
            echo "$harness(${seconds}s)" >> "$dir/fuzzing.caught"
        done < "$dir/fuzzing"
        fuzzing=$(names_of "$dir/fuzzing.caught" 8)
      else
        fuzzing="(harnesses do not build)"
      fi
    fi
    if [ "$run_campaigns" = 1 ]; then
      log "$name: campaigns"
      run_campaigns "$dir/campaigns"
      : > "$dir/campaigns.caught"
      while read -r campaign status; do
        was=$(awk -v c="$campaign" '$1 == c { print $2 }' "$base/campaigns")
        [ "$status" = "$was" ] || echo "$campaign($was>$status)" >> "$dir/campaigns.caught"
      done < "$dir/campaigns"
      campaigns_caught=$(names_of "$dir/campaigns.caught" 9)
    fi
  fi
  patch -p1 -R --batch --silent -d "$tree" < "$patch_file"
  printf '%-38s %-9s %-44s %-34s %s\n' "$name" "$result" "$tests" "$fuzzing" "$campaigns_caught" >> "$table"
  log "$name: tests [$tests] fuzzing [$fuzzing] campaigns [$campaigns_caught]"
done
# The copy as the tree has it again, for the next run.
build_default > "$results/final-build.log" 2>&1 || true

echo
cat "$table"
echo
echo "campaigns on the unchanged copy (exit status): $(paste -sd ' ' "$base/campaigns" 2>/dev/null || echo -)"
echo "logs: $results"
