#!/usr/bin/env bash
# kovsim through its command line: exit statuses, listings, output files and
# the flash file. Usage: cli_test.sh KOVSIM CASE
set -euo pipefail
kovsim=$1
case_name=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/drive"

fail() { echo "FAIL: $*" >&2; exit 1; }

# Runs kovsim and checks its exit status; output goes to $work/out and $work/err.
expect_status() {
    local want=$1; shift
    local got=0
    "$kovsim" "$@" >"$work/out" 2>"$work/err" || got=$?
    [ "$got" -eq "$want" ] || fail "kovsim $* exited $got, expected $want; stderr: $(cat "$work/err")"
}

case "$case_name" in
list_boards)
    expect_status 0 --list-boards
    grep -q '^default  .' "$work/out" || fail "no default board line: $(cat "$work/out")"
    ;;
help)
    expect_status 0 --help
    grep -q 'Exit status' "$work/out" || fail "help names no exit statuses"
    ;;
usage_errors)
    expect_status 2 --no-such-option
    expect_status 2 --keys '\q' --drive "$work/drive"
    expect_status 2 --board no-such-board --drive "$work/drive"
    expect_status 2 --drive "$work/missing"
    expect_status 2 --tail ' X' --drive "$work/drive" -- X
    expect_status 2 --tail "$(printf 'A%.0s' {1..127})" --drive "$work/drive"
    grep -q '126' "$work/err" || fail "no reason given for a long tail: $(cat "$work/err")"
    [ -z "$(ls "$work/drive")" ] || fail "a refused run left files on the drive"
    ;;
usage_run)
    # No words: the program shows its usage text and returns to DOS.
    expect_status 0 --drive "$work/drive" --console "$work/console" --screen "$work/screen" \
        --report "$work/report"
    printf '\n\r               KOV FLASH Programming Utility For DOS' >"$work/head"
    cmp -n "$(stat -c %s "$work/head")" "$work/head" "$work/console" ||
        fail "console bytes do not start with the banner"
    grep -q 'Usage: KOVROM ROM_FILE' "$work/console" || fail "no usage text in the console"
    grep -q '─' "$work/out" || fail "live console shows the separator without its CP437 glyph"
    [ "$(wc -l <"$work/screen")" -eq 25 ] || fail "screen file has not 25 lines"
    grep -q 'Usage: KOVROM ROM_FILE /<COMMAND1>$' "$work/screen" ||
        fail "screen lacks the usage line with its trailing blank trimmed"
    grep -q '"end": "exit"' "$work/report" || fail "report end: $(cat "$work/report")"
    grep -q '"return_code": 0' "$work/report" || fail "report code: $(cat "$work/report")"
    grep -q '"files_open_at_end": 0' "$work/report" || fail "report files: $(cat "$work/report")"
    grep -Eq '"cmos": "[0-9A-F]{256}"' "$work/report" || fail "report cmos: $(cat "$work/report")"
    # The usage run reads no key: every escape stays one byte in the queue.
    expect_status 0 --drive "$work/drive" --keys '\x1b\r\101\\' --report "$work/report"
    grep -q '"keys_left": 4' "$work/report" || fail "keys: $(cat "$work/report")"
    ;;
flash_file)
    # A missing flash file is made from the board's contents at the end.
    expect_status 0 --drive "$work/drive" --flash "$work/flash.bin"
    [ "$(stat -c %s "$work/flash.bin")" -eq 262144 ] || fail "flash file not made at 256 KiB"
    cp "$work/flash.bin" "$work/first.bin"
    expect_status 0 --drive "$work/drive" --flash "$work/flash.bin"
    cmp -s "$work/flash.bin" "$work/first.bin" || fail "a run that writes nothing changed the flash"
    # A file of another size, smaller or larger, is refused and left alone.
    for size in 1000 262145; do
        head -c $size /dev/zero >"$work/other.bin"
        expect_status 2 --drive "$work/drive" --flash "$work/other.bin"
        grep -q "$size bytes" "$work/err" || fail "no reason given for $size bytes: $(cat "$work/err")"
        [ "$(stat -c %s "$work/other.bin")" -eq $size ] || fail "refused $size-byte flash file was changed"
    done
    ;;
watchdog)
    cat >"$work/tiny.toml" <<'TOML'
name = "tiny"
description = "watchdog of a few steps"
[watchdog]
steps = 20
TOML
    # With a ROM file the program goes on to the hardware, past the budget.
    head -c 262144 /dev/zero >"$work/drive/BIOS.ROM"
    expect_status 3 --board "$work/tiny.toml" --drive "$work/drive" --report "$work/report" \
        --flash "$work/flash.bin" --trace "$work/trace" BIOS.ROM
    grep -q 'watchdog' "$work/err" || fail "no watchdog message on stderr"
    grep -q '"end": "watchdog"' "$work/report" || fail "report end: $(cat "$work/report")"
    ! grep -q '"return_code"' "$work/report" || fail "a stopped run reports a return code"
    # The flash file is written back however the run ended.
    [ "$(stat -c %s "$work/flash.bin")" -eq 262144 ] || fail "flash file not written after a stop"
    # The trace holds the bus cycles up to the stop: the program reads its tail.
    grep -q 'mem R 000080' "$work/trace" || fail "trace lacks the tail read: $(head -3 "$work/trace")"
    ;;
list_parts)
    expect_status 0 --list-parts
    grep -q '^SST39SF020  0xB6BF  256  .' "$work/out" || fail "no SST39SF020 line: $(cat "$work/out")"
    grep -q '^82802AC  0xAC89  1024  .' "$work/out" || fail "no 82802AC line"
    ! grep -Ev '^[A-Z0-9-]+  0x[0-9A-F]{4}  [0-9]+  [^ ]' "$work/out" || fail "a malformed line"
    ;;
part_and_faults)
    # The part override sets the flash file's size and shows in the report.
    expect_status 0 --part AM29F040 --drive "$work/drive" --flash "$work/flash.bin" \
        --report "$work/report"
    [ "$(stat -c %s "$work/flash.bin")" -eq 524288 ] || fail "flash file not made at 512 KiB"
    grep -q '"flash_part": "AM29F040"' "$work/report" || fail "report part: $(cat "$work/report")"
    grep -q '"bus_cycles": [1-9]' "$work/report" || fail "report cycles: $(cat "$work/report")"
    expect_status 2 --part NO-SUCH-PART --drive "$work/drive"
    # A malformed fault is refused with one line.
    expect_status 2 --fault stuck-bit@ --drive "$work/drive"
    [ "$(wc -l <"$work/err")" -eq 1 ] || fail "not one line: $(cat "$work/err")"
    grep -q "malformed fault 'stuck-bit@'" "$work/err" || fail "no reason: $(cat "$work/err")"
    # Power loss ends the run with its own status; the flash keeps its bytes.
    cp "$work/flash.bin" "$work/before.bin"
    expect_status 7 --part AM29F040 --fault power-loss@1 --drive "$work/drive" \
        --flash "$work/flash.bin" --report "$work/report"
    grep -q '"end": "power-loss"' "$work/report" || fail "report end: $(cat "$work/report")"
    grep -q '"bus_cycles": 1,' "$work/report" || fail "report cycles: $(cat "$work/report")"
    cmp -s "$work/flash.bin" "$work/before.bin" || fail "power loss changed an idle flash"
    ;;
*)
    fail "unknown case $case_name"
    ;;
esac
