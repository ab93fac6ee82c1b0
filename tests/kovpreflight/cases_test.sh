#!/usr/bin/env bash
# The table of preflight cases on one build, then every document it wrote
# against schemas/kovpreflight.schema.json with Debian's python3-jsonschema:
# each one valid; on the host build, where every row runs, also every key of
# the schema in some document and every verdict and exit status shown.
# Usage: cases_test.sh PYTHON SOURCE_DIR KOVPREFLIGHT KOVIMG KOVSIM DEMO_DIR [KOVROM.COM]
set -euo pipefail
python=$1 source_dir=$2 kovpreflight=$3 kovimg=$4 kovsim=$5 demo=$6 com=${7:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$python" -c 'import jsonschema' 2>/dev/null || {
    echo "FAIL: $python has no jsonschema module: install python3-jsonschema" >&2
    exit 1
}
"$python" "$source_dir/tests/kovpreflight/preflight_cases.py" "$kovpreflight" "$kovimg" "$kovsim" "$demo" \
    "$work" ${com:+--com "$com"}
if [ -n "$com" ]; then
    # The shipped program's rows (those without a campaign) are too few to
    # show every key: each document against the schema alone.
    "$python" - "$source_dir/schemas/kovpreflight.schema.json" "$work"/*.json <<'PY'
import json, sys
import jsonschema
schema = json.load(open(sys.argv[1]))
for name in sys.argv[2:]:
    document = json.load(open(name))
    jsonschema.Draft202012Validator(schema).validate(document)
    if document["build"] != "com":
        sys.exit(f"FAIL: {name}: build {document['build']}, not com")
print(f"{len(sys.argv) - 2} documents of KOVROM.COM runs: valid")
PY
    exit 0
fi
outputs=()
for document in "$work"/*.json; do outputs+=("kovpreflight:$document"); done
"$python" "$source_dir/tests/schemas/validate_outputs.py" "$source_dir/schemas" --only kovpreflight \
    --cover kovpreflight:verdict --cover kovpreflight:exit_status \
    "${outputs[@]}"
