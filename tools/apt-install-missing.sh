#!/usr/bin/env bash
# Installs, with apt-get, those of the Debian packages named on the command
# line that this machine lacks; does nothing when all are there, so it can run
# any number of times. Runs apt-get through sudo unless run as root, and keeps
# apt-get from asking questions either way.
#
#   tools/apt-install-missing.sh PACKAGE...
set -euo pipefail
missing=()
for package in "$@"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" ||
    missing+=("$package")
done
if ((${#missing[@]} > 0)); then
  echo "== installing ${missing[*]}" >&2
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  # sudo resets the environment, so DEBIAN_FRONTEND goes through env.
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq "${missing[@]}"
fi
