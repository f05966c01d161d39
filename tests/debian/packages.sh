#!/usr/bin/env bash
# The Debian packages of this source tree, as debian/ makes them.
#   packages.sh build SOURCE DIR ARCH CHECK JOBS
#       copies SOURCE to DIR and runs dpkg-buildpackage there; the packages
#       land beside DIR. CHECK 1 runs the test suite in the build; a foreign
#       ARCH is cross-built, without it.
#   packages.sh contents PACKAGES ARCH VERSION
#       lists the packages of folder PACKAGES, checks their control
#       fields and that each holds exactly its files
#   packages.sh lintian PACKAGES ARCH
#   packages.sh reproduce SOURCE DIR1 DIR2 ARCH JOBS
#       builds twice, from two folders, without the tests: every package
#       must come out the same, byte for byte
#   packages.sh run PACKAGES ARCH
#       fictcall unpacked from the packages, under qemu-user for arm64, and
#       natively fictrace tracing it
set -euo pipefail
. "$(dirname "$0")/common.sh"

deb() { printf '%s\n' "$1/$2_$3_$4.deb"; }

build() {
  local source=$1 dir=$2 arch=$3 check=$4 jobs=$5
  local out
  out=$(dirname "$dir")
  case "$(realpath -m "$source")/" in "$(realpath -m "$out")/"*) fail "$out holds the source: not emptied" ;; esac
  rm -rf "$out"
  copy_tree "$source" "$dir"
  local -a options
  mapfile -t options < <(build_options "$arch" "$check" "$jobs")
  [ "$arch" = "$(native_arch)" ] || check=0
  # The date comes from debian/changelog, the flags from dpkg-buildflags alone.
  if ! (cd "$dir" && env -u SOURCE_DATE_EPOCH -u DEB_BUILD_PROFILES -u CFLAGS -u CXXFLAGS -u LDFLAGS \
          DEB_BUILD_OPTIONS="${options[0]}" dpkg-buildpackage "${options[@]:1}") >"$out/build.log" 2>&1; then
    tail -n 80 "$out/build.log"
    fail "dpkg-buildpackage ${options[*]:1} failed; the whole log is $out/build.log"
  fi
  built "$out/build.log" "$check"
}

contents() {
  local dir=$1 arch=$2 version=$3
  local lib
  lib=./usr/lib/$(triplet "$arch")
  local -A expected=(
    [libfictdev1]="$lib/libfictdev.so.$version
$lib/libfictdev.so.1 -> libfictdev.so.$version"
    [libfictdev-dev]="./usr/include/fictdev.h
$lib/cmake/fictdev/fictdevConfig.cmake
$lib/cmake/fictdev/fictdevConfigVersion.cmake
$lib/cmake/fictdev/fictdevTargets-none.cmake
$lib/cmake/fictdev/fictdevTargets.cmake
$lib/libfictdev.so -> libfictdev.so.1
$lib/pkgconfig/fictdev.pc"
    [fictcall]=$(for program in "${programs[@]}"; do
      printf './usr/bin/%s\n./usr/share/man/man1/%s.1.gz\n' "$program" "$program"
    done)
    [fictrace]="./usr/bin/fictrace
$lib/fictrace/libfictrace-audit.so
$lib/fictrace/libfictrace.so.1
./usr/share/man/man1/fictrace.1.gz")
  local package file
  for package in "${packages[@]}"; do
    file=$(deb "$dir" "$package" "$version" "$arch")
    [ -f "$file" ] || fail "no $file"
    echo "== $(basename "$file")"
    dpkg-deb -c "$file"
    expect_same "$package: files" "$(printf '%s\n./usr/share/doc/%s/changelog.gz\n./usr/share/doc/%s/copyright' \
        "${expected[$package]}" "$package" "$package" | LC_ALL=C sort)" \
      "$(dpkg-deb -c "$file" | grep -v '^d' | awk '{ $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }' | LC_ALL=C sort)"
    expect_same "$package: control" "$package $version $arch" \
      "$(dpkg-deb -f "$file" Package Version Architecture | sed 's/^[^:]*: //' | tr '\n' ' ' | sed 's/ $//')"
  done

  local runtime dev program
  runtime=$(deb "$dir" libfictdev1 "$version" "$arch")
  dev=$(deb "$dir" libfictdev-dev "$version" "$arch")
  program=$(deb "$dir" fictcall "$version" "$arch")
  expect_same "libfictdev1 Multi-Arch" same "$(dpkg-deb -f "$runtime" Multi-Arch)"
  expect_same "libfictdev-dev Multi-Arch" same "$(dpkg-deb -f "$dev" Multi-Arch)"
  expect_same "libfictdev-dev Depends" "libfictdev1 (= $version)" "$(dpkg-deb -f "$dev" Depends)"
  dpkg-deb -f "$runtime" Depends | grep -q '^libc6 (>= ' || fail "libfictdev1 does not depend on libc6"
  dpkg-deb -f "$program" Depends | grep -q '^libc6 (>= ' || fail "fictcall does not depend on libc6"
  expect_same "libfictdev1 shlibs" "libfictdev 1 libfictdev1 (>= $version)" "$(dpkg-deb -I "$runtime" shlibs)"
  expect_same "libfictdev1 symbols" "libfictdev.so.1 libfictdev1 #MINVER#" "$(dpkg-deb -I "$runtime" symbols | head -n 1)"
  dpkg-deb -I "$runtime" triggers | grep -qx 'activate-noawait ldconfig' || fail "libfictdev1 has no ldconfig trigger"

  local root=$dir/contents
  rm -rf "$root"
  for package in "${packages[@]}"; do dpkg-deb -x "$(deb "$dir" "$package" "$version" "$arch")" "$root"; done
  expect_same "SONAME" "libfictdev.so.1" \
    "$(readelf -d "$root/$lib/libfictdev.so.$version" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')"
  grep -qx 'prefix=/usr' "$root/$lib/pkgconfig/fictdev.pc" || fail "fictdev.pc: the prefix is not /usr"
  grep -qx "libdir=\${prefix}/${lib#./usr/}" "$root/$lib/pkgconfig/fictdev.pc" || fail "fictdev.pc: libdir is not $lib"
  ! grep -q fictcall "$root"/$lib/cmake/fictdev/*.cmake || fail "the CMake package names fictcall"
  echo "the packages hold what they should"
}

lintian_check() {
  local dir=$1 arch=$2
  local -a files=()
  local package
  for package in "${packages[@]}"; do files+=("$dir/${package}_"*"_$arch.deb"); done
  lintian --fail-on error,warning --info --tag-display-limit 0 "${files[@]}"
  echo "lintian: no error and no warning on ${files[*]##*/}"
}

