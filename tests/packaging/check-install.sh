#!/usr/bin/env bash
# Installs the build into a fresh prefix, checks the tree a host developer
# gets, and builds and runs a host against it with each build tool. A build
# for another processor names its objdump, toolchain file, compilers and the
# emulator that runs its programs.
#   check-install.sh BUILD_DIR SOURCE_DIR WORK_DIR VERSION HAS_FICTCALL [OBJDUMP [TOOLCHAIN CC CXX EMULATOR...]]
set -euo pipefail
build=$1 source=$2 work=$3 version=$4 has_fictcall=$5 objdump=${6:-objdump}
consumer_toolchain=${7:-} consumer_cc=${8:-} consumer_cxx=${9:-}
consumer_emulator=("${@:10}")
. "$source/tests/packaging/consumer.sh"

rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log"

lib=$prefix/$(install_dir "$build" LIBDIR)
expect_same "soname" "  SONAME               libfictdev.so.1" "$("$objdump" -p "$lib/libfictdev.so.1" | grep SONAME)"
expect_same "libfictdev.so.1" "libfictdev.so.$version" "$(readlink "$lib/libfictdev.so.1")"
expect_same "libfictdev.so" "libfictdev.so.1" "$(readlink "$lib/libfictdev.so")"
cmp "$source/include/fictdev.h" "$prefix/$(install_dir "$build" INCLUDEDIR)/fictdev.h"
expect_same "pkg-config prefix" "$prefix" \
  "$(PKG_CONFIG_LIBDIR=$lib/pkgconfig pkg-config --variable=prefix fictdev)"
expect_same "pkg-config version" "$version" \
  "$(PKG_CONFIG_LIBDIR=$lib/pkgconfig pkg-config --modversion fictdev)"

# man finds the page through the prefix's manual directory.
if command -v man >/dev/null; then
  man=$prefix/$(install_dir "$build" MANDIR)
  for program in fictcall fictcheck fictrace; do
    expect_same "man -w $program" "$man/man1/$program.1.gz" "$(MANPATH=$man man -w $program)"
  done
fi

if [ "$has_fictcall" = 1 ]; then
  expect_same "installed fictcall" $'500\r' \
    "$("${consumer_emulator[@]}" "$prefix/$(install_dir "$build" BINDIR)/fictcall" "$lib/libfictdev.so.1" stdsa 100 0)"
  "${consumer_emulator[@]}" "$prefix/$(install_dir "$build" BINDIR)/fictcheck" "$lib/libfictdev.so.1" >/dev/null ||
    { echo "installed fictcheck does not find the installed library conforming"; exit 1; }
  # The installed launcher finds the proxy in its own folder and traces the installed fictcall.
  if [ ${#consumer_emulator[@]} -eq 0 ]; then
    bin=$prefix/$(install_dir "$build" BINDIR)
    expect_same "installed fictrace" $'500\r' \
      "$("$bin/fictrace" -o "$work/trace.log" --library "$lib/libfictdev.so.1" -- "$bin/fictcall" "$lib/libfictdev.so.1" stdsa 100 0)"
    grep -q '^#1 .* stdsa(100, 0) = 500 <' "$work/trace.log" || { echo "installed fictrace wrote no record"; exit 1; }
  fi
fi

build_and_run_consumer "$source" "$work" "$prefix"
