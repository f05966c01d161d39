#!/bin/sh
# Runs a Windows program under Wine: wine-run.sh DEFAULT-PREFIX PROGRAM [ARGS...]
# WINEPREFIX and WINEDEBUG from the environment win over the defaults. The
# prefix is set up once, under a lock, by whichever run finds it not ready.
set -e
default_prefix=$1
shift
: "${WINEPREFIX:=$default_prefix}"
: "${WINEDEBUG:=-all}"
export WINEPREFIX WINEDEBUG

ready=$WINEPREFIX/.fictdev-ready
if [ ! -f "$ready" ]; then
  mkdir -p "$WINEPREFIX"
  (
    flock 9
    if [ ! -f "$ready" ]; then
      # No Mono or Gecko: nothing here needs them, and their installers would ask.
      WINEDLLOVERRIDES="mscoree,mshtml=" wine wineboot --init
      touch "$ready"
    fi
  ) 9>"$WINEPREFIX/.fictdev-init.lock"
fi
exec wine "$@"
