#!/usr/bin/env bash
# Installs, with apt-get, the Debian packages that building and testing
# quillotrax need and that this machine lacks. Does nothing when all are there.
set -euo pipefail
packages=(g++ cmake make libsqlite3-dev libgtest-dev libicu-dev)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" ||
    missing+=("$package")
done
if ((${#missing[@]} > 0)); then
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi
