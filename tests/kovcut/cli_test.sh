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
areas to keep on EN29F040A without the firmware's service are not known: give --boot-block|--board ich5 --part EN29F040A -- /-B
areas to keep on EN29F040A without the firmware's service are not known: give --nvram|--board ich5 --part EN29F040A --boot-block 64K -- /-N
'-B' is not an option of the program, whose options start with a slash: write /-B|-- -B
'-n' is not an option of the program, whose options start with a slash: write /-n|-- /-B -n
--boot-block 3K is not what the program keeps: it keeps whole 4 KiB units|--boot-block 3K -- /-B
--nvram 0x4800 is not what the program keeps: it keeps whole 4 KiB units|--nvram 0x4800 -- /-N
holds no MAC record in its top 64 KiB|-- /M001122334455
/M0A0 names no MAC code|-- /M0A0
is not I/N: the shard's number, a slash and the count of shards (2/3)|--shard 2
shards are numbered from 1, 1/3 to 3/3 (a 0-based job index needs its +1)|--shard 0/3
--shard '4/3': there are only 3 shards|--shard 4/3
--shard '1/0': the count of shards is at least 1|--shard 1/0
--json '$work/no/such.json': its folder does not exist|--json $work/no/such.json
--junit '$work' is a folder|--junit $work
EOF

"$kovcut" --help >"$work/out"
grep -q '3 a kept area or the image file rewritten or changed' "$work/out" || fail "--help: $(cat "$work/out")"
# The program's options as it takes them, with their slash.
grep -q 'size at the top that /-B keeps' "$work/out" || fail "--help: $(cat "$work/out")"
grep -q 'below the boot block that /-N keeps' "$work/out" || fail "--help: $(cat "$work/out")"
# Where the replay lines find the image they need.
grep -q 'write the image the update wrote (DIR/drive/BIOS.ROM)' "$work/out" || fail "--help: $(cat "$work/out")"

# kovcut merge refuses its command line as kovcut does, before reading a file.
while IFS='|' read -r says args; do
    got=0
    # shellcheck disable=SC2086  # the table's words are split on purpose
    "$kovcut" merge $args >"$work/out" 2>"$work/err" || got=$?
    [ "$got" -eq 2 ] || fail "kovcut merge $args exited $got; stderr: $(cat "$work/err")"
    [ "$(wc -l <"$work/err")" -eq 1 ] || fail "kovcut merge $args: not one line: $(cat "$work/err")"
    grep -q "^kovcut merge: .*$says" "$work/err" || fail "kovcut merge $args: $(cat "$work/err")"
    [ ! -s "$work/out" ] || fail "kovcut merge $args wrote: $(cat "$work/out")"
done <<EOF
files is required|
not expected: --bogus|$work/nope.json --bogus
--json '$work/no/such.json': its folder does not exist|--json $work/no/such.json $work/nope.json
EOF

# The list the unknown-board message points to.
"$kovcut" --list-boards >"$work/out"
grep -q '^default  ' "$work/out" || fail "--list-boards: $(cat "$work/out")"
grep -q '^via686  ' "$work/out" || fail "--list-boards: $(cat "$work/out")"
echo PASS
