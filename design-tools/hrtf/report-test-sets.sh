#!/usr/bin/env bash
# Fits each of the fitter's good test sets with orvane-hrtf and writes its cue
# report with the plots of the fitted against the measured responses at 48
# and 44.1 kHz to docs/head-fits/.
#   design-tools/hrtf/report-test-sets.sh [build directory, default build/native]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/native}
docs=$root/docs/head-fits

cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target orvane-hrtf hrtf_fit_plots
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$root/tests/core/hrtf/sets/make_test_sets.py" "$work/sets"
mkdir -p "$docs"

declare -A title=(
  [sphere-87mm-48k]="a rigid sphere of 8.75 cm radius, 48 kHz, on KEMAR's grid"
  [sphere-60mm-96k]="a rigid sphere of 6 cm radius, 96 kHz, on an even cartesian grid of 710 directions"
  [kemar-itd-75]="KEMAR with its interaural time differences scaled by 0.75"
  [kemar-48k]="KEMAR resampled to 48 kHz"
  [kemar-uneven]="KEMAR with the right ear 1.5 dB louder and one sample later, listed first"
)
declare -A setrate=([sphere-87mm-48k]=48000 [sphere-60mm-96k]=96000 [kemar-itd-75]=44100 [kemar-48k]=48000
                    [kemar-uneven]=44100)
for set in sphere-87mm-48k sphere-60mm-96k kemar-itd-75 kemar-48k kemar-uneven; do
  "$build/hosts/orvane-hrtf/orvane-hrtf" fit "$work/sets/$set.sofa" -o "$work/$set.orvf" 2>/dev/null
  mkdir -p "$work/$set"
  "$build/design-tools/hrtf/hrtf_fit_plots" --sofa "$work/sets/$set.sofa" --plot-data "$work/$set"
  for pair in 0:48000 1:44100; do
    config=${pair%%:*} rate=${pair##*:}
    gnuplot -e "data='$work/$set/config$config.dat'; out='$docs/$set-config$config.png'; config=$config; rate=$rate; setname='$set'; setrate=${setrate[$set]}" \
            "$root/design-tools/hrtf/plot-filters.gp"
  done
  {
    echo "<!-- Written by design-tools/hrtf/report-test-sets.sh: $set is ${title[$set]}. -->"
    "$build/hosts/orvane-hrtf/orvane-hrtf" show "$work/$set.orvf"
    echo
    echo "## Plots"
    echo
    echo "Fitted (solid) against the frontal-equalised measured target times G (dashed), left roles."
    echo
    echo "![configuration 0]($set-config0.png)"
    echo "![configuration 1]($set-config1.png)"
  } > "$docs/$set.md"
done
