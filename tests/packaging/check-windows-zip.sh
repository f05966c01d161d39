#!/usr/bin/env bash
# Makes the Windows .zip, unpacks it as a user does and checks what they get:
# the files, the images' imports, fictcall.exe and fictcheck.exe run from the unpacked bin,
# hosts linked against the import library (flags by hand and from the
# pkg-config file) and hosts that bind at run time with prototypes declared
# by hand, built by each compiler at hand. Runs the programs under Wine.
#   check-windows-zip.sh BUILD SOURCE WORK NAME DEF CPACK CC OBJDUMP CLANG EMULATOR...
# NAME is the zip's without .zip, DEF the export list the DLL was linked with.
set -euo pipefail
build=$1 source=$2 work=$3 name=$4 def=$5 cpack=$6 cc=$7 objdump=$8 clang=$9
shift 9
emulator=("$@")

. "$(dirname "$0")/../support/shell.sh"

rm -rf "$work"
mkdir -p "$work"
"$cpack" --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" || { cat "$work/cpack.log"; exit 1; }
zip=$work/$name.zip
[ -f "$zip" ] || fail "no $zip"
mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$zip")
root=$work/unpacked/$name

expected="LICENSE.txt
README.txt
bin/fictcall.exe
bin/fictcheck.exe
bin/fictdev.dll
bin/fictrace.dll
bin/fictrace.exe
include/fictdev.h
lib/cmake/fictdev/fictdevConfig.cmake
lib/cmake/fictdev/fictdevConfigVersion.cmake
lib/cmake/fictdev/fictdevTargets-release.cmake
lib/cmake/fictdev/fictdevTargets.cmake
lib/fictdev.def
lib/libfictdev.dll.a
lib/pkgconfig/fictdev.pc
share/man/man1/fictcall.1
share/man/man1/fictcheck.1
share/man/man1/fictrace.1"
expect_same "files in the zip" "$expected" "$(cd "$root" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)"
cmp "$source/include/fictdev.h" "$root/include/fictdev.h"
cmp "$def" "$root/lib/fictdev.def"
cmp "$source/LICENSE" "$root/LICENSE.txt"
grep -q "^  fictcall.exe fictdev.dll stdsa 100 0 " "$root/README.txt" || fail "README.txt shows no first command"

# Nothing but Windows' own DLLs: the C++ runtime and winpthread are inside.
for image in bin/fictdev.dll bin/fictcall.exe bin/fictcheck.exe bin/fictrace.dll bin/fictrace.exe; do
  expect_same "imports of $image" "KERNEL32.dll msvcrt.dll" \
    "$("$objdump" -p "$root/$image" | sed -n 's/^[[:space:]]*DLL Name: //p' | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')"
done

run() {
  local out
  out=$("${emulator[@]}" "$@" </dev/null) || fail "$* failed: $out"
  printf '%s' "$out"
}

# fictcall.exe finds fictdev.dll beside itself by its bare name.
expect_same "fictcall.exe fictdev.dll stdsa 100 0" $'500\r' "$(cd "$root/bin" && run ./fictcall.exe fictdev.dll stdsa 100 0)"
# The zip's proxy between fictcall.exe and the zip's DLL: the same answer, and a trace of the call.
expect_same "fictcall.exe fictrace.dll stdsa 100 0" $'500\r' \
  "$(cd "$root/bin" && FICTRACE_LIBRARY=fictdev.dll FICTRACE_OUTPUT="Z:$work/trace.log" \
     run ./fictcall.exe fictrace.dll stdsa 100 0)"
grep -q '^#1 .* stdsa(100, 0) = 500 <' "$work/trace.log" || fail "no record of the call through fictrace.dll"
# fictcheck.exe finds every export of the zip's DLL conforming.
(cd "$root/bin" && run ./fictcheck.exe fictdev.dll >/dev/null)

# Hosts run with the DLL beside them, as a user copies it.
hosts=$work/hosts
mkdir "$hosts"
cp "$root/bin/fictdev.dll" "$hosts/"
linked_ok="fictdev: all results as expected"
dynamic_ok="fictdev.dll: all results as expected"

