#!/usr/bin/env bash
# kovcut's plan, shards, merge and results: each campaign run whole, then as
# three shards and a merge, gives the same table, exit status and JSON
# results; the listings of the shards are the plan's cuts, each once; a merge
# of results that are not every shard of one campaign is refused; the JUnit
# file holds what the JSON does; and the replay line of a violation, run
# with bash, gets kovsim to the flash the cut left.
# Usage: shards_test.sh PYTHON KOVCUT KOVSIM
set -euo pipefail
python=$1 kovcut=$2 kovsim=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cd "$work"
mkdir bin
ln -s "$kovsim" bin/kovsim
export PATH=$work/bin:$PATH

# The JSON results without the shard they came from, keys sorted.
unsharded() {
    "$python" -c 'import json, sys
d = json.load(open(sys.argv[1])); del d["manifest"]["shard"]
print(json.dumps(d, sort_keys=True, indent=1))' "$1"
}
# The cut lines of a --list-cuts listing: those below the column heads.
cut_lines() { sed -n '/^ index  *cycle  kind  *phase$/,$p' "$1" | tail -n +2; }

# name|exit status of the whole campaign|kovcut options. The violating
# campaign (the default board without /-B) keeps its replay files in a
# folder whose name the shell must have quoted.
while IFS='|' read -r name want options; do
    # shellcheck disable=SC2086  # the table's words are split on purpose
    set -- $options
    mkdir "$name" && cd "$name"
    replay=(--replay-dir "re play")
    got=0
    "$kovcut" "${replay[@]}" --json whole.json --junit whole.xml "$@" >whole.txt || got=$?
    [ "$got" -eq "$want" ] || fail "$name: kovcut exited $got, not $want"
    "$kovcut" --list-cuts "$@" >plan.txt || fail "$name: --list-cuts"
    size=$(sed -n 's/^plan: \([0-9]*\) cuts, sha256 [0-9a-f]*$/\1/p' plan.txt)
    digest=$(sed -n 's/^plan: [0-9]* cuts, sha256 \([0-9a-f]*\)$/\1/p' plan.txt)
    [ "$(cut_lines plan.txt | wc -l)" -eq "$size" ] || fail "$name: the listing holds not $size cuts"
    # The plan's digest is that of its cut lines, and every line's index is
    # its place in the plan.
    [ "$(cut_lines plan.txt | sha256sum | cut -d' ' -f1)" = "$digest" ] ||
        fail "$name: the plan's digest is not that of its lines"
    [ "$(cut_lines plan.txt | awk '{print $1}')" = "$(seq 0 $((size - 1)))" ] ||
        fail "$name: the listing's indexes are not 0..$((size - 1))"
    for i in 1 2 3; do
        got=0
        "$kovcut" "${replay[@]}" --shard "$i/3" --json "s$i.json" "$@" >"s$i.txt" || got=$?
        echo "$got" >"s$i.status"
        grep -qx "shard $i/3: [0-9]* of the plan's $size cuts" "s$i.txt" ||
            fail "$name: shard $i's table does not say which shard it shows"
        "$kovcut" --shard "$i/3" --list-cuts "$@" >"plan$i.txt"
        cut_lines "plan$i.txt" | awk -v i="$i" '$1 % 3 != i - 1 { exit 1 }' ||
            fail "$name: shard $i/3 lists a cut of another shard"
        cut_lines "plan$i.txt" >>shard-lines.txt
    done
    [ "$(sort -n shard-lines.txt)" = "$(cut_lines plan.txt)" ] ||
        fail "$name: the shards' listings are not the plan's cuts, each once"
    got=0
    "$kovcut" merge s2.json s3.json s1.json --json merged.json --junit merged.xml >merged.txt ||
        got=$?
    [ "$got" -eq "$want" ] || fail "$name: merge exited $got, not $want"
    diff whole.txt merged.txt >/dev/null || fail "$name: the merge's table differs: $(diff whole.txt merged.txt)"
    [ "$(unsharded whole.json)" = "$(unsharded merged.json)" ] ||
        fail "$name: the merge's results differ from the whole run's"
    cmp -s whole.xml merged.xml || fail "$name: the merge's JUnit differs from the whole run's"
    cd ..
