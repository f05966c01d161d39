# Sourced by packages.sh and chroot.sh.

# The packages; the fictcall package's programs, each with its manual page.
packages=(libfictdev1 libfictdev-dev fictcall fictrace)
programs=(fictcall fictcheck)

. "$(dirname "${BASH_SOURCE[0]}")/../support/shell.sh"

native_arch() { dpkg --print-architecture; }
triplet() { dpkg-architecture -a"$1" -qDEB_HOST_MULTIARCH 2>/dev/null; }

# build_options ARCH CHECK JOBS: DEB_BUILD_OPTIONS, then the options of
# dpkg-buildpackage, one a line. A foreign ARCH is cross-built, without the
# tests.
build_options() {
  local arch=$1 check=$2 jobs=$3
  local -a options=(-us -uc -b)
  if [ "$arch" != "$(native_arch)" ]; then
    options+=(-a"$arch" -Pcross,nocheck)
    check=0
  elif [ "$check" = 0 ]; then
    options+=(-Pnocheck)
  fi
  if [ "$check" = 1 ]; then echo "parallel=$jobs"; else echo "parallel=$jobs nocheck"; fi
  printf '%s\n' "${options[@]}"
}

# built LOG CHECK: what the build's log says, and the packages beside it.
built() {
  local log=$1 check=$2
  if [ "$check" = 1 ]; then
    grep -E 'tests passed|tests failed' "$log" || fail "the build ran no test suite: $log"
  fi
  (cd "$(dirname "$log")" && ls -1 ./*.deb)
}
