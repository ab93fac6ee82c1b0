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
    # The descriptions start in one column.
    [ "$(awk '{ match($0, /^[^ ]+ +/); print RLENGTH }' "$work/out" | sort -u | wc -l)" -eq 1 ] ||
        fail "board list not aligned: $(cat "$work/out")"
    # A folder of profiles that is not there is refused, not read as empty.
    touch "$work/plain-file"
    for folder in "$work/missing" "$work/plain-file"; do
        for args in "--list-boards" "--drive $work/drive -- /L"; do
            got=0
            # shellcheck disable=SC2086  # the arguments split on blanks
            KOVROM_BOARDS=$folder "$kovsim" $args >"$work/out" 2>"$work/err" || got=$?
            [ "$got" -eq 2 ] || fail "KOVROM_BOARDS=$folder kovsim $args exited $got"
            grep -qF "KOVROM_BOARDS names '$folder'" "$work/err" || fail "no reason: $(cat "$work/err")"
            [ ! -s "$work/out" ] || fail "KOVROM_BOARDS=$folder kovsim $args printed: $(cat "$work/out")"
        done
    done
    ;;
help)
    expect_status 0 --help
    grep -q 'Exit status' "$work/out" || fail "help names no exit statuses"
    ;;
usage_errors)
    expect_status 2 --no-such-option
    expect_status 2 --keys '\q' --drive "$work/drive"
    expect_status 2 --key-at 'soon:a' --drive "$work/drive"
    grep -q "WHEN cycle=N or output=N" "$work/err" || fail "no reason for --key-at: $(cat "$work/err")"
    for factor in 0 -1 inf; do
        expect_status 2 --realtime "$factor" --drive "$work/drive" -- /L
        grep -q "^kovsim: --realtime '$factor': the factor is a number greater than 0" "$work/err" ||
            fail "no reason for --realtime $factor: $(cat "$work/err")"
    done
    expect_status 2 --board no-such-board --drive "$work/drive"
    expect_status 2 --drive "$work/missing"
    expect_status 2 --tail ' X' --drive "$work/drive" -- X
    expect_status 2 --tail "$(printf 'A%.0s' {1..127})" --drive "$work/drive"
    grep -q '126' "$work/err" || fail "no reason given for a long tail: $(cat "$work/err")"
    # A program file that cannot be read, or is no .COM program.
    expect_status 2 --com "$work/NONE.COM" --drive "$work/drive"
    grep -q 'NONE.COM' "$work/err" || fail "no file named for --com: $(cat "$work/err")"
    head -c 70000 /dev/zero >"$work/BIG.COM"
    expect_status 2 --com "$work/BIG.COM" --drive "$work/drive"
    grep -q 'at most' "$work/err" || fail "no reason given for a big .COM: $(cat "$work/err")"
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
    grep -q '"before-stop": null' "$work/report" || fail "report before-stop: $(cat "$work/report")"
    grep -Eq '"cmos": "[0-9A-F]{256}"' "$work/report" || fail "report cmos: $(cat "$work/report")"
    # The usage run reads no key: every escape stays one byte in the queue.
    expect_status 0 --drive "$work/drive" --keys '\x1b\r\101\\' --report "$work/report"
    grep -q '"keys_left": 4' "$work/report" || fail "keys: $(cat "$work/report")"
    # A Ctrl-C pressed before the first print: DOS ends the program there.
    expect_status 1 --drive "$work/drive" --key-at 'output=0:\x03' --console "$work/console" \
        --fail-on-error
    [ "$(od -An -c "$work/console" | tr -d ' ')" = '^C\r\n' ] || fail "console: $(od -c "$work/console")"
    grep -q 'after .* simulated: the program was ended by Ctrl-C$' "$work/err" ||
        fail "end line: $(cat "$work/err")"
    # Pressed once the program has ended: never read.
    expect_status 0 --drive "$work/drive" --key-at 'output=100000:ab' --break-on
    grep -q '^kovsim: 2 keys were left unread, in the keyboard buffer or still to be pressed$' \
        "$work/err" || fail "keys: $(cat "$work/err")"
    ;;
