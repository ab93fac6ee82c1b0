#!/usr/bin/env bash
# Runs two builds of kovsim (host build of the utility) over the same set of
# jobs and compares what each run leaves, byte for byte: the report, the bus
# trace (as a SHA-256, a full update traces hundreds of MB), the console
# bytes, the final screen, the flash contents and the drive folder.
#
#   scripts/compare-runs.sh OLD_KOVSIM NEW_KOVSIM [WORK_DIR]
#
# With COMPARE_COM=KOVROM.COM in the environment every job runs that program
# on the emulated 386 (kovsim --com) instead of the host build.
#
# Exit status 0 when every job matches. Jobs: direct updates of each command
# set family, both ROM buses and both sizes, the service path, a save, and a
# few faults (a hung erase, a stuck bit, power loss part way, a hub lock).
set -euo pipefail

if [[ $# -lt 2 ]]; then
  echo "usage: $0 OLD_KOVSIM NEW_KOVSIM [WORK_DIR]" >&2
  exit 2
fi
old=$(realpath "$1")
new=$(realpath "$2")
work=${3:-$(mktemp -d /tmp/kovrom-compare-XXXXXX)}
mkdir -p "$work"
jobs_in_parallel=${COMPARE_JOBS:-4}

# Fixed pseudo-random images (the same bytes on every run of the script).
python3 - "$work" <<'EOF'
import random, sys
for kib in (256, 512):
    r = random.Random(kib)
    with open(f"{sys.argv[1]}/IMG{kib}.ROM", "wb") as f:
        f.write(bytes(r.getrandbits(8) for _ in range(kib * 1024)))
EOF

# name | board | extra kovsim options | the utility's words
jobs=(
  "sst39_isa|default||IMG256.ROM /O"
  "am29f002_isa|via686|--part AM29F002T|IMG256.ROM /O"
  "mx29f002_piix4|piix4||IMG256.ROM /O"
  "mx29f002_lpc|via8233||IMG256.ROM /O"
  "sst39_ich|ich2||IMG256.ROM /O"
  "sst49lf002a_ich|ich4||IMG256.ROM /O"
  "fwh_82802ab|ich2_fwh||IMG512.ROM /O"
  "sst49lf004a_512k|ich5_sst49lf004a||IMG512.ROM /O"
  "am29f040_512k|piix4_am29f040||IMG512.ROM /O"
  "sst28sf040_512k|piix4_sst28sf040||IMG512.ROM /O"
  "w29c040_page|via8235_w29c040||IMG512.ROM /O"
  "gtk35lv020|via8237||IMG256.ROM /O"
  "mbm29f400|via686_mbm29f400||IMG512.ROM /O"
  "keep_boot_nvram|default||IMG256.ROM /O /-B /-N"
  "service_area_512k|via686_service_area_512k||IMG512.ROM"
  "service_register_256k|via686_service_register_256k||IMG256.ROM /-B"
  "service_status_fault|via686_service_register_512k|--fault service-status@3:17|IMG512.ROM"
  "save|default||SAVED.ROM /S"
  "save_512k|ich5_sst49lf004a||SAVED.ROM /S"
  "identify|ich2_fwh||/I"
  "erase_hang|default|--fault erase-hang|IMG256.ROM /O"
  "stuck_bit|via686|--part AM29F002T --fault stuck-bit@0xFFFE1234|IMG256.ROM /O"
  "power_loss|ich2|--fault power-loss@2000000|IMG256.ROM /O"
  "locked_block|ich2_fwh|--fault locked-block@3|IMG512.ROM /O"
  "program_hang_hub|ich5|--fault program-hang|IMG256.ROM /O"
  "emm386|via686_emm386||IMG256.ROM /O"
  "kbc_stuck|default|--fault kbc-stuck|IMG256.ROM /O"
  "refresh_stuck|via8233|--fault refresh-stuck|IMG256.ROM /O"
)

run_one() {
  local side=$1 binary=$2 job=$3
  local name board extra words
  IFS='|' read -r name board extra words <<<"$job"
  [[ -n ${COMPARE_COM:-} ]] && extra="$extra --com $COMPARE_COM"
  local dir="$work/$side/$name"
  rm -rf "$dir"
  mkdir -p "$dir/drive"
  cp "$work/IMG256.ROM" "$work/IMG512.ROM" "$dir/drive/"
  local status=0
  # Relative names, so that what kovsim prints is the same for both sides.
  cd "$dir"
  # shellcheck disable=SC2086  # the extra options and the words split on blanks
  "$binary" --board "$board" $extra --drive drive --flash flash.bin --console console.bin \
    --screen screen.txt --report report.json --trace >(sha256sum >trace.sha256) -- $words \
    >stdout 2>stderr || status=$?
  echo "$status" >status
  # The trace's hash is written by a process of its own: wait until it is there.
  for _ in $(seq 100); do [[ -s trace.sha256 ]] && break; sleep 0.1; done
}
export -f run_one
export work
[[ -n ${COMPARE_COM:-} ]] && export COMPARE_COM=$(realpath "$COMPARE_COM")

for side in old new; do
  binary=$old
  [[ $side == new ]] && binary=$new
  printf '%s\n' "${jobs[@]}" | xargs -P "$jobs_in_parallel" -I{} bash -c 'run_one "$@"' _ \
    "$side" "$binary" {}
done

failed=0
for job in "${jobs[@]}"; do
  name=${job%%|*}
  if diff -r "$work/old/$name" "$work/new/$name" >"$work/$name.diff" 2>&1; then
    printf '%-24s same (exit %s, trace %s)\n' "$name" "$(cat "$work/new/$name/status")" \
      "$(cut -c1-12 "$work/new/$name/trace.sha256")"
    rm "$work/$name.diff"
  else
    printf '%-24s DIFFERS: see %s\n' "$name" "$work/$name.diff"
    failed=1
  fi
done
[[ $failed == 0 ]] && echo "all ${#jobs[@]} jobs identical (work dir $work)"
exit "$failed"
