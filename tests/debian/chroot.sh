#!/usr/bin/env bash
# The native packages as a new user of a fresh Debian makes and meets them,
# in chroots made with debootstrap from the Debian archive this machine's apt
# uses. Nothing is installed on this machine itself; each command runs in a
# mount namespace of its own, so nothing stays mounted when it ends. Needs
# root.
#   chroot.sh probe
#       fails, saying why, where no mount namespace of its own can be had
#   chroot.sh base BASE
#       a minimal Debian of this machine's release
#   chroot.sh build BASE SOURCE DIR JOBS
#       in a copy of BASE: apt-get build-dep ./ and dpkg-buildpackage, tests
#       included, in a copy of SOURCE; the packages land beside DIR
#   chroot.sh user BASE ROOT
#       a copy of BASE with what a host developer builds with
#   chroot.sh use ROOT PACKAGES VERSION SOURCE
#       apt-get install of the packages of folder PACKAGES in ROOT: a C host
#       of SOURCE/examples built with find_package and with pkg-config
#       against the development package alone, then fictcall and its manual
#       page; purging them must leave no file behind
#   chroot.sh remove ROOT...
set -euo pipefail
. "$(dirname "$0")/common.sh"

command=$1
shift
if [ "$(id -u)" -ne 0 ]; then
  echo "debootstrap and chroot need root: skipped (run scripts/test as root or through sudo)"
  exit 77
fi

# privately ROOT COMMAND...: COMMAND in a mount namespace of its own, where
# what it mounts under ROOT is not seen outside. unshare makes the copied
# mounts private, which it cannot do where the root is no mount point (a
# chroot, where the kernel allows no user namespace either): there ROOT is
# bound on itself and the binding made a slave, so that nothing mounted under
# it leaves the namespace. If the mount that holds ROOT is shared, the binding
# itself is seen outside while COMMAND runs; unmounting it at the end
# unmounts it there too.
privately() {
  local root=$1
  shift
  if [ "$namespace" = private ]; then
    unshare --mount --propagation private "$@"
    return
  fi
  unshare --mount --propagation unchanged /bin/sh -ec '
    root=$1; shift
    mount --bind "$root" "$root"
    mount --make-rslave "$root"
    status=0
    "$@" || status=$?
    umount -R -l "$root"
    exit $status' sh "$root" "$@"
}

# namespace_kind: "private" or "bound" (see privately), or on stderr why
# neither can be had (an unprivileged container).
namespace_kind() {
  local why
  if why=$(unshare --mount --propagation private true 2>&1); then
    echo private
  elif unshare --mount --propagation unchanged true 2>/dev/null; then
    echo bound
  else
    echo "no mount namespace of its own can be had here ($why)" >&2
    return 1
  fi
}

# in_chroot ROOT COMMAND...: a clean environment, and /proc and a pty device
# of the chroot's own.
in_chroot() {
  local root=$1
  shift
  privately "$root" /bin/sh -ec '
    root=$1; shift
    mount -t proc proc "$root/proc"
    mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts" 2>/dev/null || true
    exec chroot "$root" "$@"' sh "$root" \
    env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"
}

remove() {
  local root
  for root in "$@"; do
    [ -e "$root" ] || continue
    if awk -v root="$(realpath "$root")" 'index($5, root) == 1 { found = 1 } END { exit !found }' /proc/self/mountinfo; then
      fail "something is mounted under $root: not removed"
    fi
    rm -rf --one-file-system "$root"
  done
}

# copy_root BASE ROOT: a fresh copy of the base system.
copy_root() {
  remove "$2"
  mkdir -p "$(dirname "$2")"
  cp -a "$1" "$2"
}

base() {
  local root=$1
  local release arch mirror
  release=$(. /etc/os-release && printf '%s' "$VERSION_CODENAME")
  arch=$(native_arch)
  mirror=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT) $(ARCHITECTURE)' 'Created-By: Packages' |
    awk -v release="$release" -v arch="$arch" '$2 == release && $3 == "main" && $4 == arch { print $1; exit }')
  [ -n "$mirror" ] || fail "this machine's apt sources name no archive for $release main $arch"
  remove "$root"
  mkdir -p "$root"
  echo "debootstrap --variant=minbase $release from $mirror"
  privately "$root" debootstrap --variant=minbase "$release" "$root" "$mirror" >"$root.log" 2>&1 ||
    { tail -n 40 "$root.log"; fail "debootstrap failed"; }
  in_chroot "$root" apt-get update -qq >>"$root.log" 2>&1 || { tail -n 40 "$root.log"; fail "apt-get update failed"; }
  echo "made $root"
}