reproduce() {
  local source=$1 first=$2 second=$3 arch=$4 jobs=$5
  build "$source" "$first" "$arch" 0 "$jobs" >/dev/null
  build "$source" "$second" "$arch" 0 "$jobs" >/dev/null
  first=$(dirname "$first") second=$(dirname "$second")
  expect_same "packages built" "$(cd "$first" && ls -1 ./*.deb)" "$(cd "$second" && ls -1 ./*.deb)"
  local file status=0
  for file in "$first"/*.deb; do
    if cmp -s "$file" "$second/${file##*/}"; then
      echo "same bytes: ${file##*/}"
    else
      echo "differs: ${file##*/}"
      diff <(dpkg-deb -I "$file"; dpkg-deb --ctrl-tarfile "$file" | tar -xOf - ./md5sums) \
           <(dpkg-deb -I "$second/${file##*/}"; dpkg-deb --ctrl-tarfile "$second/${file##*/}" | tar -xOf - ./md5sums) || true
      status=1
    fi
  done
  return $status
}

run() {
  local dir=$1 arch=$2
  local triplet
  triplet=$(triplet "$arch")
  local root=$dir/run
  rm -rf "$root"
  dpkg-deb -x "$dir"/libfictdev1_*_"$arch".deb "$root"
  dpkg-deb -x "$dir"/fictcall_*_"$arch".deb "$root"
  local -a launcher=()
  if [ "$arch" = arm64 ]; then
    # The builds' own runner: it keeps this machine's arm64 C library, which
    # the cross build installed, away from the cross toolchain's loader.
    launcher=(sh "$(realpath "$(dirname "$0")/../../cmake/qemu-run.sh")" "$dir/qemu-root")
  elif [ "$arch" != "$(native_arch)" ]; then
    fail "no emulator is set up for $arch"
  fi
  local -a fictcall=("${launcher[@]}" "$root/usr/bin/fictcall" "$root/usr/lib/$triplet/libfictdev.so.1")
  expect_same "stdsa 100 0" $'500\r' "$("${fictcall[@]}" stdsa 100 0)"
  expect_same "ead 1" $'11.1099999999999994\r' "$("${fictcall[@]}" ead 1)"
  expect_same "nea 1" $' entr\xe9e analogique 1\r' "$("${fictcall[@]}" nea 1)"
  expect_same "csadstr 0 3" $'3.3\r' "$("${fictcall[@]}" csadstr 0 3)"
  local report status=0
  report=$("${fictcall[@]}" ea abc) || status=$?
  expect_same "ea abc: exit code" 1 "$status"
  expect_same "ea abc: message" "'abc' n'est pas une valeur flottante correcte."$'\r' "$(printf '%s\n' "$report" | tail -n 1)"
  "${launcher[@]}" "$root/usr/bin/fictcheck" "$root/usr/lib/$triplet/libfictdev.so.1" >/dev/null ||
    fail "fictcheck does not find the packaged library conforming"
  if [ ${#launcher[@]} -eq 0 ]; then
    # The packaged launcher finds its library in its own folder and traces the packaged fictcall.
    dpkg-deb -x "$dir"/fictrace_*_"$arch".deb "$root"
    expect_same "fictrace -- fictcall stdsa 100 0" $'500\r' \
      "$("$root/usr/bin/fictrace" -o "$root/trace.log" --library "$root/usr/lib/$triplet/libfictdev.so.1" -- \
           "${fictcall[@]}" stdsa 100 0)"
    grep -q '^#1 .* stdsa(100, 0) = 500 <' "$root/trace.log" || fail "the packaged fictrace wrote no record"
  fi
  echo "fictcall of the $arch packages gives its results${launcher:+ under ${launcher[*]}}"
}

command=$1
shift
case "$command" in
  build) build "$@" ;;
  contents) contents "$@" ;;
  lintian) lintian_check "$@" ;;
  reproduce) reproduce "$@" ;;
  run) run "$@" ;;
  *) fail "unknown command $command" ;;
esac