done <<'ROWS'
update_minus_b|0|--cuts 6 --jobs 4 --seed 3 -- /-B
update_without_minus_b|1|--cuts 4 --jobs 4 --seed 10
ROWS

cd update_without_minus_b
# A shard with a violation exits 1 by itself; one without, 0.
for i in 1 2 3; do
    want=$("$python" -c 'import json, sys; print(1 if json.load(open(sys.argv[1]))["totals"]["violations"] else 0)' "s$i.json")
    [ "$(cat "s$i.status")" -eq "$want" ] || fail "shard $i exited $(cat "s$i.status"), not $want"
done

# The JUnit file: one test case per cut, a failure per violation holding
# the cut's detail and replay line, as the JSON has them.
"$python" - whole.xml whole.json <<'PY'
import json, sys
import xml.etree.ElementTree as ET
suite = ET.parse(sys.argv[1]).getroot().find("testsuite")
results = json.load(open(sys.argv[2]))
cases = suite.findall("testcase")
cuts = results["cuts"]
problems = []
if len(cases) != len(cuts) or suite.get("tests") != str(len(cuts)):
    problems.append(f"{len(cases)} test cases, {len(cuts)} cuts")
if suite.get("failures") != str(results["totals"]["violations"]):
    problems.append("failures is not the count of violations")
for case, cut in zip(cases, cuts):
    failure = case.find("failure")
    if f"cut {cut['index']} at cycle {cut['cycle']} ({cut['phase']}" not in case.get("name"):
        problems.append(f"test case {case.get('name')!r} does not name cut {cut['index']}")
    if (failure is not None) != cut["violation"]:
        problems.append(f"cut {cut['index']}: a failure is not there for a violation")
    elif failure is not None and failure.text != cut["detail"] + "\nreplay: " + cut["replay"]:
        problems.append(f"cut {cut['index']}: the failure's text is not the detail and replay")
if problems:
    sys.exit("FAIL: JUnit: " + "; ".join(problems))
PY

