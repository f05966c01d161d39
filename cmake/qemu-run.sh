#!/bin/sh
# Runs an arm64 Linux program under qemu-user: qemu-run.sh ROOT PROGRAM [ARGS...]
#
# The target's C library is the cross toolchain's, in /usr/aarch64-linux-gnu.
# qemu looks each path the program opens up under its -L folder first, then on
# this machine, so with -L /usr/aarch64-linux-gnu the target's loader would
# take the libraries that this machine's own arm64 packages (libc6:arm64, as
# cross-building Debian packages installs) put in /lib/aarch64-linux-gnu: a C
# library of another build than the loader, with which threads hang. ROOT,
# made here once, shows the toolchain's libraries under every folder the
# target's loader searches, /lib, /lib/aarch64-linux-gnu and
# /usr/lib/aarch64-linux-gnu; the rest of the files are this machine's, the
# locale archive among them.
set -e
root=$1
shift
sysroot=/usr/aarch64-linux-gnu
if [ ! -d "$root" ]; then
  mkdir -p "$(dirname "$root")"
  tmp=$(mktemp -d "$root.XXXXXX")
  chmod 755 "$tmp"
  mkdir "$tmp/lib" "$tmp/usr" "$tmp/usr/lib"
  for f in "$sysroot"/lib/*; do ln -s "$f" "$tmp/lib/"; done
  ln -s "$sysroot/lib" "$tmp/lib/aarch64-linux-gnu"
  ln -s "$sysroot/lib" "$tmp/usr/lib/aarch64-linux-gnu"
  # Another run may have made it meanwhile: its copy serves.
  mv -T "$tmp" "$root" 2>/dev/null || rm -rf "$tmp"
fi
exec qemu-aarch64 -L "$root" "$@"
