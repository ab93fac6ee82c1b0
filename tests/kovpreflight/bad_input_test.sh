#!/usr/bin/env bash
# kovpreflight's refusals of its own input: each one line on stderr, exit
# status 2, nothing on stdout, and nothing run (no --json file, no --keep
# folder written). A refusal by the utility itself is a verdict, not one of
# these (the case table has them).
# Usage: bad_input_test.sh KOVPREFLIGHT KOVIMG
set -euo pipefail
kovpreflight=$1 kovimg=$2
work=$(mktemp -d)
trap 'chmod -R u+rwx "$work"; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cd "$work"

"$kovimg" make NEW.ROM --random 1
"$kovimg" make HUB.ROM --size 512K --random 2
mkdir folder
head -c 1000 /dev/zero >ODD.ROM
: >EMPTY.ROM
head -c $((2 * 1024 * 1024)) /dev/zero >HUGE.ROM
printf 'name = "broken"\n[flash\n' >broken.toml
: >not_a_folder
mkfifo pipe.rom
printf '\xfa\xf4' >SMALL.COM

# name|kovpreflight arguments|what the line says. Arguments split on blanks.
while IFS='|' read -r name arguments says; do
    [ -n "$name" ] || continue
    got=0 keep=(--keep kept) json=(--json out.json)
    [[ $arguments != *--keep* ]] || keep=()
    [[ $arguments != *--json* ]] || json=()
    # shellcheck disable=SC2086  # the table's words are split on purpose
    timeout 20 "$kovpreflight" "${json[@]}" "${keep[@]}" $arguments >out.txt 2>err.txt || got=$?
    [ "$got" -eq 2 ] || fail "$name: exit status $got, not 2: $(cat err.txt)"
    [ ! -s out.txt ] || fail "$name: wrote to stdout: $(cat out.txt)"
    [ "$(wc -l <err.txt)" -eq 1 ] || fail "$name: not one line: $(cat err.txt)"
    grep -qF -- "$says" err.txt || fail "$name: '$(cat err.txt)' does not say '$says'"
    [ ! -e out.json ] && [ ! -e kept ] || fail "$name: something ran (out.json or kept/ written)"
done <<'ROWS'
no_image||give the image after --
missing_image|-- NOSUCH.ROM /-B|the image 'NOSUCH.ROM' does not exist
folder_image|-- folder|is a folder
device_image|-- /dev/null|is a device or a pipe
pipe_image|-- pipe.rom|is a device or a pipe
oversized_image|-- HUGE.ROM|more than 1048576
no_flash_image_size|-- ODD.ROM|no flash image can
empty_image|-- EMPTY.ROM|is empty
no_such_board|--board no_such_board -- NEW.ROM|no_such_board
broken_profile|--board broken.toml -- NEW.ROM|broken.toml
no_such_part|--part NO_SUCH_PART -- NEW.ROM|NO_SUCH_PART
flash_of_another_size|--flash HUB.ROM -- NEW.ROM|the board's flash 262144
missing_flash|--flash NOSUCH.ROM -- NEW.ROM|--flash file 'NOSUCH.ROM' does not exist
folder_flash|--flash folder -- NEW.ROM|is a folder
missing_com|--com NOSUCH.COM -- NEW.ROM|--com file 'NOSUCH.COM' does not exist
unknown_letter|-- NEW.ROM /X|usage screen
minus_s|-- NEW.ROM /-S|usage screen
help_option|-- NEW.ROM /?|usage screen
host_style_option|-- NEW.ROM -B|write /-B
save_is_no_update|-- NEW.ROM /S|no update
list_is_no_update|-- NEW.ROM /L|no update
mac_update_is_no_update|-- NEW.ROM /M001122334455|no update
odd_mac_digits|-- NEW.ROM /M00112|Incorrect MAC code.
boot_block_not_whole_units|--boot-block 0x800 -- NEW.ROM /-B|whole 4K units
areas_larger_than_flash|--boot-block 256K --nvram 4K -- NEW.ROM /-B|larger than the flash
keep_is_a_file|--keep not_a_folder -- NEW.ROM|is not a folder
json_in_no_folder|--json no_folder/out.json -- NEW.ROM|cannot be written
unknown_preflight_option|--no-such-option -- NEW.ROM|--no-such-option
ROWS

# A file the user cannot read (root reads every file, so only as another user).
if [ "$(id -u)" -ne 0 ]; then
    cp NEW.ROM LOCKED.ROM
    chmod 000 LOCKED.ROM
    got=0
    "$kovpreflight" -- LOCKED.ROM >out.txt 2>err.txt || got=$?
    [ "$got" -eq 2 ] && grep -qF "cannot read the image 'LOCKED.ROM'" err.txt ||
        fail "unreadable image: exit $got, $(cat err.txt)"
fi
echo "every bad input refused with one line and exit status 2"
