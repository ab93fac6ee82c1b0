#!/usr/bin/env bash
# Fails when an include runs up the stack of folders, naming file, line and
# include.
#
#   scripts/check-layers.sh [ROOT]     (ROOT: the source tree, by default this one)
#
# Every #include of src/kovrom, src/sim and src/simcom that names a file of
# the project (resolved as the compiler does: beside the including file
# first, then from src/) must keep to these rules:
#
#   core     a folder of src/kovrom includes its own folder, machine.h, and
#            the folders of lower levels of core_stack below, and nothing else
#            of the project; machine.h includes nothing of the core. A folder
#            missing from the stack fails, so that a new one is given its place.
#   sim      a folder of src/sim includes none of its parent folders
#            (devices/flash nothing of devices/ or of sim/), core/ includes
#            only core/, and src/sim nothing of what is built on it
#            (simlink/, simcom/, tools/).
#   utility  nothing in src/sim or src/simcom includes the utility
#            (src/kovrom, or src/dos, the utility's DOS machine).
set -euo pipefail
root=${1:-"$(dirname "$0")/.."}
[[ $# -le 1 ]] || { echo "usage: $0 [ROOT]" >&2; exit 2; }
[[ -d $root/src ]] || { echo "$root: no src/ folder" >&2; exit 2; }
cd "$root/src"

# The core's levels, bottom first; the folders of one level include neither
# the other.
core_stack=("run" "platform" "chipset flash service" "checks" "paths" "driver")
project_tops=" kovrom dos sim simlink simcom tools "
sim_clients=" simlink simcom tools "

declare -A core_level
for level in "${!core_stack[@]}"; do
  for folder in ${core_stack[$level]}; do core_level[$folder]=$level; done
done

# Sets `normal` to PATH with "." and ".." parts folded away (".." above the
# start is kept).
normalise() { # PATH
  local -a parts out=()
  local part
  IFS=/ read -ra parts <<<"$1"
  for part in "${parts[@]}"; do
    case $part in
      "" | .) ;;
      ..) if [[ ${#out[@]} -gt 0 && ${out[-1]} != .. ]]; then unset 'out[-1]'; else out+=(..); fi ;;
      *) out+=("$part") ;;
    esac
  done
  local IFS=/
  normal="${out[*]}"
}

# Sets `target` to the included file relative to src/, or to "" for a file
# outside the project.
resolve() { # INCLUDING_DIR QUOTE NAME
  target=""
  if [[ $2 == '"' ]]; then
    normalise "$1/$3"
    if [[ $normal != ..* && -f $normal ]]; then target=$normal; return; fi
  fi
  normalise "$3"
  [[ $project_tops == *" ${normal%%/*} "* ]] && target=$normal
  return 0
}

# Sets `why` for an include of the core against its stack, "" when it fits.
core_fault() { # FILE_DIR TARGET
  local dir=$1 target=$2 why_folder
  why=""
  local top=${target%%/*}
  if [[ $top != kovrom ]]; then
    why="the core reaches the world only through machine.h, never $top/"
    return
  fi
  [[ $target == kovrom/machine.h ]] && return
  if [[ $dir == kovrom ]]; then
    why="machine.h is the bottom of the core and includes nothing of it"
    return
  fi
  local folder=${dir#kovrom/}
  folder=${folder%%/*}
  local rest=${target#kovrom/}
  if [[ $rest != */* ]]; then
    why="only machine.h lies at the top of kovrom/"
    return
  fi
  local other=${rest%%/*}
  for why_folder in "$folder" "$other"; do
    if [[ -z ${core_level[$why_folder]+set} ]]; then
      why="kovrom/$why_folder/ has no place in the core's stack (core_stack in scripts/check-layers.sh)"
      return
    fi
  done
  [[ $other == "$folder" ]] && return
  if ((core_level[$other] == core_level[$folder])); then
    why="$folder/ and $other/ are one level of the core and include neither the other"
  elif ((core_level[$other] > core_level[$folder])); then
    why="$other/ is above $folder/ in the core's stack"
  fi
  return 0
}

# Sets `why` for an include of the simulator against its folders.
sim_fault() { # FILE_DIR TARGET
  local dir=$1 target=$2
  why=""
  local top=${target%%/*}
  if [[ $sim_clients == *" $top "* ]]; then
    why="$top/ is built on the simulator, which never includes it"
    return
  fi
  [[ $top == sim ]] || return 0
  local target_dir=${target%/*}
  if [[ $target_dir != "$dir" && $dir/ == "$target_dir"/* ]]; then
    why="$target_dir/ is a parent of $dir/: a folder includes none of its parents"
  elif [[ $dir/ == sim/core/* && $target_dir/ != sim/core/* ]]; then
    why="sim/core/ is the ground of the simulator and includes only sim/core/"
  fi
  return 0
}

faults=0
include_line='^[[:space:]]*#[[:space:]]*include[[:space:]]*([<"])([^>"]+)[>"]'
while IFS= read -r -d '' file; do
  dir=${file%/*}
  kind=${file%%/*}
  number=0
  while IFS= read -r line || [[ -n $line ]]; do
    number=$((number + 1))
    [[ $line =~ $include_line ]] || continue
    name=${BASH_REMATCH[2]}
    resolve "$dir" "${BASH_REMATCH[1]}" "$name"
    [[ -n $target ]] || continue
    why=""
    if [[ $kind == kovrom ]]; then
      core_fault "$dir" "$target"
    elif [[ ${target%%/*} == kovrom || ${target%%/*} == dos ]]; then
      why="the simulator never includes the utility (${target%%/*}/)"
    elif [[ $kind == sim ]]; then
      sim_fault "$dir" "$target"
    fi
    if [[ -n $why ]]; then
      echo "src/$file:$number: includes $name: $why"
      faults=$((faults + 1))
    fi
  done <"$file"
done < <(find kovrom sim simcom -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' \
  -o -name '*.cc' -o -name '*.inc' -o -name '*.in' \) -print0 2>/dev/null | sort -z)

if ((faults > 0)); then
  echo "layers: $faults include(s) against the stack" >&2
  exit 1
fi
echo "layers: src/kovrom, src/sim and src/simcom include down the stack only"
