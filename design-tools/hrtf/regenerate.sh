#!/usr/bin/env bash
# Regenerates the designed taps (core/hb/hb_fir_taps.cpp), the plots of the
# fitted against the measured responses (docs/headphone-filters-config*.png)
# and the table of interaural cues (docs/headphone-filters-cues.md).
#   design-tools/hrtf/regenerate.sh [build directory, default build/native]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/native}

cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target hrtf_design
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
"$build/design-tools/hrtf/hrtf_design" --out "$root/core/hb/hb_fir_taps.cpp" --plot-data "$data"

declare -A rate=([0]=48000 [1]=44100 [2]=32000 [16]=96000 [17]=88200)
for config in 0 1 2 16 17; do
  gnuplot -e "data='$data/config$config.dat'; out='$root/docs/headphone-filters-config$config.png'; config=$config; rate=${rate[$config]}" \
          "$root/design-tools/hrtf/plot-filters.gp"
done

# The cues come from the engine, which compiles the taps just written.
cmake --build "$build" --target hrtf_cues
"$build/design-tools/hrtf/hrtf_cues" > "$root/docs/headphone-filters-cues.md"
