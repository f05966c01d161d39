#!/usr/bin/env bash
# Builds the source twice, from two copies in folders of different names and
# depths, and checks that the deliverables come out as the same bytes: the
# library and the programs, and on Windows the import library and the .zip.
#   check-reproducible.sh SOURCE WORK CPACK TOOLCHAIN FILE...
# TOOLCHAIN is the toolchain file's path inside the source, empty for a native
# build; each copy uses its own. The FILEs, relative to a copy, are compared;
# one under package/ is made by CPack.
set -euo pipefail
source=$1 work=$2 cpack=$3 toolchain=$4
shift 4
files=("$@")
. "$(dirname "$0")/../support/shell.sh"

rm -rf "$work"
mkdir -p "$work"
copies=("$work/a/src" "$work/another-folder/deeper/src")
for copy in "${copies[@]}"; do
  mkdir -p "$copy"
  if git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    copy_tree "$source" "$copy"
  else
    # Without git, everything but the build trees: ./build and the one this
    # check works in, wherever it is (a package build makes its own).
    excludes=(--exclude=./build)
    rel=${work#"$source"/}
    [ "$rel" != "$work" ] && excludes+=(--exclude="./${rel%%/*}")
    tar -C "$source" "${excludes[@]}" -cf - . | tar -C "$copy" -xf -
  fi
  args=(-S "$copy" -B "$copy/build" -DCMAKE_BUILD_TYPE=Release -DFICTDEV_BUILD_TESTS=OFF)
  [ -n "$toolchain" ] && args+=(-DCMAKE_TOOLCHAIN_FILE="$copy/$toolchain")
  log=$copy/../build.log
  { cmake "${args[@]}" && cmake --build "$copy/build" -j2; } >"$log" 2>&1 || { cat "$log"; exit 1; }
  if printf '%s\n' "${files[@]}" | grep -q '^package/'; then
    "$cpack" --config "$copy/build/CPackConfig.cmake" -B "$copy/package" >>"$log" 2>&1 || { cat "$log"; exit 1; }
  fi
done

a=${copies[0]} b=${copies[1]}
status=0
for f in "${files[@]}"; do
  if [ ! -f "$a/$f" ] || [ ! -f "$b/$f" ]; then
    echo "missing: $f"
    status=1
  elif cmp -s "$a/$f" "$b/$f"; then
    echo "same bytes: $f"
  else
    echo "differs: $f ($(cmp -l "$a/$f" "$b/$f" 2>&1 | wc -l) bytes)"
    status=1
  fi
done
exit $status