# The replay of the first violation whose second run failed: the cut, then
# the second run on the flash the cut left, each with a report.
IFS=$'\t' read -r index cycle cut_us end readable again line < <("$python" -c 'import json, sys
c = next(c for c in json.load(open(sys.argv[1]))["cuts"] if c["violation"] and not c["completed_after"])
again = c["detail"].split("second run ended with \"")[1].split("\"")[0]
print(c["index"], c["cycle"], c["cut_us"], c["end"], str(c["firmware_readable"]).lower(), json.dumps(again), c["replay"], sep="\t")' whole.json)
bash -c "$line" >replay.out 2>&1 || fail "the replay line failed: $line: $(cat replay.out)"
value() { "$python" -c 'import json, sys; print(json.dumps(json.load(open(sys.argv[1]))[sys.argv[2]]))' "$1" "$2"; }
report="re play/cut-$index.json"
[ "$(value "$report" end)" = "\"$end\"" ] || fail "replay of cut $index ended $(value "$report" end), the cut $end"
[ "$(value "$report" simulated_us)" = "$cut_us" ] || fail "replay of cut $index: not at $cut_us us"
[ "$(value "$report" board_would_start)" = "$readable" ] || fail "replay of cut $index: board_would_start"
[ "$(value "re play/cut-$index-again.json" end_message)" = "$again" ] ||
    fail "replay of cut $index: the second run ended $(value "re play/cut-$index-again.json" end_message), the campaign's $again"
# The files the replay started from: the image the JSON names, and a flash
# that the cut left in between: neither the one at power-on nor the image,
# its top 16 KiB (the boot block) erased by the update and not yet written.
[ "$(sha256sum <"re play/drive/BIOS.ROM" | cut -d' ' -f1)" = "$("$python" -c 'import json, sys; print(json.load(open(sys.argv[1]))["manifest"]["image_sha256"])' whole.json)" ] ||
    fail "the replay's image is not the one the results name"
cut_flash="re play/cut-$index.rom"
! cmp -s "$cut_flash" "re play/FLASH.ROM" || fail "cut $index at cycle $cycle left the flash as at power-on"
! cmp -s "$cut_flash" "re play/drive/BIOS.ROM" || fail "cut $index left the image whole"
cmp -s <(tail -c 16384 "$cut_flash") <(head -c 16384 /dev/zero | tr '\0' '\377') ||
    fail "cut $index left a boot block that is not erased"
# The listing runs no cut: it writes no replay files.
rm -rf "re play"
"$kovcut" --cuts 4 --seed 10 --replay-dir "re play" --list-cuts >/dev/null
[ ! -e "re play" ] || fail "--list-cuts wrote replay files"

# Merges that are refused, with one line and status 2: results that are not
# every shard of one campaign, once each, as their manifests name them.
"$kovcut" --replay-dir "re play" --cuts 5 --jobs 4 --seed 10 --shard 3/3 --json other-count.json >/dev/null || true
"$kovcut" --replay-dir "re play" --cuts 4 --jobs 4 --seed 10 --shard 2/2 --json halves.json >/dev/null || true
edit() { # IN OUT PYTHON-STATEMENT on d
    "$python" -c "import json, sys
d = json.load(open(sys.argv[1]))
$3
json.dump(d, open(sys.argv[2], 'w'))" "$1" "$2"
}
edit s3.json dropped.json 'd["cuts"].pop()'
edit s3.json moved.json 'd["cuts"][0]["index"] += 1'
edit s3.json recycled.json 'd["cuts"][0]["cycle"] += 1'
edit s3.json doubled.json 'd["cuts"].append(d["cuts"][0])'
edit s3.json other-board.json 'd["manifest"]["board"]["profile_sha256"] = "0" * 64'
echo '{"schema": "kovrom/kovsim-report/1"}' >report.json
echo 'not json' >text.json
while IFS='|' read -r says files; do
    got=0
    # shellcheck disable=SC2086  # the table's words are split on purpose
    "$kovcut" merge $files >out 2>err || got=$?
    [ "$got" -eq 2 ] || fail "merge $files exited $got"
    [ "$(wc -l <err)" -eq 1 ] || fail "merge $files: not one line: $(cat err)"
    grep -q "^kovcut merge: " err && grep -qF "$says" err || fail "merge $files: $(cat err)"
    [ ! -s out ] || fail "merge $files wrote: $(cat out)"
done <<'ROWS'
shard 2/3 is missing|s1.json s3.json
shard 1/3 is missing|s2.json s3.json
shard 3/3 is given twice: 's3.json' and 's3.json'|s1.json s2.json s3.json s3.json
'halves.json' is shard 2/2, 's1.json' one of 3|s1.json s2.json halves.json
'other-count.json' and 's1.json' are not of one campaign: their manifests differ in cuts (5, 4)|s1.json s2.json other-count.json
are not of one campaign: their manifests differ in board.profile_sha256 ("0000|s1.json s2.json other-board.json
cut 17 of the plan is in no shard|s1.json s2.json dropped.json
'moved.json' holds cut 3, which is not one of shard 3/3's|s1.json s2.json moved.json
cut 2 is twice in 'doubled.json'|s1.json s2.json doubled.json
the shards' cuts are not the plan their manifests name|s1.json s2.json recycled.json
'report.json' is no kovcut results|s1.json report.json
'text.json' is no JSON document|text.json
cannot read 'nope.json'|nope.json
ROWS
echo PASS
