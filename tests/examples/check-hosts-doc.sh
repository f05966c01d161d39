#!/usr/bin/env bash
# docs/hosts.md shows each file of examples/ whole, in the fenced block after
# the line <!-- examples/PATH -->, and that block is the file as it is.
#   check-hosts-doc.sh SOURCE_DIR
set -euo pipefail
cd "$1"
status=0
while IFS= read -r file; do
  shown=$(awk -v marker="<!-- $file -->" '
    $0 == marker { state = 1; next }
    state == 1 && /^```/ { state = 2; next }
    state == 2 && /^```$/ { exit }
    state == 2 { print }' docs/hosts.md)
  if [ -z "$shown" ]; then
    echo "docs/hosts.md does not show $file"
    status=1
  elif ! diff -u --label "$file" --label "docs/hosts.md" "$file" <(printf '%s\n' "$shown"); then
    status=1
  fi
done < <(find examples -name node_modules -prune -o -type f ! -name package-lock.json -print | LC_ALL=C sort)
exit $status
