#!/usr/bin/env bash
# Checks that every tracked C++ source and header (git ls-files '*.cpp' '*.h';
# the generated *.inc tables are not among them) is formatted as the
# repository's .clang-format says, with Debian's clang-format 14. Lists the
# files that are not and exits 1 if there are any.
#
#   tools/check-format.sh          check only; changes nothing
#   tools/check-format.sh --fix    format those files in place (tools/format.sh)
#
# Installs clang-format-14 with apt-get when the machine lacks it. Another
# clang-format can be named with CLANG_FORMAT=...; other versions format some
# constructs differently, so the check is meant for version 14.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

fix=false
case "${1:-}" in
  "") ;;
  --fix) fix=true ;;
  *) echo "usage: $0 [--fix]" >&2; exit 2 ;;
esac

if [[ -z "${CLANG_FORMAT:-}" ]]; then
  "$root/tools/apt-install-missing.sh" clang-format-14
  CLANG_FORMAT=clang-format-14
fi
version=$("$CLANG_FORMAT" --version)
[[ "$version" == *"version 14."* ]] ||
  echo "warning: the check is meant for clang-format 14; $CLANG_FORMAT is: $version" >&2

# Tracked files that the working tree no longer has are left out.
files=()
while IFS= read -r -d '' file; do
  [[ -f "$file" ]] && files+=("$file")
done < <(git ls-files -z -- '*.cpp' '*.h')
if ((${#files[@]} == 0)); then
  echo "no tracked C++ files found in $root" >&2
  exit 2
fi

if $fix; then
  "$CLANG_FORMAT" --style=file -i -- "${files[@]}"
  echo "formatted ${#files[@]} files with $CLANG_FORMAT"
  exit 0
fi

unformatted=()
for file in "${files[@]}"; do
  "$CLANG_FORMAT" --style=file --dry-run --Werror -- "$file" >/dev/null 2>&1 ||
    unformatted+=("$file")
done
if ((${#unformatted[@]} > 0)); then
  echo "${#unformatted[@]} of ${#files[@]} C++ files are not formatted as .clang-format says:"
  printf '  %s\n' "${unformatted[@]}"
  echo "tools/format.sh formats them in place; $CLANG_FORMAT --style=file --dry-run FILE shows what changes."
  exit 1
fi
echo "all ${#files[@]} C++ files are formatted as .clang-format says"
