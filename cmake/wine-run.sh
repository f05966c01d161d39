#!/bin/sh
# Runs a Windows program under Wine: wine-run.sh DEFAULT-PREFIX PROGRAM [ARGS...]
# WINEPREFIX and WINEDEBUG from the environment win over the defaults.
#
# A 64-bit image is started by Wine's 64-bit loader, wine64 (in /usr/lib/wine
# on Debian). Debian's wine is the 32-bit loader: it hands a 64-bit image on
# to wine64, a step that now and then fails under load ("ShellExecuteEx
# failed: Internal error").
#
# Wine keeps the settings of the locale it takes from LANG and LC_* in the
# prefix's registry, which all processes of a session share: programs under
# different locales running at once would read each other's. A run whose
# environment names a locale gets a prefix of its own for it, inside the
# first one.
#
# One Wine session serves a whole test run. Under a lock, the first run sets
# the prefix up (once per prefix) or starts the session: a wineserver that
# outlives each test by a while, and Wine's background processes started with
# their output away from the test's. A background process holding the test's
# output open would make ctest wait for it to end, seconds per test.
set -e
default_prefix=$1
shift
: "${WINEPREFIX:=$default_prefix}"
: "${WINEDEBUG:=-all}"
locale=$(env | grep -E '^(LANG|LC_[A-Z]+)=' | LC_ALL=C sort | tr -c 'A-Za-z0-9._=\n-' '_' | paste -sd+ -) || true
if [ -n "$locale" ]; then WINEPREFIX=$WINEPREFIX/.locales/$locale; fi
export WINEPREFIX WINEDEBUG

mkdir -p "$WINEPREFIX"
(
  flock 9
  # What outlives this step must not inherit the lock: "9>&-".
  started=no
  if wineserver --persistent=30 9>&-; then started=yes; fi
  if [ ! -f "$WINEPREFIX/.fictdev-ready" ]; then
    # No Mono or Gecko: nothing here needs them, and their installers would ask.
    WINEDLLOVERRIDES="mscoree,mshtml=" wine wineboot --init 9>&-
    touch "$WINEPREFIX/.fictdev-ready"
  elif [ $started = yes ]; then
    wine wineboot 9>&-
  fi
) 9>"$WINEPREFIX/.fictdev-session.lock" </dev/null >/dev/null 2>&1 || {
  echo "wine-run.sh: cannot set up Wine in $WINEPREFIX" >&2
  exit 1
}

# The machine field of the PE header, at the offset that the MZ header holds.
loader=wine
pe=$(od -An -tu4 -j60 -N4 "$1" 2>/dev/null | tr -d ' ') || pe=
if [ -n "$pe" ] && [ "$(od -An -tx1 -j"$pe" -N6 "$1" 2>/dev/null | tr -d ' ')" = 504500006486 ]; then
  loader=$(command -v wine64 || echo /usr/lib/wine/wine64)
  [ -x "$loader" ] || { echo "wine-run.sh: $1 is a 64-bit image, and there is no wine64 to start it" >&2; exit 1; }
fi
exec "$loader" "$@"
