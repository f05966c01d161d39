#!/usr/bin/env bash
# Makes the Debian package, checks its control fields and file list, unpacks
# it into a staging root and builds and runs a host against that root.
#   check-deb.sh BUILD_DIR SOURCE_DIR WORK_DIR VERSION HAS_FICTCALL
set -euo pipefail
build=$1 source=$2 work=$3 version=$4 has_fictcall=$5
. "$source/tests/packaging/consumer.sh"
for tool in dpkg-deb dpkg pkg-config; do
  command -v $tool >/dev/null || { echo "no $tool: skipped"; exit 77; }
done

rm -rf "$work"
mkdir -p "$work"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" ||
  { cat "$work/cpack.log"; exit 1; }
arch=$(dpkg --print-architecture)
deb=$work/fictdev_${version}_$arch.deb
[ -f "$deb" ] || { echo "no $deb"; ls "$work"; exit 1; }

expect_same "control fields" "fictdev
$version
$arch" "$(dpkg-deb -f "$deb" Package Version Architecture | sed 's/^[^:]*: //')"
dpkg-deb -f "$deb" Maintainer Description | grep -q '^Maintainer: .' || { echo "no maintainer"; exit 1; }
dpkg-deb -f "$deb" Depends | grep -q 'libc6' || { echo "no dependency on libc6"; exit 1; }

# Files and links, without directories: exactly the installed tree under /usr.
lib=usr/$(install_dir "$build" LIBDIR)
include=usr/$(install_dir "$build" INCLUDEDIR)
man=usr/$(install_dir "$build" MANDIR)
bin=usr/$(install_dir "$build" BINDIR)
config=$(grep -h '^CMAKE_BUILD_TYPE:' "$build/CMakeCache.txt" | cut -d= -f2 | tr '[:upper:]' '[:lower:]')
expected="./$include/fictdev.h
./$lib/cmake/fictdev/fictdevConfig.cmake
./$lib/cmake/fictdev/fictdevConfigVersion.cmake
./$lib/cmake/fictdev/fictdevTargets-$config.cmake
./$lib/cmake/fictdev/fictdevTargets.cmake
./$lib/libfictdev.so -> libfictdev.so.1
./$lib/libfictdev.so.1 -> libfictdev.so.$version
./$lib/libfictdev.so.$version
./$lib/pkgconfig/fictdev.pc
./$man/man1/fictcall.1.gz"
[ "$has_fictcall" = 1 ] && expected="./$bin/fictcall
$expected"
expect_same "package contents" "$expected" \
  "$(dpkg-deb -c "$deb" | grep -v '^d' | awk '{ $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }' | sort)"

root=$work/root
dpkg-deb -x "$deb" "$root"
expect_same "soname" "  SONAME               libfictdev.so.1" "$(objdump -p "$root/$lib/libfictdev.so.1" | grep SONAME)"
grep -qx 'prefix=/usr' "$root/$lib/pkgconfig/fictdev.pc" || { echo "pc prefix is not /usr"; exit 1; }
gzip -t "$root/$man/man1/fictcall.1.gz"
if command -v man >/dev/null; then
  MANWIDTH=80 MANPATH=$root/$man man fictcall 2>&1 | grep -q 'fictcall - call one export' ||
    { echo "man fictcall does not show the page"; exit 1; }
fi
if [ "$has_fictcall" = 1 ]; then
  expect_same "packaged fictcall" $'500\r' "$("$root/$bin/fictcall" "$root/$lib/libfictdev.so.1" stdsa 100 0)"
fi

build_and_run_consumer "$source" "$work" /usr "$root"
