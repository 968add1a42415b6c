# Sourced by the batch-mode scripts: a work folder removed at exit with the
# processes left in bg killed first, and the counts of checks.
#   check 'COMMAND' 'what failed'   (COMMAND is eval'ed)
work=$(mktemp -d)
bg=()
cleanup() {
  for pid in "${bg[@]}"; do kill -9 "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
passed=0 failed=0
ok() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); echo "FAIL: $*"; }
check() { if eval "$1"; then ok; else fail "$2"; fi; }
