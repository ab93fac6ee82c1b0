#!/usr/bin/env bash
# The tools as a user installs them: `cmake --install` into a temporary prefix,
# the prefix then moved whole to another folder, and the installed tools run
# from there with a working folder outside the source and build trees.
#
# A build-tree kovsim falls back on the source tree's boards/, so a run that
# merely works would not show where the profiles came from. The moved prefix
# is therefore made to differ from the source tree: one profile removed, one
# the source tree does not have added. The listing and the runs must follow
# the installed folder, and KOVROM_BOARDS must override it.
#
#   install_test.sh CMAKE BUILD_DIR SOURCE_BOARDS_DIR
set -uo pipefail
cmake=$1
build=$2
source_boards=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

unset KOVROM_BOARDS
if ! "$cmake" --install "$build" --prefix "$work/staged" >"$work/install.log" 2>&1; then
    cat "$work/install.log"
    echo "FAIL: cmake --install"
    exit 1
fi
mv "$work/staged" "$work/moved"
prefix=$work/moved
share=$prefix/share/kovrom
cd "$work"

for tool in kovsim kovimg kovcut kovprofile kovpreflight; do
    [ -x "$prefix/bin/$tool" ] || fail "bin/$tool is not installed"
done
[ -f "$share/demo/DEMO.ROM" ] || fail "share/kovrom/demo/DEMO.ROM is not installed"
for schema in kovsim-report kovimg-image kovimg-diff kovpreflight; do
    [ -f "$share/schemas/$schema.schema.json" ] || fail "share/kovrom/schemas/$schema.schema.json is not installed"
done
have_com=0
if [ -f "$build/KOVROM.COM" ]; then
    have_com=1
    cmp -s "$build/KOVROM.COM" "$share/KOVROM.COM" || fail "share/kovrom/KOVROM.COM differs from the build's"
fi
expected=$(cd "$source_boards" && ls ./*.toml | sort)
installed=$(cd "$share/boards" && ls ./*.toml | sort)
[ "$expected" = "$installed" ] || fail "share/kovrom/boards does not hold the source tree's profiles"

# Make the installed folder differ from the source tree's.
rm "$share/boards/piix4.toml"
sed 's/^name = "ich5"$/name = "installed_only"/' "$source_boards/ich5.toml" >"$share/boards/installed_only.toml"

kovsim=$prefix/bin/kovsim
listing=$("$kovsim" --list-boards)
grep -q '^ *installed_only\b' <<<"$listing" || fail "--list-boards does not list the installed folder's own board"
grep -q '^ *piix4\b' <<<"$listing" && fail "--list-boards lists piix4, which only the source tree still has"
grep -q '^ *default\b' <<<"$listing" || fail "--list-boards lacks the default board"
"$kovsim" --board piix4 -- /L >/dev/null 2>&1 && fail "--board piix4 ran from the source tree's profile"
"$kovsim" --board installed_only --screen "$work/only.txt" -- /L >/dev/null 2>&1 || fail "--board installed_only did not run"

# KOVROM_BOARDS points elsewhere and wins over the installed folder.
mkdir "$work/elsewhere"
sed 's/^name = "ich5"$/name = "from_env"/' "$source_boards/ich5.toml" >"$work/elsewhere/from_env.toml"
env_listing=$(KOVROM_BOARDS=$work/elsewhere "$kovsim" --list-boards)
grep -q '^ *from_env\b' <<<"$env_listing" || fail "KOVROM_BOARDS: its board is not listed"
grep -q '^ *installed_only\b' <<<"$env_listing" && fail "KOVROM_BOARDS: the installed folder is still listed"

# The demo update from the installed demo image: afterwards the flash holds the
# image (the default board's flash is the image's size, its contents an older
# revision).
update() {  # update NAME [KOVSIM-OPTIONS...]
    local name=$1
    shift
    mkdir "$work/$name"
    cp "$share/demo/DEMO.ROM" "$work/$name/"
    "$kovsim" --board default --drive "$work/$name" --flash "$work/$name/board.flash" \
        --report "$work/$name/report.json" "$@" -- DEMO.ROM >"$work/$name/out.txt" 2>&1 ||
        fail "$name: kovsim exited $?: $(tail -n 3 "$work/$name/out.txt")"
    cmp -s "$work/$name/board.flash" "$share/demo/DEMO.ROM" ||
        fail "$name: the flash does not hold DEMO.ROM after the update"
}
update host
[ "$have_com" = 1 ] && update com --com "$share/KOVROM.COM"

"$prefix/bin/kovimg" inspect "$share/demo/DEMO.ROM" >/dev/null || fail "installed kovimg cannot inspect DEMO.ROM"
"$prefix/bin/kovcut" --board installed_only --part SST49LF004A --boot-block 0x10000 --nvram 0x20000 \
    --cuts 2 --jobs 2 --seed 3 -- /-B >"$work/kovcut.txt" 2>&1 ||
    fail "installed kovcut on the installed folder's board: $(tail -n 3 "$work/kovcut.txt")"

# The installed preflight finds the installed folder's board and gives a verdict
# (0 safe, 1 risky, 3 will fail; 2 would be a refusal of its input).
status=0
"$prefix/bin/kovpreflight" --board installed_only --cuts 2 --jobs 2 -- "$share/demo/DEMO.ROM" /-B \
    >"$work/kovpreflight.txt" 2>&1 || status=$?
case $status in
    0 | 1 | 3) grep -qE '^(SAFE|RISKY|WILL FAIL): ' "$work/kovpreflight.txt" ||
        fail "installed kovpreflight printed no verdict: $(head -n 3 "$work/kovpreflight.txt")" ;;
    *) fail "installed kovpreflight exited $status: $(tail -n 3 "$work/kovpreflight.txt")" ;;
esac

[ "$failures" = 0 ] && echo "installed tools: all checks passed"
exit $((failures > 0))