realtime)
    # Pacing holds the run back and changes nothing in it: the same report
    # (bus cycles, simulated time, units) and flash as the run at full speed.
    expect_status 0 --drive "$work/drive" --flash "$work/board.bin"
    cp "$work/board.bin" "$work/drive/NEW.ROM"
    cp "$work/board.bin" "$work/fast.bin"
    expect_status 0 --drive "$work/drive" --flash "$work/fast.bin" --report "$work/fast.json" -- NEW.ROM
    cp "$work/board.bin" "$work/paced.bin"
    expect_status 0 --realtime 200 --drive "$work/drive" --flash "$work/paced.bin" \
        --report "$work/paced.json" -- NEW.ROM
    grep -q '"end_message": "Flash Complete' "$work/paced.json" || fail "paced: $(cat "$work/err")"
    cmp -s "$work/fast.json" "$work/paced.json" || fail "--realtime changed the report"
    cmp -s "$work/fast.bin" "$work/paced.bin" || fail "--realtime changed the flash"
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
    [ "$(grep -o watchdog "$work/err" | wc -l)" -eq 1 ] || fail "watchdog named more than once: $(cat "$work/err")"
    grep -q '"end": "watchdog"' "$work/report" || fail "report end: $(cat "$work/report")"
    ! grep -q '"return_code"' "$work/report" || fail "a stopped run reports a return code"
    # What the program had pending when it was stopped: it was past the file.
    grep -q '"before-stop": "[A-Za-z]' "$work/report" || fail "report before-stop: $(cat "$work/report")"
    # The flash file is written back however the run ended.
    [ "$(stat -c %s "$work/flash.bin")" -eq 262144 ] || fail "flash file not written after a stop"
    # The trace holds the bus cycles up to the stop: the program reads its tail.
    grep -q 'mem R 000080' "$work/trace" || fail "trace lacks the tail read: $(head -3 "$work/trace")"
    ;;
refusals)
    # Each refused command line: exit 2, one line on stderr naming the
    # mistake, nothing run and nothing written.
    touch "$work/plain-file"
    # A profile far beyond any board's few lines of text.
    head -c 70000 /dev/zero | tr '\0' '#' >"$work/big.toml"
    # ROM files no DOS drive could hold (sparse): 4 GiB + 256 KiB would show
    # DOS a size of 256 KiB, exactly 4 GiB a size of 0.
    mkdir "$work/big"
    truncate -s 4295229440 "$work/big/HUGE.ROM"
    truncate -s 4294967296 "$work/big/four.rom"
    while IFS='|' read -r words expected; do
        [ -n "$words" ] || continue
        eval "args=($words)"
        expect_status 2 "${args[@]}"
        grep -qF -- "$expected" "$work/err" || fail "kovsim $words: stderr lacks '$expected': $(cat "$work/err")"
        [ "$(wc -l <"$work/err")" -eq 1 ] || fail "kovsim $words: more than one line: $(cat "$work/err")"
        [ ! -s "$work/out" ] || fail "kovsim $words ran the program: $(head -c 200 "$work/out")"
    done <<ROWS
