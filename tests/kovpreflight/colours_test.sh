#!/usr/bin/env bash
# kovpreflight colours its text on a terminal as kovsim's screen does: on a
# terminal (a pseudo-terminal made by script(1)) whose TERM names one, with
# NO_COLOR unset or empty; not with NO_COLOR set, TERM dumb, or into a pipe.
# Usage: colours_test.sh KOVPREFLIGHT DEMO_DIR
set -euo pipefail
kovpreflight=$1 demo=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v script >/dev/null || fail "script(1) of util-linux is needed"
run="$kovpreflight --cuts 0 --jobs 2 --flash $demo/BOARD.ROM -- $demo/DEMO.ROM /-B"
escape=$'\e['
on_terminal() { script -qec "$run" /dev/null; }
[[ $(TERM=xterm NO_COLOR= on_terminal) == *"$escape"* ]] || fail "no colour on a terminal"
[[ $(TERM=xterm NO_COLOR=1 on_terminal) != *"$escape"* ]] || fail "colour with NO_COLOR set"
[[ $(TERM=dumb on_terminal) != *"$escape"* ]] || fail "colour on TERM=dumb"
out=$(TERM=xterm $run || true)
[[ $out != *"$escape"* ]] || fail "colour into a pipe"
[[ $out == RISKY:* ]] || fail "the text does not start with the verdict: ${out%%$'\n'*}"
echo "colours as on a terminal"
