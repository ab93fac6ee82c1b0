#!/usr/bin/env bash
# kovpreflight's --junit and --html files, from real preflights of the demo
# images on the default board:
#   junit    a safe, a risky and a will-fail preflight, each file against
#            the --json document of the same run, the images named with the
#            characters markup reads (< > & ' ");
#   browser  the risky one's page in headless Chromium (browser_report_test.py);
#   paths    an --html or --junit file that cannot be written: one line and
#            exit status 2 before anything runs (no --json document either).
# report_cli_test.sh KOVPREFLIGHT PYTHON TESTS_DIR DEMO_DIR CASE
set -uo pipefail
preflight=$1 python=$2 tests=$3 demo=$4 case=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The images under names that would break the page and the XML unescaped.
# The newer demo firmware, and the same with the older one's 16 KiB boot
# block, which /-B then keeps as it is on a board running the older one.
image="$work/new <&> 'x\".rom"
safe_image="$work/safe <&> 'x\".rom"
cp "$demo/DEMO.ROM" "$image"
size=$(stat -c %s "$demo/DEMO.ROM")
{ head -c $((size - 0x4000)) "$demo/DEMO.ROM"; tail -c $((0x4000)) "$demo/BOARD.ROM"; } > "$safe_image"
cp "$demo/BOARD.ROM" "$work/OLD.ROM"

# run NAME EXPECTED_VERDICT EXPECTED_STATUS [kovpreflight words...]
run() {
  local name=$1 verdict=$2 status=$3
  shift 3
  "$preflight" --cuts 4 --jobs 4 --json "$work/$name.json" --junit "$work/$name.xml" \
    --html "$work/$name.html" "$@" > "$work/$name.txt" 2>&1
  local got=$?
  [ "$got" -eq "$status" ] || { fail "$name: exit status $got, expected $status"; cat "$work/$name.txt"; return; }
  local document_verdict
  document_verdict=$("$python" -c 'import json,sys; print(json.load(open(sys.argv[1]))["verdict"])' \
    "$work/$name.json") || { fail "$name: no JSON document"; return; }
  [ "$document_verdict" = "$verdict" ] || fail "$name: verdict $document_verdict, expected $verdict"
}

case $case in
junit)
  run safe safe 0 --flash "$demo/BOARD.ROM" -- "$safe_image" /-B
  run risky risky 1 -- "$image"
  # The board runs the newer firmware; /K refuses the older image.
  run will_fail will-fail 3 --flash "$demo/DEMO.ROM" -- "$work/OLD.ROM" /K
  for name in safe risky will_fail; do
    [ -f "$work/$name.xml" ] || { fail "$name: no JUnit file"; continue; }
    "$python" "$tests/report_junit_check.py" "$work/$name.json" "$work/$name.xml" || fail "$name: JUnit file"
    # The page's verdict element, and the file name as text.
    verdict=$("$python" -c 'import json,sys; print(json.load(open(sys.argv[1]))["verdict"])' "$work/$name.json")
    [ "$(grep -c "id=\"verdict\"[^>]*>$verdict</" "$work/$name.html")" -eq 1 ] ||
      fail "$name: the page's verdict element does not hold '$verdict'"
  done
  for name in safe risky; do
    grep -qF "&lt;&amp;&gt; &#39;x&quot;.rom" "$work/$name.html" || fail "$name: the page does not name the image escaped"
    grep -qF "<&>" "$work/$name.html" "$work/$name.xml" && fail "$name: the image's name stands unescaped"
  done
  ;;
browser)
  run risky risky 1 -- "$image"
  [ "$failures" -eq 0 ] || exit 1
  "$python" "$tests/browser_report_test.py" "$work/risky.html" "$work/risky.json" "$work/browser"
  exit $?
  ;;
paths)
  mkdir "$work/folder"
  for words in "--html $work/missing/p.html" "--junit $work/folder"; do
    rm -f "$work/paths.json"
    # shellcheck disable=SC2086
    "$preflight" --cuts 4 --jobs 4 --json "$work/paths.json" $words -- "$image" > "$work/out.txt" 2> "$work/err.txt"
    status=$?
    option=${words%% *}
    [ "$status" -eq 2 ] || fail "$option: exit status $status, expected 2"
    [ "$(wc -l < "$work/err.txt")" -eq 1 ] && grep -q "^kovpreflight: $option '" "$work/err.txt" ||
      { fail "$option: not one line naming the option"; cat "$work/err.txt"; }
    [ -s "$work/out.txt" ] && fail "$option: the preflight ran: $(head -1 "$work/out.txt")"
    [ -e "$work/paths.json" ] && fail "$option: a JSON document was written"
  done
  [ -e "$work/missing" ] && fail "a folder was made for --html"
  ;;
*)
  echo "unknown case $case"; exit 2 ;;
esac
[ "$failures" -eq 0 ] || exit 1
echo "report $case: passed"
