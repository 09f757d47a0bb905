// Writes the designed taps as the C++ source core/hb/hb_fir_taps.cpp.
#pragma once

#include "design-tools/hrtf/EarlyResponseModel.h"

#include <ostream>
#include <vector>

namespace orvane::hrtf {

struct ConfigTaps {
    const ConfigModel* model;
    FilterSet taps;  // already rounded to single precision
};

void WriteTapsSource(std::ostream& out, const std::vector<ConfigTaps>& configs);

// A float printed so that it reads back as the same float, as a C++ literal.
std::string FloatLiteral(float value);

}  // namespace orvane::hrtf
