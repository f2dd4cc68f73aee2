#!/usr/bin/env bash
# Formats every tracked C++ source and header in place with clang-format 14
# and the repository's .clang-format: the fixing mode of tools/check-format.sh.
#
#   tools/format.sh
set -euo pipefail
exec "$(dirname "$0")/check-format.sh" --fix
