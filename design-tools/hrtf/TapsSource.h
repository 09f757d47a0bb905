// Writes the designed taps as the C++ source core/hb/hb_fir_taps.cpp.
#pragma once

#include "core/hrtf/FilterDesign.h"

#include <ostream>
#include <vector>

namespace orvane::hrtf {

void WriteTapsSource(std::ostream& out, const std::vector<ConfigDesign>& configs);

// A float printed so that it reads back as the same float, as a C++ literal.
std::string FloatLiteral(float value);

}  // namespace orvane::hrtf