--drive "$work/drive" DEMO.ROM -B|the utility's options start with a slash: kovsim [OPTIONS] -- DEMO.ROM /-B
--drive "$work/drive" DEMO.ROM -B -n -- /C|kovsim [OPTIONS] -- DEMO.ROM /-B /-n /C
--drive "$work/drive" -q -- /L|there is no option '-q' (kovsim --help lists the options)
--drive "$work/drive" --flash /dev/full -- /L|--flash '/dev/full' is not a regular file
--drive "$work/drive" --flash "$work/drive" -- /L|--flash '$work/drive' is not a regular file
--drive "$work/drive" --board "$work/drive"|board profile $work/drive is not a regular file
--drive "$work/drive" --board /dev/zero|board profile /dev/zero is not a regular file
--drive "$work/drive" --board "$work/big.toml"|board profile $work/big.toml is larger than 64 KiB
--drive "$work/drive" --fault service-info|fault 'service-info' acts on the firmware's flash service, which this board does not offer
--drive "$work/drive" --board via686_service_area_256k --service none --fault check-buffer@1|fault 'check-buffer@1' acts on the firmware's flash service
--drive "$work/drive" --board via686_service_area_256k --fault service-status@99:1|fault 'service-status@99:1': the flash service has no function 99 (its functions: 0, 1, 2, 3, 4, 7)
--drive "$work/drive" --no-such-option|there is no option '--no-such-option'
--drive "$work/drive" --board|--board needs a value (NAME|FILE)
--board default --board dosbox --drive "$work/drive"|--board is given more than once
--list-boards=yes|--list-boards takes no value
--drive "$work/missing"|--drive '$work/missing' does not exist
--drive "$work/plain-file"|--drive '$work/plain-file' is not a folder
--drive "$work/drive" --report "$work/missing/r.json"|--report '$work/missing/r.json' is in a folder that does not exist
--drive "$work/drive" --screen "$work/drive"|--screen '$work/drive' is a folder
--drive "$work/drive" --console "$work/missing/c"|--console '$work/missing/c'
--drive "$work/drive" --flash "$work/missing/f"|--flash '$work/missing/f'
--drive "$work/drive" --trace "$work/missing/t"|--trace '$work/missing/t'
--drive "$work/drive" --report /proc/kovsim-report.json|--report '/proc/kovsim-report.json'
--drive "$work/drive" --screen /proc/version|--screen '/proc/version' cannot be written
--drive "$work/drive" --com "$work/missing.com"|$work/missing.com
--drive "$work/big" -- HUGE.ROM /C|'HUGE.ROM' is the host file '$(realpath "$work/big/HUGE.ROM")' of 4295229440 bytes, more than a DOS file can hold (4294967295 bytes)
--drive "$work/big" --board dosbox -- C:FOUR.ROM /S|'C:FOUR.ROM' is the host file '$(realpath "$work/big/four.rom")' of 4294967296 bytes
ROWS
    [ -z "$(ls "$work/drive")" ] || fail "a refused run left files on the drive"
    [ "$(stat -c %s "$work/big/HUGE.ROM")" -eq 4295229440 ] || fail "a refused run changed HUGE.ROM"
    [ "$(stat -c %s "$work/big/four.rom")" -eq 4294967296 ] || fail "a refused run changed four.rom"
    ;;
end_line)
    # The line kovsim writes when the run is over, and the line break that
    # keeps the shell prompt off the program's last line.
    cat >"$work/no-bridge.toml" <<'TOML'
name = "no-bridge"
description = "PCI host bridge only"
[[pci]]
device = 0
vendor_id = 0x8086
device_id = 0x7190
class_code = 0x060000
TOML
    head -c 262144 /dev/zero >"$work/drive/BIOS.ROM"
    expect_status 0 --board "$work/no-bridge.toml" --drive "$work/drive" --flash "$work/flash.bin" \
        --console "$work/console" BIOS.ROM
    grep -Eq '^kovsim: ended with "Chipset Initialize failed\.\.\.\.\." \(error\) after [0-9.]+ m?s simulated; flash written back to .*/flash\.bin$' \
        "$work/err" || fail "end line: $(cat "$work/err")"
    [ "$(tail -c 1 "$work/console")" = "." ] || fail "console file changed: $(tail -c 20 "$work/console" | od -c)"
    [ "$(tail -c 1 "$work/out" | od -An -c | tr -d ' ')" = '\n' ] || fail "terminal output does not end in a line break"
    # A console that ends on an empty line gets no extra one.
    expect_status 0 --drive "$work/drive" --console "$work/console" -- MISSING.ROM
    [ "$(tail -c 2 "$work/console" | od -An -c | tr -d ' ')" = '\n\r' ] || fail "usage console ending changed"
    [ "$(tail -c 3 "$work/out" | od -An -c | tr -d ' ')" = '!\n\r' ] || fail "an extra line break after a fresh line"
    grep -q '^kovsim: ended with "File not found!" (error) after' "$work/err" || fail "end line: $(cat "$work/err")"
    # Nothing printed at the end, unread keys, and a tail without its blank.
    expect_status 0 --drive "$work/drive" --keys 'ab' -- /L
    grep -q '^kovsim: ended with no message (returned to DOS with code 0) after' "$work/err" ||
        fail "end line: $(cat "$work/err")"
    grep -q '^kovsim: 2 of the 2 --keys were left unread$' "$work/err" || fail "keys: $(cat "$work/err")"
    expect_status 0 --drive "$work/drive" --tail '/L'
    grep -q 'warning: the --tail does not begin with a blank' "$work/err" || fail "no tail warning: $(cat "$work/err")"
    expect_status 0 --drive "$work/drive" --tail ' /L'
    ! grep -q 'warning' "$work/err" || fail "warning for a tail with its blank: $(cat "$work/err")"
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
    # A cut the run never reaches is told; of two cuts the first is taken.
    expect_status 0 --fault power-loss@99999999 --drive "$work/drive" --report "$work/report" -- /L
    cycles=$(sed -n 's/.*"bus_cycles": \([0-9]*\).*/\1/p' "$work/report")
    grep -qx "kovsim: the power cut at bus cycle 99999999 was never reached: the run ended at bus cycle $cycles" \
        "$work/err" || fail "unreached cut: $(cat "$work/err")"
    [ "$cycles" -ge 3 ] || fail "/L makes $cycles bus cycles"
    expect_status 7 --part AM29F040 --fault power-loss@3 --fault power-loss@2 --drive "$work/drive" \
        --report "$work/report" -- /L
    grep -q '"bus_cycles": 2,' "$work/report" || fail "report cycles: $(cat "$work/report")"
    grep -qx "kovsim: the power cut at bus cycle 3 was never reached: the power went at bus cycle 2 first" \
        "$work/err" || fail "the later cut: $(cat "$work/err")"
    ;;
