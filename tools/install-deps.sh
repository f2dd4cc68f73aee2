#!/usr/bin/env bash
# Installs, with apt-get, the Debian packages that building and testing
# quillotrax need and that this machine lacks. Does nothing when all are there.
# python3 and unicode-data serve the test that regenerates the committed
# tables (tests/generated_tables) and compares them with src/*.inc.
set -euo pipefail
"$(dirname "$0")/apt-install-missing.sh" \
  g++ cmake make libsqlite3-dev libgtest-dev libicu-dev python3 unicode-data
