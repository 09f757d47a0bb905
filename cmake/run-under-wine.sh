#!/usr/bin/env bash
# The CMAKE_CROSSCOMPILING_EMULATOR of the Windows builds: runs a Windows
# executable under Wine in the build tree's own prefix, which the first caller
# creates (under a lock, since ctest starts tests in parallel) and every later
# caller reuses.
set -euo pipefail
wine_cmd=$1
prefix=$2
shift 2
# Wine takes only an absolute prefix; one given relative to the current
# folder (as the README's commands give it) is made absolute here.
case "$prefix" in
/*) ;;
*) prefix=$PWD/$prefix ;;
esac
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$prefix/.orvane-ready" ]; then
  mkdir -p "$(dirname "$prefix")"
  exec 9>"$prefix.lock"
  flock 9
  if [ ! -f "$prefix/.orvane-ready" ]; then
    wineboot -i >/dev/null 2>&1
    wineserver -w
    touch "$prefix/.orvane-ready"
  fi
  flock -u 9
fi
exec "$wine_cmd" "$@"
