#!/usr/bin/env bash
# Builds a host of examples/ that needs a compiler or a package beside its runtime into WORK, then
# runs it through run-example.sh with LIBRARY's folder first in the loader's path, so that the
# host finds the build's library by its soname.
#   run-built-example.sh HOST LIBRARY WORK
# Skips (exit 77) when the compiler, the runtime or the package is not installed.
set -euo pipefail
host=$1 library=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(dirname "$(dirname "$here")")
examples=$source_dir/examples
mkdir -p "$work"
export LD_LIBRARY_PATH=$(dirname "$library")${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}

skip() { echo "$1: not installed, skipped"; exit 77; }
needs() { for tool; do command -v "$tool" >/dev/null || skip "$tool"; done; }
# A compiler's own chatter is shown only when it fails.
quiet() { "$@" >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }; }
run() { exec bash "$here/run-example.sh" "$examples/output.txt" "$@"; }
go_build() {
  needs go gcc
  GOPATH=$work/gopath GOCACHE=$work/gocache GOPROXY=off GOFLAGS= quiet go build -o "$work/host" "$1"
}

case $host in
  csharp)
    needs mcs mono
    quiet mcs -out:"$work/host.exe" "$examples/csharp/host.cs"
    cp "$examples/csharp/host.exe.config" "$work/"
    run mono "$work/host.exe" ;;
  java)
    needs java
    jna=/usr/share/java/jna.jar
    [ -e "$jna" ] || skip "JNA ($jna)"
    run java -cp "$jna" "$examples/java/Host.java" ;;
  go_dlopen)
    go_build "$examples/go/dlopen/host.go"
    run "$work/host" ;;
  go_linked)
    CGO_CFLAGS="-I$source_dir/include" CGO_LDFLAGS="-L$(dirname "$library")" go_build "$examples/go/linked/host.go"
    run "$work/host" ;;
  pascal)
    needs fpc
    quiet fpc -FE"$work" -FU"$work" -Fl"$(dirname "$library")" "$examples/pascal/host.pas"
    run "$work/host" ;;
  cffi)
    # Debian's python3-cffi is for Debian's python3, which another python3
    # first on the PATH may hide.
    for python in python3 /usr/bin/python3; do
      command -v "$python" >/dev/null && "$python" -c 'import cffi' 2>/dev/null && run "$python" "$examples/cffi/host.py"
    done
    skip "cffi for python3" ;;
  perl)
    needs perl
    perl -MFFI::Platypus -e 1 2>/dev/null || skip "FFI::Platypus for $(command -v perl)"
    run perl "$examples/perl/host.pl" ;;
  *) echo "run-built-example.sh: no host $host" >&2; exit 2 ;;
esac
