#!/usr/bin/env bash
# run-on-display.sh PREFIX COMMAND...
# Runs a command of Wine programs on a virtual X server of its own (Xvfb picks
# a free display and reports it), with the Wine prefix PREFIX to itself. A
# prefix's desktop lives on the display it first met and dies with it, so the
# prefix's server is ended before the display: the next run starts both anew.
set -euo pipefail
prefix=$1
shift
dir=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
server=$!
finish() {
  WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
  kill $server 2>/dev/null || true
  wait $server 2>/dev/null || true
  rm -rf "$dir"
}
trap finish EXIT
# Xvfb writes the display number once it accepts clients.
for _ in $(seq 1 500); do
  [ -s "$dir/display" ] && break
  kill -0 $server 2>/dev/null || { cat "$dir/xvfb.log" >&2; exit 1; }
  sleep 0.02
done
[ -s "$dir/display" ] || { echo "run-on-display: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$dir/display")"
"$@"