map)
    # The picture of a run: one cell per 4 KiB unit, each with the class the
    # report's service calls and the reserved boot block give it.
    head -c 262144 /dev/urandom >"$work/drive/BIOS.ROM"
    expect_status 0 --board via686_service_register_256k --drive "$work/drive" \
        --map "$work/run.svg" --report "$work/report" BIOS.ROM /-B
    [ "$(grep -c '<rect class="unit ' "$work/run.svg")" -eq 64 ] || fail "not 64 cells"
    [ "$(grep -c '<rect class="unit reserved"' "$work/run.svg")" -eq 4 ] ||
        fail "the 16 KiB boot block is not 4 reserved cells"
    [ "$(grep -c '<rect class="unit programmed"' "$work/run.svg")" -eq 60 ] ||
        fail "not 60 programmed cells"
    grep -q 'data-unit="63" data-address="FFFFF000"' "$work/run.svg" || fail "the top unit is not last"
    grep -q 'class="unit reserved" data-unit="63"' "$work/run.svg" || fail "the top unit is not reserved"
    expect_status 2 --drive "$work/drive" --map "$work/missing/run.svg" BIOS.ROM
    grep -q -- "--map '$work/missing/run.svg'" "$work/err" || fail "unwritable map: $(cat "$work/err")"
    ;;
service)
    expect_status 2 --service smm --drive "$work/drive"
    grep -q "smm" "$work/err" || fail "no reason given for a bad service mode: $(cat "$work/err")"
    # The default board gets a parameter-area service: the update goes through it.
    head -c 262144 /dev/urandom >"$work/drive/BIOS.ROM"
    expect_status 0 --service area --drive "$work/drive" --flash "$work/flash.bin" \
        --report "$work/report" BIOS.ROM
    cmp -s "$work/flash.bin" "$work/drive/BIOS.ROM" || fail "the service did not write the image"
    grep -q '"service_calls"' "$work/report" || fail "report has no service calls"
    tr -d ' \n' <"$work/report" | grep -q '"service_calls":\[{"ecx":0,"edi":0,"function":139' ||
        fail "the first call is not the area's open command: $(cat "$work/report")"
    # A service board without its service takes the direct path.
    expect_status 0 --board via686_service_register_256k --service none --drive "$work/drive" \
        --report "$work/report" BIOS.ROM
    tr -d ' \n' <"$work/report" | grep -q '"service_calls":\[\]' ||
        fail "calls made with the service taken away: $(cat "$work/report")"
    ;;
