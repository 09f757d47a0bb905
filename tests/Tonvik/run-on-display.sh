#!/usr/bin/env bash
# Runs a command on a virtual X server of its own (Xvfb picks a free display
# and reports it), for tests of real windows; the server ends with the command.
set -euo pipefail
dir=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
server=$!
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null; rm -rf "$dir"' EXIT
# Xvfb writes the display number once it accepts clients.
for _ in $(seq 1 500); do
  [ -s "$dir/display" ] && break
  kill -0 $server 2>/dev/null || { cat "$dir/xvfb.log" >&2; exit 1; }
  sleep 0.02
done
[ -s "$dir/display" ] || { echo "run-on-display: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$dir/display")"
"$@"
