# Sourced by the packaging checks: what they share.

fail() {
  printf '%s\n' "$*"
  exit 1
}
expect_same() {
  [ "$2" = "$3" ] || fail "$1: expected [$2], got [$3]"
}

# copy_tree SOURCE DIR: the tree as git sees it, uncommitted changes
# included, ignored files (build trees) not.
copy_tree() {
  mkdir -p "$2"
  (cd "$1" && git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
    tar -cf - --null -T -) | tar -xf - -C "$2"
}
