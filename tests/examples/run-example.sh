#!/usr/bin/env bash
# Runs a host of examples/ and compares what it prints with the expected bytes.
#   run-example.sh EXPECTED PROGRAM [ARGUMENTS...]
# Skips (exit 77) when PROGRAM is not installed, or when a path named by
# EXAMPLE_NEEDS is missing.
set -euo pipefail
expected=$1
shift
case "${1:-}" in
  "" | *-NOTFOUND) echo "${1:-the interpreter}: not installed, skipped"; exit 77 ;;
esac
if [ -n "${EXAMPLE_NEEDS:-}" ] && [ ! -e "$EXAMPLE_NEEDS" ]; then
  echo "$EXAMPLE_NEEDS is missing (scripts/test installs it), skipped"
  exit 77
fi
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$@" >"$out"
diff -u --label expected --label printed "$expected" "$out"