build() {
  local base=$1 source=$2 dir=$3 jobs=$4
  local out name arch
  out=$(dirname "$dir") name=$(basename "$dir") arch=$(native_arch)
  case "$(realpath -m "$source")/" in "$(realpath -m "$out")/"*) fail "$out holds the source: not emptied" ;; esac
  local root=$out/chroot
  remove "$root"
  rm -rf --one-file-system "$out"
  copy_root "$base" "$root"
  copy_tree "$source" "$root/build/$name"
  local -a options
  mapfile -t options < <(build_options "$arch" 1 "$jobs")
  echo "in a fresh Debian: apt-get build-dep ./ && dpkg-buildpackage ${options[*]:1}"
  if ! in_chroot "$root" /bin/sh -ec '
      cd "/build/$1"
      shift
      apt-get build-dep -y -q ./
      DEB_BUILD_OPTIONS=$1 && export DEB_BUILD_OPTIONS && shift
      dpkg-buildpackage "$@"' sh "$name" "${options[@]}" >"$out/build.log" 2>&1; then
    tail -n 80 "$out/build.log"
    fail "the build failed; the whole log is $out/build.log"
  fi
  mv "$root/build/"*.deb "$root/build/"*.buildinfo "$root/build/"*.changes "$out/"
  remove "$root"
  built "$out/build.log" 1
}

user() {
  local base=$1 root=$2
  copy_root "$base" "$root"
  in_chroot "$root" apt-get install -y -q --no-install-recommends gcc libc6-dev cmake make pkg-config man-db \
    >"$root.log" 2>&1 || { tail -n 40 "$root.log"; fail "installing the build tools failed"; }
  echo "made $root with gcc, cmake, make, pkg-config and man-db"
}

use() {
  local root=$1 packages=$2 version=$3 source=$4
  local arch triplet
  arch=$(native_arch)
  triplet=$(triplet "$arch")
  local work=$root/tmp/fictdev
  rm -rf "$work"
  mkdir -p "$work/examples"
  cp "$packages"/libfictdev1_"${version}_$arch".deb "$packages"/libfictdev-dev_"${version}_$arch".deb \
     "$packages"/fictcall_"${version}_$arch".deb "$work/"
  cp -r "$source/examples/c" "$source/examples/output.txt" "$work/examples/"
  in_chroot "$root" /bin/bash -euc '
    cd /tmp/fictdev
    version=$1 arch=$2 triplet=$3
    step() { printf "== %s\n" "$*"; }
    # Every file but those of the running system and the caches of formatted
    # manual pages, which man writes when it shows a page.
    files() {
      find / -xdev \( -path /proc -o -path /dev -o -path /tmp -o -path /run -o -path /root \
        -o -path /var/cache/man \) -prune -o -print | LC_ALL=C sort
    }
    files >files-before

    step "apt-get install of libfictdev1 and libfictdev-dev"
    apt-get install -y -q ./libfictdev1_${version}_$arch.deb ./libfictdev-dev_${version}_$arch.deb >install.log 2>&1 ||
      { cat install.log; exit 1; }
    step "a C host built with find_package(fictdev)"
    cmake -S examples/c -B build-cmake >cmake.log && cmake --build build-cmake >>cmake.log || { cat cmake.log; exit 1; }
    build-cmake/host >printed-cmake
    diff -u examples/output.txt printed-cmake
    step "a C host built with pkg-config --cflags --libs fictdev"
    cc examples/c/host.c $(pkg-config --cflags --libs fictdev) -o host-pc
    ./host-pc >printed-pc
    diff -u examples/output.txt printed-pc

    step "apt-get install of the three packages"
    apt-get install -y -q ./libfictdev1_${version}_$arch.deb ./libfictdev-dev_${version}_$arch.deb \
      ./fictcall_${version}_$arch.deb >install.log 2>&1 || { cat install.log; exit 1; }
    printed=$(fictcall /usr/lib/$triplet/libfictdev.so.1 stdsa 100 0)
    [ "$printed" = $'"'"'500\r'"'"' ] || { echo "fictcall printed [$printed]"; exit 1; }
    echo "fictcall /usr/lib/$triplet/libfictdev.so.1 stdsa 100 0: 500"
    MANWIDTH=80 man fictcall >manual 2>&1
    grep -q "fictcall - call one export" manual || { head -n 20 manual; echo "man fictcall shows no page"; exit 1; }
    echo "man fictcall: $(grep -m1 "fictcall - " manual | sed "s/^ *//")"
    fictcheck /usr/lib/$triplet/libfictdev.so.1 >checked || { cat checked; echo "fictcheck finds the library faulty"; exit 1; }
    echo "fictcheck /usr/lib/$triplet/libfictdev.so.1: $(tail -n 1 checked)"
    MANWIDTH=80 man fictcheck >manual 2>&1
    grep -q "fictcheck - " manual || { head -n 20 manual; echo "man fictcheck shows no page"; exit 1; }

    step "apt-get purge of the three packages"
    apt-get purge -y -q fictcall libfictdev-dev libfictdev1 >purge.log 2>&1 || { cat purge.log; exit 1; }
    if dpkg-query -W -f "\${Status}\n" fictcall libfictdev-dev libfictdev1 2>/dev/null | grep -qv " not-installed$"; then
      echo "dpkg still knows the packages"; exit 1
    fi
    files >files-after
    diff -u files-before files-after || { echo "purging left files behind"; exit 1; }
    echo "purged: no file left behind"
  ' sh "$version" "$arch" "$triplet"
}

namespace=$(namespace_kind) || exit 1
case "$command" in
  probe) ;;
  base) base "$@" ;;
  build) build "$@" ;;
  user) user "$@" ;;
  use) use "$@" ;;
  remove) remove "$@"; for root in "$@"; do rm -f "$root.log"; done ;;
  *) fail "unknown command $command" ;;
esac
