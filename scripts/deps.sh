#!/usr/bin/env bash
# Makes sure the Debian packages the build needs are present: installs the
# missing ones when run as root, otherwise prints the apt-get line and stops.
set -euo pipefail

packages=(g++ cmake make pkg-config binutils libgtest-dev libbenchmark-dev libtomlplusplus-dev libcli11-dev
          nlohmann-json3-dev libunicorn-dev clang-format dosbox clang-14 libclang-rt-14-dev
          python3-jsonschema chromium fonts-dejavu-core)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
else
  echo "Missing packages. Install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
