// Columns for gnuplot: the fitted against the measured magnitude responses of
// one configuration, every role and both ears.
#pragma once

#include "core/hrtf/FilterDesign.h"

#include <ostream>

namespace orvane::hrtf {

// One line per frequency from 50 Hz to half the sample rate: the frequency,
// then for each role in engine order the measured left, measured right,
// fitted left and fitted right magnitudes in dB. The measurement is scaled by
// the fit's gain and left out ("?") above its own half sample rate.
void WritePlotData(std::ostream& out, const ConfigDesign& design, const Targets& targets);

}  // namespace orvane::hrtf
