#!/bin/sh
# Regenerates one committed table into the build tree and compares the two
# byte for byte.
#
#   compare_table.sh COMMITTED GENERATED INPUT GENERATOR...
#
# GENERATOR... is the generator's command; --output GENERATED is added to it.
# INPUT is the file the generator reads, or - when it reads none. Exits 77,
# the test's SKIP_RETURN_CODE, when INPUT or the generator's interpreter is
# missing on this machine.
set -eu
committed=$1
generated=$2
input=$3
shift 3

if ! command -v "$1" >/dev/null 2>&1; then
  echo "skipped: $1 is missing (Debian package python3)"
  exit 77
fi
if [ "$input" != - ] && [ ! -r "$input" ]; then
  echo "skipped: $input is missing (Debian package unicode-data)"
  exit 77
fi

rm -f "$generated"
"$@" --output "$generated"
if ! cmp -s "$committed" "$generated"; then
  echo "$committed is not what its generator writes now ($generated):"
  diff -u "$committed" "$generated" | head -n 60
  exit 1
fi
echo "$committed is what its generator writes"
