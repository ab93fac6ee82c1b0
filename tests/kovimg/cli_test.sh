#!/usr/bin/env bash
# kovimg through its command line: exit statuses and one-line errors.
# Usage: cli_test.sh KOVIMG
set -euo pipefail
kovimg=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

expect_status() {
    local want=$1; shift
    local got=0
    "$kovimg" "$@" >"$work/out" 2>"$work/err" || got=$?
    [ "$got" -eq "$want" ] || fail "kovimg $* exited $got, expected $want; stderr: $(cat "$work/err")"
}
one_error_line() {
    [ "$(wc -l <"$work/err")" -eq 1 ] || fail "not one error line: $(cat "$work/err")"
    grep -q "^kovimg: .*$1" "$work/err" || fail "error does not say '$1': $(cat "$work/err")"
}

expect_status 0 make "$work/A.ROM" --size 512K --class 8 --identity KB7X --version 105 \
    --mac 00:11:22:33:44:55 --checksum --checksum-at 0x1000 --boot-block 16K --rup B2
[ "$(stat -c %s "$work/A.ROM")" -eq 524288 ] || fail "make wrote $(stat -c %s "$work/A.ROM") bytes"
expect_status 0 inspect "$work/A.ROM" --boot-block 16K
grep -q 'holds for a boot block of 00004000H' "$work/out" || fail "inspect: $(cat "$work/out")"
grep -q 'code 00 11 22 33 44 55' "$work/out" || fail "inspect: $(cat "$work/out")"
expect_status 0 inspect "$work/A.ROM" --json
grep -q '"holds": false' "$work/out" || fail "json checksum for 64K: $(cat "$work/out")"

cp "$work/A.ROM" "$work/B.ROM"
expect_status 0 diff "$work/A.ROM" "$work/B.ROM"
printf '\x00' | dd of="$work/B.ROM" bs=1 seek=$((0x7F000)) conv=notrunc status=none
expect_status 1 diff "$work/A.ROM" "$work/B.ROM" --boot-block 4K
grep -q '0007F000-0007FFFF  at FFFFF000-FFFFFFFF  1 unit   boot block' "$work/out" ||
    fail "diff: $(cat "$work/out")"

expect_status 0 map "$work/A.ROM" --svg "$work/a.svg" --boot-block 16K --nvram 16K
[ "$(grep -c '<rect class="unit ' "$work/a.svg")" -eq 128 ] || fail "map cells"
! grep -q 'fill: *;' "$work/a.svg" || fail "map: a style rule without a colour: $(grep 'fill: *;' "$work/a.svg")"

# The sizes make writes, each named as help names it, and none other (the
# refusals are rows of the table below).
for size in 256K:262144 512K:524288 1M:1048576; do
    expect_status 0 make "$work/S.ROM" --size "${size%%:*}"
    [ "$(stat -c %s "$work/S.ROM")" -eq "${size##*:}" ] || fail "make --size ${size%%:*}"
done

# The boot block sum: the little-endian 32-bit words of the first SIZE bytes
# of the image's top 64 KiB, modulo 2^32.
top_sum() { # FILE SIZE
    # od reads the range itself: a reader that stops early would break a
    # tail | head pipe, which pipefail then takes for a failure.
    od -An -v -t u4 -w4 -j $(($(stat -c %s "$1") - 65536)) -N "$2" "$1" |
        awk '{ s = (s + $1) % 4294967296 } END { print s }'
}
# Firmware of class 8 carries the checksum: a class 8 image holds one unless
# a bad one is asked for, and another class gets none (its field stays FFh).
while IFS='|' read -r want bytes args; do
    # shellcheck disable=SC2086  # the table's words are split on purpose
    expect_status 0 make "$work/K.ROM" $args
    got=$(top_sum "$work/K.ROM" "$bytes")
    case $want in
        holds) [ "$got" -eq 0 ] || fail "make $args: the sum is $got, not 0" ;;
        fails) [ "$got" -ne 0 ] || fail "make $args: the sum holds" ;;
        none) [ "$(od -An -t x4 -j $(($(stat -c %s "$work/K.ROM") - 65536 + 0xFF50)) -N 4 "$work/K.ROM" | tr -d ' ')" = ffffffff ] ||
            fail "make $args: the field at FF50 was written" ;;
    esac
