#!/usr/bin/env bash
# Checks that the C++ sources under src, tools, tests and bench are formatted
# as .clang-format says; lists the files that are not and fails.
#   scripts/check-format.sh [--fix] [FILE...]
#   --fix  rewrite the files in place instead of listing them
# Without FILEs it takes every file there that git tracks or would add.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
fix=0 files=()
for arg in "$@"; do
  case $arg in
    --fix) fix=1 ;;
    -*) echo "unknown option $arg" >&2; exit 2 ;;
    *) files+=("$arg") ;;
  esac
done
if [ ${#files[@]} -eq 0 ]; then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard -- src tools tests bench | grep -E '\.(cpp|h)$')
fi
[ ${#files[@]} -eq 0 ] && exit 0
if [ $fix -eq 1 ]; then
  clang-format -i -- "${files[@]}"
  exit 0
fi
bad=()
for f in "${files[@]}"; do
  clang-format --dry-run -Werror -- "$f" >/dev/null 2>&1 || bad+=("$f")
done
if [ ${#bad[@]} -gt 0 ]; then
  printf 'not formatted: %s\n' "${bad[@]}" >&2
  echo "run scripts/check-format.sh --fix ${bad[*]}" >&2
  exit 1
fi
echo "format: ${#files[@]} files checked"
