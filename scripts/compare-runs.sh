#!/usr/bin/env bash
# Runs the same kovsim jobs with two builds and compares what each run left,
# byte for byte: exit status, kovsim's own output, console, screen, report,
# flash, the drive folder and the bus trace. Each job runs on the host build
# of the utility and, with --com, on that build's KOVROM.COM on the emulated
# 386. Use it to show that a change to the simulator or the emulator leaves
# every simulated figure as it was.
#
#   scripts/compare-runs.sh OLD_BUILD_DIR NEW_BUILD_DIR [JOBS_IN_PARALLEL]
#
# Exit status: 0 every run the same, 1 a difference (listed), 2 usage.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 OLD_BUILD_DIR NEW_BUILD_DIR [JOBS_IN_PARALLEL]" >&2
  exit 2
fi
old=$(realpath "$1")
new=$(realpath "$2")
parallel=${3:-4}
for b in "$old" "$new"; do
  [ -x "$b/src/tools/kovsim" ] && [ -f "$b/KOVROM.COM" ] || {
    echo "$b: no src/tools/kovsim or KOVROM.COM" >&2
    exit 2
  }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/compare-runs-XXXXXX")
trap 'rm -rf "$work"' EXIT
kovimg="$new/src/tools/kovimg"

# Images: random contents of each flash size, and the service firmware's.
mkdir -p "$work/images"
"$kovimg" make --size 256K --random 3 "$work/images/256.ROM" >/dev/null
"$kovimg" make --size 512K --random 4 "$work/images/512.ROM" >/dev/null
"$kovimg" make --size 256K --random 5 --rup B2 "$work/images/svc256.ROM" >/dev/null
"$kovimg" make --size 512K --random 6 --rup B2 --c7s --hts "$work/images/svc512.ROM" >/dev/null
# A byte the image wants 0 where the stuck bit holds it 1.
cp "$work/images/256.ROM" "$work/images/stuck256.ROM"
printf '\x00' | dd of="$work/images/stuck256.ROM" bs=1 seek=$((0x21234)) conv=notrunc status=none

# NAME|IMAGE (copied to the drive as BIOS.ROM, or -)|kovsim options and words
jobs=(
  "update-sst39|256|--board default -- BIOS.ROM"
  "update-am29f040|512|--board piix4_am29f040 -- BIOS.ROM"
  "update-am29f002|256|--board via686 --part AM29F002T -- BIOS.ROM"
  "update-hub|512|--board ich5 --part 82802AB -- BIOS.ROM"
  "update-sst28sf|512|--board piix4_sst28sf040 -- BIOS.ROM"
  "update-w29c040-page|512|--board via8235_w29c040 -- BIOS.ROM"
  "update-reserved|512|--board ich5 --part SST49LF004A -- BIOS.ROM /-B /-N"
  "service-register|svc256|--board via686_service_register_256k -- BIOS.ROM"
  "service-area|svc512|--board via686_service_area_512k -- BIOS.ROM"
  "save|-|--board ich5 -- SAVE.ROM /S"
  "identify-emm386|-|--board via686_emm386 -- /I"
  "list|-|--board default -- /L"
  "fault-stuck-bit|stuck256|--board via686 --part AM29F002T --fault stuck-bit@0xFFFE1234 -- BIOS.ROM"
  "fault-erase|256|--board default --fault erase-not-blank -- BIOS.ROM"
  "fault-power-loss|512|--board piix4_am29f040 --fault power-loss@200000 -- BIOS.ROM"
  "fault-kbc|256|--board default --fault kbc-stuck -- BIOS.ROM"
)

# One run: JOB_INDEX SIDE(old|new) MODE(host|com)
run_one() {
  local index=$1 side=$2 mode=$3
  local build
  [ "$side" = old ] && build=$old || build=$new
  IFS='|' read -r name image args <<<"${jobs[$index]}"
  local out="$work/runs/$name.$mode.$side"
  mkdir -p "$out/drive"
  [ "$image" = - ] || cp "$work/images/$image.ROM" "$out/drive/BIOS.ROM"
  local com=()
  [ "$mode" = com ] && com=(--com "$build/KOVROM.COM")
  local status=0
  # shellcheck disable=SC2086
  (cd "$out" && "$build/src/tools/kovsim" --drive drive --flash flash.bin --report report.json \
    --trace trace.txt --screen screen.txt --console console.bin "${com[@]}" $args \
    >stdout.txt 2>stderr.txt) || status=$?
  echo "$status" >"$out/status"
  # The trace is large: keep its digest and its length.
  if [ -f "$out/trace.txt" ]; then
    { sha256sum <"$out/trace.txt"; wc -l <"$out/trace.txt"; } >"$out/trace.digest"
    rm "$out/trace.txt"
  fi
}
export -f run_one
export work old new
export jobs_text
jobs_text=$(printf '%s\n' "${jobs[@]}")

# Bash arrays do not cross into the workers: each re-reads the job list.
worker() {
  mapfile -t jobs <<<"$jobs_text"
  run_one "$@"
}
export -f worker

for i in "${!jobs[@]}"; do
  for mode in host com; do
    for side in old new; do echo "$i $side $mode"; done
  done
done | xargs -P "$parallel" -L 1 bash -c 'worker "$@"' _

differ=0
for i in "${!jobs[@]}"; do
  IFS='|' read -r name _ _ <<<"${jobs[$i]}"
  for mode in host com; do
    a="$work/runs/$name.$mode.old"
    b="$work/runs/$name.$mode.new"
    if diff -r "$a" "$b" >"$work/diff.txt" 2>&1; then
      cycles=$(grep -o '"bus_cycles": [0-9]*' "$a/report.json" 2>/dev/null | grep -o '[0-9]*$' || echo -)
      message=$(grep -o '"end_message": "[^"]*"' "$a/report.json" 2>/dev/null | cut -d'"' -f4 || true)
      printf 'same     %-22s %-4s status %s, bus cycles %s, "%s"\n' "$name" "$mode" "$(cat "$a/status")" \
        "$cycles" "$message"
    else
      differ=1
      printf 'DIFFERS  %-22s %-4s\n' "$name" "$mode"
      head -20 "$work/diff.txt" | sed 's/^/    /'
    fi
  done
done
if cmp -s "$old/KOVROM.COM" "$new/KOVROM.COM"; then
  echo "KOVROM.COM: the same in both builds"
else
  echo "KOVROM.COM differs between the builds"
fi
exit "$differ"
