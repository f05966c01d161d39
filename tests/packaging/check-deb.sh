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
expected="./usr/include/fictdev.h
./usr/lib/cmake/fictdev/fictdevConfig.cmake
./usr/lib/cmake/fictdev/fictdevConfigVersion.cmake
./usr/lib/cmake/fictdev/fictdevTargets-$(tr '[:upper:]' '[:lower:]' <<<"$(grep -h '^CMAKE_BUILD_TYPE:' "$build/CMakeCache.txt" | cut -d= -f2)").cmake
./usr/lib/cmake/fictdev/fictdevTargets.cmake
./usr/lib/libfictdev.so -> libfictdev.so.1
./usr/lib/libfictdev.so.1 -> libfictdev.so.$version
./usr/lib/libfictdev.so.$version
./usr/lib/pkgconfig/fictdev.pc
./usr/share/man/man1/fictcall.1.gz"
[ "$has_fictcall" = 1 ] && expected="./usr/bin/fictcall
$expected"
expect_same "package contents" "$expected" \
  "$(dpkg-deb -c "$deb" | grep -v '^d' | awk '{ $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }' | sort)"

root=$work/root
dpkg-deb -x "$deb" "$root"
expect_same "soname" "  SONAME               libfictdev.so.1" "$(objdump -p "$root/usr/lib/libfictdev.so.1" | grep SONAME)"
grep -qx 'prefix=/usr' "$root/usr/lib/pkgconfig/fictdev.pc" || { echo "pc prefix is not /usr"; exit 1; }
gzip -t "$root/usr/share/man/man1/fictcall.1.gz"
if command -v man >/dev/null; then
  MANWIDTH=80 MANPATH=$root/usr/share/man man fictcall 2>&1 | grep -q 'fictcall - call one export' ||
    { echo "man fictcall does not show the page"; exit 1; }
fi
if [ "$has_fictcall" = 1 ]; then
  expect_same "packaged fictcall" $'500\r' "$("$root/usr/bin/fictcall" "$root/usr/lib/libfictdev.so.1" stdsa 100 0)"
fi

build_and_run_consumer "$source" "$work" /usr "$root"
