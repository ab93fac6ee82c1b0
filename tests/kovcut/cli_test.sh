#!/usr/bin/env bash
# kovcut through its command line: every refusal is one line and status 2,
# before any campaign runs; --help lists the exit statuses.
# Usage: cli_test.sh KOVCUT
set -euo pipefail
kovcut=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

head -c 4096 /dev/zero >"$work/short.rom"
while IFS='|' read -r says args; do
    got=0
    # shellcheck disable=SC2086  # the table's words are split on purpose
    "$kovcut" $args >"$work/out" 2>"$work/err" || got=$?
    [ "$got" -eq 2 ] || fail "kovcut $args exited $got; stderr: $(cat "$work/err")"
    [ "$(wc -l <"$work/err")" -eq 1 ] || fail "kovcut $args: not one line: $(cat "$work/err")"
    grep -q "^kovcut: .*$says" "$work/err" || fail "kovcut $args: $(cat "$work/err")"
    [ ! -s "$work/out" ] || fail "kovcut $args wrote: $(cat "$work/out")"
done <<EOF
not expected: --bogus|--bogus
Could not convert|--cuts many
required UINT missing|--seed
unknown board 'nope' (the boards are listed by --list-boards)|--board nope
is not a hexadecimal number|--boot-block 64Q
is not a size|--nvram 1.5M
together are larger than the flash (256K)|--boot-block 128K --nvram 0x20001
cannot read --flash file '$work/nope.rom'|--flash $work/nope.rom
holds 4096 bytes, the part 262144|--flash $work/short.rom
the top 64 KiB of MBM29F400TC are not one erase unit: give --boot-block|--board ich5 --part MBM29F400TC -- /-B
NVRAM of SST49LF004A is the firmware's choice, not the part's: give --nvram|--board ich5 --part SST49LF004A -- /-N
holds no MAC record in its top 64 KiB|-- /M001122334455
/M0A0 names no MAC code|-- /M0A0
EOF

"$kovcut" --help >"$work/out"
grep -q '3 a kept area or the image file rewritten or changed' "$work/out" || fail "--help: $(cat "$work/out")"

# The list the unknown-board message points to.
"$kovcut" --list-boards >"$work/out"
grep -q '^default  ' "$work/out" || fail "--list-boards: $(cat "$work/out")"
grep -q '^via686  ' "$work/out" || fail "--list-boards: $(cat "$work/out")"
echo PASS
