#!/usr/bin/env bash
# scripts/check-layers.sh: the source tree passes, a small tree whose
# includes go down the stack in every allowed way passes, and each include
# of the table, added to that tree alone, fails naming its file, line,
# include and rule.
# Usage: check_layers_test.sh CHECK_LAYERS SOURCE_ROOT
set -euo pipefail
check=$1
source_root=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$check" "$source_root" >"$work/out" 2>&1 || fail "the source tree: $(cat "$work/out")"

# FILE|its includes, separated by ';'
clean=(
  "kovrom/machine.h|#include <stdint.h>"
  "kovrom/run/state.h|#include \"kovrom/machine.h\""
  "kovrom/run/state.cpp|#include \"kovrom/run/state.h\";#include \"state.h\";#include <string.h>"
  "kovrom/platform/delay.h|#include \"kovrom/run/state.h\""
  "kovrom/flash/id.h|#include \"kovrom/platform/delay.h\";#include \"kovrom/machine.h\""
  "kovrom/service/call.h|#include \"kovrom/run/state.h\""
  "kovrom/checks/mac.h|#include \"kovrom/service/call.h\""
  "kovrom/paths/update.cpp|#include \"kovrom/checks/mac.h\";#include \"../flash/id.h\""
  "kovrom/driver/program.h|#include \"kovrom/paths/update.h\";#include \"kovrom/run/state.h\""
  "sim/core/clock.h|#include <cstdint>"
  "sim/core/trace.h|#include \"sim/core/clock.h\";#  include \"clock.h\""
  "sim/devices/flash/part.h|#include \"sim/core/clock.h\""
  "sim/devices/window.h|#include \"sim/devices/flash/part.h\";#include \"flash/part.h\""
  "sim/dos/console.cpp|#include \"sim/core/trace.h\""
  "sim/pc.h|#include \"sim/devices/window.h\";#include <toml++/toml.h>"
  "sim/pc.cpp|#include \"sim/pc.h\";#include \"sim/dos/console.h\""
  "simcom/cpu.cpp|#include \"sim/pc.h\";#include \"sim/core/clock.h\""
)
mkdir "$work/clean"
for row in "${clean[@]}"; do
  file=$work/clean/src/${row%%|*}
  mkdir -p "$(dirname "$file")"
  IFS=';' read -ra lines <<<"${row#*|}"
  printf '%s\n' "${lines[@]}" >"$file"
done
"$check" "$work/clean" >"$work/out" 2>&1 || fail "the clean tree: $(cat "$work/out")"
grep -q '^layers: ' "$work/out" || fail "the clean tree: no summary line: $(cat "$work/out")"

# FILE|the include added to it|what the failure says
cases=(
  "kovrom/run/state.h|#include \"kovrom/platform/delay.h\"|platform/ is above run/ in the core's stack"
  "kovrom/flash/id.h|#include \"kovrom/chipset/enable.h\"|flash/ and chipset/ are one level of the core"
  "kovrom/paths/update.cpp|#include \"../driver/program.h\"|driver/ is above paths/ in the core's stack"
  "kovrom/checks/mac.h|#include <kovrom/paths/update.h>|paths/ is above checks/ in the core's stack"
  "kovrom/machine.h|#include \"kovrom/run/state.h\"|machine.h is the bottom of the core"
  "kovrom/extra/new.h|#include \"kovrom/run/state.h\"|kovrom/extra/ has no place in the core's stack"
  "kovrom/run/state.h|#include \"kovrom/stray.h\"|only machine.h lies at the top of kovrom/"
  "kovrom/service/call.h|#include \"sim/pc.h\"|the core reaches the world only through machine.h, never sim/"
  "sim/devices/flash/part.h|#include \"sim/devices/window.h\"|sim/devices/ is a parent of sim/devices/flash/"
  "sim/devices/flash/part.h|#include \"../window.h\"|sim/devices/ is a parent of sim/devices/flash/"
  "sim/dos/console.cpp|#include \"sim/pc.h\"|sim/ is a parent of sim/dos/"
  "sim/core/trace.h|#include \"sim/devices/window.h\"|sim/core/ is the ground of the simulator"
  "sim/pc.h|#include \"simlink/binding.h\"|simlink/ is built on the simulator"
  "sim/pc.cpp|#include \"kovrom/run/state.h\"|the simulator never includes the utility (kovrom/)"
  "sim/devices/window.h|#include <kovrom/machine.h>|the simulator never includes the utility (kovrom/)"
  "simcom/cpu.cpp|#include \"kovrom/machine.h\"|the simulator never includes the utility (kovrom/)"
  "simcom/cpu.cpp|#include \"dos/machine_dos.h\"|the simulator never includes the utility (dos/)"
)
for row in "${cases[@]}"; do
  IFS='|' read -r file include why <<<"$row"
  rm -rf "$work/bad"
  cp -r "$work/clean" "$work/bad"
  path=$work/bad/src/$file
  mkdir -p "$(dirname "$path")"
  touch "$path"
  line=$(($(wc -l <"$path") + 1))
  echo "$include" >>"$path"
  name=${include#*include }
  name=${name:1:${#name}-2}
  status=0
  "$check" "$work/bad" >"$work/out" 2>"$work/err" || status=$?
  [ "$status" -eq 1 ] || fail "$file + $include: exit $status, expected 1: $(cat "$work/out")"
  [ "$(wc -l <"$work/out")" -eq 1 ] || fail "$file + $include: not one fault: $(cat "$work/out")"
  case $(cat "$work/out") in
    "src/$file:$line: includes $name: $why"*) ;;
    *) fail "$file + $include: expected 'src/$file:$line: includes $name: $why', got: $(cat "$work/out")" ;;
  esac
done
echo PASS