reset_outcome)
    # /C /R: the machine resets after the verification, with no message of
    # its own; the report and kovsim's last line say what the run reached.
    head -c 262144 /dev/urandom >"$work/drive/BIOS.ROM"
    expect_status 0 --drive "$work/drive" --console "$work/console" --report "$work/report" \
        --flash "$work/flash.bin" -- BIOS.ROM /C /R
    cmp -s "$work/flash.bin" "$work/drive/BIOS.ROM" || fail "the image was not written"
    [ "$(tail -c 28 "$work/console")" = "$(printf '\r     Verify ROM data now...')" ] ||
        fail "the console does not end at the verification: $(tail -c 40 "$work/console" | od -c)"
    grep -q '"end": "reset"' "$work/report" || fail "report end: $(cat "$work/report")"
    grep -q '"end_kind": "none"' "$work/report" || fail "report end_kind: $(cat "$work/report")"
    grep -q '"reached": "verified-update"' "$work/report" || fail "report reached: $(cat "$work/report")"
    grep -q '"cmos_cleared": true' "$work/report" || fail "report cmos_cleared: $(cat "$work/report")"
    grep -q '"reset_failed": false' "$work/report" || fail "report reset_failed: $(cat "$work/report")"
    grep -Eq '^kovsim: the program reset the machine \(reached: verified-update; CMOS settings cleared\) after [0-9.]+ m?s simulated; flash written back to ' \
        "$work/err" || fail "end line: $(cat "$work/err")"
    # A keyboard controller that takes no byte loses the reset pulse: the
    # flash is right and the CMOS cleared, and the screen, the report and the
    # last line say that the machine did not reset.
    rm -f "$work/flash.bin"
    expect_status 0 --board via686_service_register_256k --fault kbc-stuck --drive "$work/drive" \
        --console "$work/console" --report "$work/report" --flash "$work/flash.bin" -- BIOS.ROM /C /R
    cmp -s "$work/flash.bin" "$work/drive/BIOS.ROM" || fail "the image was not written"
    grep -q 'System reset failed, please press the reset button' "$work/console" ||
        fail "the console does not tell the lost reset: $(tail -c 120 "$work/console" | od -c)"
    grep -q '"end": "exit"' "$work/report" || fail "report end: $(cat "$work/report")"
    grep -q '"end_kind": "error"' "$work/report" || fail "report end_kind: $(cat "$work/report")"
    grep -q '"reset_failed": true' "$work/report" || fail "report reset_failed: $(cat "$work/report")"
    grep -q '"cmos_cleared": true' "$work/report" || fail "report cmos_cleared: $(cat "$work/report")"
    grep -Eq '^kovsim: ended with "Flash Complete \.\.\.\.\. System reset failed, please press the reset button\.\.\.\.\." \(error\) after [0-9.]+ m?s simulated; the reset the program asked for did not happen; flash written back to ' \
        "$work/err" || fail "end line: $(cat "$work/err")"
    # /R alone leaves the CMOS as it was.
    expect_status 0 --drive "$work/drive" --report "$work/report" -- BIOS.ROM /R
    grep -q '"cmos_cleared": false' "$work/report" || fail "report cmos_cleared: $(cat "$work/report")"
    grep -q '^kovsim: the program reset the machine (reached: verified-update) after' "$work/err" ||
        fail "end line: $(cat "$work/err")"
    ;;
fail_on_error)
    # The default status is 0 for every run the program ends itself; with
    # --fail-on-error only the outcomes that report success keep it. An image
    # of zeros needs every bit programmed, the stuck one too.
    head -c 262144 /dev/zero >"$work/drive/BIOS.ROM"
    while IFS='|' read -r words gated; do
        [ -n "$words" ] || continue
        eval "args=($words)"
        expect_status 0 --drive "$work/drive" "${args[@]}"
        expect_status "$gated" --fail-on-error --drive "$work/drive" "${args[@]}"
    done <<'ROWS'
-- BIOS.ROM|0
-- BIOS.ROM /C /R|0
-- /L|0
-- BIOS.ROM /I|0
-- SAVED.ROM /S|0
-- MISSING.ROM|1
|1
-- BIOS.ROM /C/R|1
--fault stuck-bit@FFFC1000:3 -- BIOS.ROM /R|1
--fault erase-hang -- BIOS.ROM|1
--board via686_service_register_256k --fault kbc-stuck -- BIOS.ROM /C /R|1
ROWS
    ;;
no_arguments)
    # No arguments: the usage screen as before, and a pointer to kovsim's own help.
    got=0
    (cd "$work/drive" && "$kovsim" >"$work/out" 2>"$work/err") || got=$?
    [ "$got" -eq 0 ] || fail "kovsim with no arguments exited $got"
    grep -q 'Usage: KOVROM ROM_FILE' "$work/out" || fail "no usage screen: $(head -c 300 "$work/out")"
    [ "$(head -1 "$work/err")" = "kovsim: no arguments: the utility runs with an empty command tail (kovsim --help lists kovsim's options)" ] ||
        fail "no pointer to --help: $(cat "$work/err")"
    [ "$(grep -c 'kovsim --help' "$work/err")" -eq 1 ] || fail "pointer given more than once: $(cat "$work/err")"
    # Any argument, and the pointer is gone.
    expect_status 0 --drive "$work/drive"
    ! grep -q 'kovsim --help' "$work/err" || fail "pointer with arguments: $(cat "$work/err")"
    ;;
