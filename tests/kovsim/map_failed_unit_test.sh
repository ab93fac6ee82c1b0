#!/usr/bin/env bash
# kovsim --map after a failed program on the direct path: a bit stuck low in
# the second 4 KiB unit of a 256 KiB part (FFFC1000) ends the run with
# "Write flash part fail!", and that unit alone is drawn failed.
# Usage: map_failed_unit_test.sh KOVSIM DEMO.ROM
set -euo pipefail
kovsim=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cp "$2" "$work/DEMO.ROM"
"$kovsim" --board via686 --drive "$work" --fault stuck-bit@FFFC1000:3 --map "$work/m.svg" \
    --report "$work/r.json" DEMO.ROM >/dev/null 2>"$work/err"
grep -q '"end_message": "Write flash part fail!"' "$work/r.json" || fail "$(cat "$work/err")"
failed=$(grep -o 'class="unit failed" data-unit="[0-9]*" data-address="[0-9A-F]*"' "$work/m.svg")
[ "$failed" = 'class="unit failed" data-unit="1" data-address="FFFC1000"' ] ||
    fail "failed cells: $failed"
echo PASS
