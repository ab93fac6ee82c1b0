#!/usr/bin/env bash
# README's worked example of "Before you flash" is the program's real
# output: its command runs from a folder whose build/demo is the build's,
# with kovpreflight on PATH and its text not coloured (a file, NO_COLOR).
# Usage: readme_example_test.sh SOURCE_DIR KOVPREFLIGHT DEMO_DIR
set -euo pipefail
source_dir=$1 kovpreflight=$2 demo=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The section's first two code blocks: the command, then its output.
awk '/^## Before you flash$/ { on = 1; next }
     on && /^## / { exit }
     on && /^```/ { block++; next }
     on && block == 1 { print > "'"$work"'/command" }
     on && block == 3 { print > "'"$work"'/expected" }' "$source_dir/README.md"
[ -s "$work/command" ] && [ -s "$work/expected" ] || fail "README has no worked example under \"Before you flash\""
[ "$(wc -l <"$work/command")" -eq 1 ] || fail "the example's command is not one line"
read -r tool arguments <"$work/command"
[ "$tool" = kovpreflight ] || fail "the example runs $tool, not kovpreflight"
mkdir -p "$work/run/build"
ln -s "$(cd "$demo" && pwd)" "$work/run/build/demo"
status=0
# shellcheck disable=SC2086  # the command's words, as README gives them
(cd "$work/run" && NO_COLOR=1 "$kovpreflight" $arguments >"$work/got") || status=$?
case $status in 0 | 1 | 3) ;; *) fail "the example exited $status" ;; esac
diff -u "$work/expected" "$work/got" || fail "README's example is not what kovpreflight prints now"
echo "README's example is the program's output"