done <<ROWS
holds|65536|--class 8
holds|65536|--class 0x38 --size 1M --random 5
holds|16384|--class 8 --boot-block 16K --checksum-at 0x100
fails|65536|--class 8 --bad-checksum
holds|65536|--class A --checksum
none|65536|--class A
ROWS

: >"$work/EMPTY.ROM"
expect_status 2 inspect "$work/EMPTY.ROM"; one_error_line 'empty'
head -c 70000 /dev/zero >"$work/ODD.ROM"
expect_status 2 inspect "$work/ODD.ROM"; one_error_line 'no multiple of 64K'
expect_status 2 inspect "$work/MISSING.ROM"; one_error_line 'cannot read'
expect_status 2 diff "$work/A.ROM" "$work/ODD.ROM"; one_error_line 'differ in size'
expect_status 2 make "$work/C.ROM" --size 300K; one_error_line 'an image is 256K, 512K or 1M'
expect_status 2 make "$work/C.ROM" --mac 0G; one_error_line 'hexadecimal'
[ ! -e "$work/C.ROM" ] || fail "a refused make wrote a file"
expect_status 2 make "$work/no/such/dir/C.ROM"; one_error_line 'cannot write'
# An image's size is looked at before it is read, and reported whole: sparse
# files stand for the large ones, and the 4 GiB one would take long to read.
truncate -s 1M "$work/1M.ROM"
expect_status 0 inspect "$work/1M.ROM"
for size in $((0x100000 + 0x10000)) $((0x4000000)) $((0x100000000)) $((0x100010000)); do
    truncate -s "$size" "$work/BIG.ROM"
    got=0
    timeout 10 "$kovimg" inspect "$work/BIG.ROM" >"$work/out" 2>"$work/err" || got=$?
    [ "$got" -eq 2 ] || fail "a $size-byte image: status $got, $(cat "$work/err")"
    one_error_line "$(printf "is 0x%X bytes, more than the largest flash part" "$size")"
done
rm -f "$work/BIG.ROM"

# Every refusal, of the command line or of an input, is one line and status 2.
mkdir "$work/DIR"
while IFS='|' read -r says args; do
    # shellcheck disable=SC2086  # the table's words are split on purpose
    expect_status 2 $args; one_error_line "$says"
done <<EOF
A subcommand is required: make, inspect, diff or map|
unknown subcommand 'bogus': give make, inspect, diff or map|bogus
unknown subcommand 'A.ROM': give make, inspect, diff or map|A.ROM --boot-block 16K
--checksum excludes --bad-checksum|make $work/C.ROM --checksum --bad-checksum
--checksum excludes --bad-checksum|make $work/C.ROM --class 8 --bad-checksum --checksum
--fill excludes --random|make $work/C.ROM --fill 00 --random 7
--size 64K: an image is 256K, 512K or 1M|make $work/C.ROM --size 64K
--size 128K: an image is 256K, 512K or 1M|make $work/C.ROM --size 128K --size-code 1
--size 384K: an image is 256K, 512K or 1M|make $work/C.ROM --size 384K --size-code 5
--size 2M: an image is 256K, 512K or 1M|make $work/C.ROM --size 2M --size-code 4
--size 0x1000000: an image is 256K, 512K or 1M|make $work/C.ROM --size 0x1000000 --size-code 4
--boot-block 512K is larger than the image (0x40000 bytes)|make $work/C.ROM --boot-block 512K
--boot-block 2M is larger than the image (0x100000 bytes)|make $work/C.ROM --size 1M --boot-block 2M --checksum
--boot-block 0x10004: the boot block checksum covers at most the top 64K|make $work/C.ROM --size 512K --class 8 --boot-block 0x10004
not expected: --bogus|inspect $work/A.ROM --bogus
out is required|make
three decimal digits, not '1a6'|make $work/C.ROM --identity KB7X --version 1a6
three decimal digits, not '10'|make $work/C.ROM --identity KB7X --version 10
--version requires --identity|make $work/C.ROM --version 106
is a folder|inspect $work/DIR
is a folder|map $work/DIR --svg $work/d.svg
is a folder|diff $work/A.ROM $work/DIR
not a regular file|inspect /dev/zero
EOF
[ ! -e "$work/C.ROM" ] || fail "a refused make wrote a file"
echo PASS