# Linked with the import library: on 32 bits the header's decorated stdcall
# names must resolve to the DLL's plain ones. The compiler's own default math
# (x87 on 32 bits), then SSE.
"$cc" -O2 "$source/tests/consumer/main.c" -I"$root/include" -L"$root/lib" -lfictdev -o "$hosts/linked.exe"
expect_same "linked host" "$linked_ok" "$(cd "$hosts" && run ./linked.exe | tr -d '\r')"
# Every export, through the header and the zip's import library, as on every
# other target.
"$cc" -O2 "$source/tests/consumer/every_export.c" -I"$root/include" -L"$root/lib" -lfictdev -o "$hosts/every.exe"
every=$(cd "$hosts" && run ./every.exe "$source/tests/consumer/every_export.expected" | tr -d '\r')
case "$every" in *" calls, all as expected") ;; *) fail "every export: $every" ;; esac
pc_flags=$(PKG_CONFIG_LIBDIR=$root/lib/pkgconfig PKG_CONFIG_PATH= pkg-config --cflags --libs fictdev)
# shellcheck disable=SC2086
"$cc" -O2 -msse2 -mfpmath=sse "$source/tests/consumer/main.c" $pc_flags -o "$hosts/linked-pc.exe"
expect_same "host linked with the pkg-config flags" "$linked_ok" "$(cd "$hosts" && run ./linked-pc.exe | tr -d '\r')"

# Bound at run time through prototypes declared by hand.
"$cc" -O0 "$source/tests/consumer/dynamic.c" -o "$hosts/dynamic-O0.exe"
expect_same "run-time host, -O0" "$dynamic_ok" "$(cd "$hosts" && run ./dynamic-O0.exe fictdev.dll | tr -d '\r')"
"$cc" -O2 -msse2 -mfpmath=sse "$source/tests/consumer/dynamic.c" -o "$hosts/dynamic-sse.exe"
expect_same "run-time host, SSE" "$dynamic_ok" "$(cd "$hosts" && run ./dynamic-sse.exe fictdev.dll | tr -d '\r')"
if [ -x "$clang" ]; then
  # Another compiler's calling code; the mingw-w64 toolchain links it.
  target=$("$cc" -dumpmachine)
  "$clang" --target="$target" -O2 -c "$source/tests/consumer/dynamic.c" -o "$hosts/dynamic-clang.o"
  "$cc" "$hosts/dynamic-clang.o" -o "$hosts/dynamic-clang.exe"
  expect_same "run-time host, clang" "$dynamic_ok" "$(cd "$hosts" && run ./dynamic-clang.exe fictdev.dll | tr -d '\r')"
  "$clang" --target="$target" -O2 -c "$source/tests/consumer/main.c" -I"$root/include" -o "$hosts/linked-clang.o"
  "$cc" "$hosts/linked-clang.o" -L"$root/lib" -lfictdev -o "$hosts/linked-clang.exe"
  expect_same "linked host, clang" "$linked_ok" "$(cd "$hosts" && run ./linked-clang.exe | tr -d '\r')"
else
  echo "no clang: the hosts are built by $cc only"
fi
# A CMake host finds the unpacked zip through CMAKE_PREFIX_PATH alone, under
# the project's toolchain file, as docs/windows.md tells.
case $name in
  *-win32) toolchain=$source/cmake/mingw-w64-i686.cmake ;;
  *) toolchain=$source/cmake/mingw-w64-x86_64.cmake ;;
esac
cmake -S "$source/tests/consumer" -B "$work/with-cmake" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_PREFIX_PATH="$root" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >"$work/with-cmake.log" 2>&1 \
  && cmake --build "$work/with-cmake" >>"$work/with-cmake.log" 2>&1 || { cat "$work/with-cmake.log"; fail "CMake host"; }
expect_same "fictdev_DIR of the CMake host" "fictdev_DIR:PATH=$root/lib/cmake/fictdev" \
  "$(grep -h '^fictdev_DIR:' "$work/with-cmake/CMakeCache.txt")"
cp "$work/with-cmake/consumer_c.exe" "$hosts/cmake-host.exe"
expect_same "CMake host" "$linked_ok" "$(cd "$hosts" && run ./cmake-host.exe | tr -d '\r')"
echo "the zip holds what a user needs"
