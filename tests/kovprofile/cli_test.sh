#!/usr/bin/env bash
# kovprofile through its command line: every refusal is one line and status
# 2 with no profile written; a profile made from a board's save and /I loads
# in kovsim, beside a copy of the save when it is written elsewhere.
# Usage: cli_test.sh KOVPROFILE KOVSIM
set -euo pipefail
kovprofile=$(realpath "$1")
kovsim=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cd "$work"

# What a user has from the via686 board: its save and the screen of /I.
"$kovsim" --board via686 -- SAVED.ROM /S </dev/null >/dev/null 2>&1
"$kovsim" --board via686 --screen ident.txt -- /I </dev/null >/dev/null 2>&1
head -c 1000 /dev/zero >short.rom
echo "Chipset Vendor : Acme X1 Chipset" >acme.txt

while IFS='|' read -r says args; do
    got=0
    # shellcheck disable=SC2086  # the table's words are split on purpose
    "$kovprofile" $args >out 2>err || got=$?
    [ "$got" -eq 2 ] || fail "kovprofile $args exited $got; stderr: $(cat err)"
    [ "$(wc -l <err)" -eq 1 ] || fail "kovprofile $args: not one line: $(cat err)"
    grep -q "^kovprofile: .*$says" err || fail "kovprofile $args: $(cat err)"
    [ ! -s out ] || fail "kovprofile $args wrote: $(cat out)"
    [ -z "$(ls ./*.toml 2>/dev/null)" ] || fail "kovprofile $args left a profile"
done <<EOF
holds 1000 bytes, the size of no flash part|short.rom --screen ident.txt
does not exist|missing.rom --screen ident.txt
the chipset is not known|SAVED.ROM --part A29002T
is none the profile knows|SAVED.ROM --screen acme.txt --part A29002T
give the chipset differently|SAVED.ROM --screen ident.txt --screen acme.txt
the flash part is not known|SAVED.ROM --chipset via686
has 512 KiB, the save file 256 KiB|SAVED.ROM --chipset via686 --part SST39SF040
must be none, register or area|SAVED.ROM --screen ident.txt --service both
not expected|SAVED.ROM --bogus
EOF

# A profile beside the save: kovsim runs the board it describes.
"$kovprofile" SAVED.ROM --screen ident.txt -o mine.toml >out || fail "kovprofile: $(cat out)"
grep -q '^contents = "SAVED.ROM"$' mine.toml || fail "contents: $(grep contents mine.toml)"
grep -q '^part = "A29002T"$' mine.toml || fail "part: $(grep '^part' mine.toml)"
"$kovsim" --board mine.toml --report r.json -- /I </dev/null >/dev/null 2>&1 ||
    fail "kovsim refuses mine.toml"
grep -q '"flash_part": "A29002T"' r.json || fail "report: $(cat r.json)"
rm mine.toml

# Elsewhere: a copy of the save beside the profile, never over other bytes.
mkdir elsewhere
"$kovprofile" SAVED.ROM --screen ident.txt -o elsewhere/b.toml >out || fail "$(cat out)"
cmp -s SAVED.ROM elsewhere/b.rom || fail "no copy of the save beside the profile"
grep -q '^contents = "b.rom"$' elsewhere/b.toml || fail "copy not named"
printf 'other' >elsewhere/c.rom
got=0
"$kovprofile" SAVED.ROM --screen ident.txt -o elsewhere/c.toml >out 2>err || got=$?
[ "$got" -eq 2 ] && grep -q 'holds other bytes' err || fail "c.rom replaced: $got $(cat err)"
[ "$(cat elsewhere/c.rom)" = other ] || fail "c.rom changed"
[ ! -e elsewhere/c.toml ] || fail "c.toml written"

# The chipsets --chipset takes.
"$kovprofile" --list-chipsets >out
grep -q '^via686 .*"VIA 686A/B Chipset"' out || fail "--list-chipsets: $(cat out)"
echo PASS