verdict)
    # The last line and the report say whether the board would start. The
    # image is the board's own firmware with its bottom unit changed, so the
    # firmware's bytes and the boot block are the same in both.
    expect_status 0 --drive "$work/drive" --flash "$work/board.bin" -- /L
    cp "$work/board.bin" "$work/drive/BIOS.ROM"
    printf 'changed' | dd of="$work/drive/BIOS.ROM" bs=1 seek=256 conv=notrunc status=none
    cp "$work/board.bin" "$work/flash.bin"
    expect_status 0 --drive "$work/drive" --flash "$work/flash.bin" --report "$work/report" -- BIOS.ROM
    [ "$(tail -n 1 "$work/err")" = "kovsim: the board would start at the next power-on; the flash holds the image" ] ||
        fail "verdict line: $(cat "$work/err")"
    cmp -s "$work/flash.bin" "$work/drive/BIOS.ROM" || fail "the image was not written"
    tr -d ' \n' <"$work/report" | grep -q '"board_would_start":true' || fail "report: $(cat "$work/report")"
    tr -d ' \n' <"$work/report" | grep -q '"flash_matches_image":true' || fail "report: $(cat "$work/report")"
    # The boot block kept: its exact range.
    cp "$work/board.bin" "$work/flash.bin"
    expect_status 0 --drive "$work/drive" --flash "$work/flash.bin" --report "$work/report" -- BIOS.ROM /-B
    tr -d ' \n' <"$work/report" |
        grep -q '"kept_ranges":\[{"area":"bootblock","first":"FFFFC000","last":"FFFFFFFF"}\]' ||
        fail "kept ranges: $(cat "$work/report")"
    # The erase pass erases the whole part before the program pass reads the
    # file: a failed read leaves a board that cannot start, and says so.
    cp "$work/board.bin" "$work/flash.bin"
    expect_status 0 --drive "$work/drive" --flash "$work/flash.bin" --report "$work/report" \
        --fault file-read@2 -- BIOS.ROM
    tail -n 1 "$work/err" | grep -q '^kovsim: the board would NOT start at the next power-on: the firmware.s size code F000:F479 and class F000:F409 read FFh/FFh' ||
        fail "verdict line: $(cat "$work/err")"
    tr -d ' \n' <"$work/report" | grep -q '"board_would_start":false' || fail "report: $(cat "$work/report")"
    tr -d ' \n' <"$work/report" | grep -q '"flash_matches_image":false' || fail "report: $(cat "$work/report")"
    # A run that leaves the flash as it was says nothing more, unless the
    # board could not start before it either.
    expect_status 0 --drive "$work/drive" --flash "$work/board.bin" -- /L
    [ "$(wc -l <"$work/err")" -eq 1 ] || fail "a verdict for an untouched flash: $(cat "$work/err")"
    expect_status 0 --drive "$work/drive" --flash "$work/flash.bin" -- /L
    tail -n 1 "$work/err" | grep -q '^kovsim: the board would NOT start at the next power-on: .*; the flash is as it was$' ||
        fail "no verdict for a dead board: $(cat "$work/err")"
    ;;
cut_name)
    # A name longer than 8.3 is cut by DOS; when nothing of the cut name is
    # there, kovsim names what DOS looked for and where.
    head -c 262144 /dev/urandom >"$work/drive/NEWBIOS.ROM"
    expect_status 0 --drive "$work/drive" -- newbios_v2.rom
    grep -q '^kovsim: ended with "File not found!" (error)' "$work/err" || fail "end line: $(cat "$work/err")"
    grep -qxF "kovsim: DOS cut 'newbios_v2.rom' to the 8.3 name NEWBIOS_.ROM and found no such file in the drive folder '$work/drive'" \
        "$work/err" || fail "no 8.3 line: $(cat "$work/err")"
    [ "$(wc -l <"$work/err")" -eq 2 ] || fail "not two lines: $(cat "$work/err")"
    # A name within 8.3 that is missing needs no such line; nor does a found one.
    expect_status 0 --drive "$work/drive" -- OLDBIOS.ROM
    ! grep -q '8.3' "$work/err" || fail "8.3 line for an 8.3 name: $(cat "$work/err")"
    expect_status 0 --drive "$work/drive" --report "$work/report" -- newbios.romx
    ! grep -q '8.3' "$work/err" || fail "8.3 line for a name found: $(cat "$work/err")"
    ;;
*)
    fail "unknown case $case_name"
    ;;
esac
