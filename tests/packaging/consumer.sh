# Sourced by the packaging checks. build_and_run_consumer SOURCE WORK PREFIX
# builds tests/consumer against the fictdev installed under PREFIX, once with
# find_package and once with pkg-config, and runs both builds. For another
# processor, set consumer_toolchain (the CMake toolchain file), consumer_cc
# and consumer_cxx, and consumer_emulator (an array: the command that runs the
# target's programs) first.
build_and_run_consumer() {
  local consumer=$1/tests/consumer work=$2 root=$3 libdir
  libdir=$(dirname "$(find "$root" -name 'libfictdev.so.1' -print -quit)")
  local -a cmake_args=() make_args=() emulator=()
  if [ -n "${consumer_toolchain:-}" ]; then
    cmake_args=(-DCMAKE_TOOLCHAIN_FILE="$consumer_toolchain")
    make_args=(CC="$consumer_cc" CXX="$consumer_cxx")
    emulator=("${consumer_emulator[@]}")
  fi

  # Only this tree may be found, not a registered or system-wide fictdev.
  cmake -S "$consumer" -B "$work/with-cmake" -DCMAKE_PREFIX_PATH="$root" "${cmake_args[@]}" \
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF \
    >"$work/with-cmake.log" || { cat "$work/with-cmake.log"; return 1; }
  cmake --build "$work/with-cmake" >>"$work/with-cmake.log" || { cat "$work/with-cmake.log"; return 1; }
  local found
  found=$(grep -h '^fictdev_DIR:' "$work/with-cmake/CMakeCache.txt")
  case "$found" in
    "fictdev_DIR:PATH=$root/"*) ;;
    *) echo "find_package found another fictdev: $found"; return 1 ;;
  esac
  # The build tree's run path leads to the library it was linked with.
  "${emulator[@]}" "$work/with-cmake/consumer_c"
  "${emulator[@]}" "$work/with-cmake/consumer_cxx"

  mkdir -p "$work/with-pkg-config"
  local -a env=(PKG_CONFIG_LIBDIR="$libdir/pkgconfig" PKG_CONFIG_PATH=)
  env "${env[@]}" make -s -C "$work/with-pkg-config" -f "$consumer/Makefile" "${make_args[@]}"
  LD_LIBRARY_PATH=$libdir "${emulator[@]}" "$work/with-pkg-config/consumer_c"
  LD_LIBRARY_PATH=$libdir "${emulator[@]}" "$work/with-pkg-config/consumer_cxx"
}

# install_dir BUILD_DIR NAME: the build's CMAKE_INSTALL_<NAME>, relative to
# the prefix (GNUInstallDirs leaves MANDIR empty in the cache until set).
install_dir() {
  local value
  value=$(grep -h "^CMAKE_INSTALL_$2:" "$1/CMakeCache.txt" | cut -d= -f2-)
  if [ -z "$value" ] && [ "$2" = MANDIR ]; then
    value=$(install_dir "$1" DATAROOTDIR)/man
  fi
  printf '%s\n' "$value"
}

# expect_same LABEL EXPECTED ACTUAL
expect_same() {
  if [ "$2" != "$3" ]; then
    printf '%s: expected\n%s\ngot\n%s\n' "$1" "$2" "$3"
    return 1
  fi
}
