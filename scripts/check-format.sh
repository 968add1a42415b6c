#!/usr/bin/env bash
# Checks that the C++ sources under src, tools, tests and bench are formatted
# as .clang-format says; lists the files that are not and fails.
#   scripts/check-format.sh [--fix] [--all] [FILE...]
#   --fix  rewrite the files in place instead of listing them
#   --all  include the files of scripts/format-pending.txt, which date from
#          before the check and await one reformatting; with --fix the list
#          is emptied afterwards
# Without FILEs it takes every file git tracks there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
fix=0 all=0 files=()
for arg in "$@"; do
  case $arg in
    --fix) fix=1 ;;
    --all) all=1 ;;
    -*) echo "unknown option $arg" >&2; exit 2 ;;
    *) files+=("$arg") ;;
  esac
done
pending=scripts/format-pending.txt
if [ ${#files[@]} -eq 0 ]; then
  mapfile -t files < <(git ls-files -- src tools tests bench | grep -E '\.(cpp|h)$')
  if [ $all -eq 0 ] && [ -f "$pending" ]; then
    mapfile -t files < <(printf '%s\n' "${files[@]}" | grep -vxF -f <(grep -v '^#' "$pending" | sed '/^$/d') || true)
  fi
fi
[ ${#files[@]} -eq 0 ] && exit 0
if [ $fix -eq 1 ]; then
  clang-format -i -- "${files[@]}"
  if [ $all -eq 1 ] && [ -f "$pending" ]; then grep '^#' "$pending" > "$pending.new" || true; mv "$pending.new" "$pending"; fi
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
