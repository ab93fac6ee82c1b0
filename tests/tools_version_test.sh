#!/usr/bin/env bash
# --version of each tool: the project's version and the utility's banner line,
# on stdout, exit 0.
# Usage: tools_version_test.sh PROJECT_VERSION TOOL...
set -euo pipefail
version=$1; shift
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in "$@"; do
    name=$(basename "$tool")
    out=$("$tool" --version) || fail "$name --version exited $?"
    [ "$out" = "$name $version
utility: KOV FLASH Programming Utility For DOS     Ver.7.00.13" ] || fail "$name --version: $out"
done
echo PASS
