// The interaural cues of every role of every configuration, rendered through
// the engine, beside KEMAR's for the same direction.
#pragma once

#include "design-tools/hrtf/BinauralCues.h"
#include "design-tools/hrtf/FilterDesign.h"

#include <ostream>
#include <vector>

namespace orvane::hrtf {

// Targets: time differences within 60 us; level differences within 3 dB in
// the octave bands from 500 Hz to 4 kHz (the others are reported as measured).
inline constexpr double kItdToleranceSeconds = 60e-6;
inline constexpr double kIldToleranceDb = 3.0;
inline constexpr std::size_t kFirstCheckedBand = 1;  // 500 Hz
inline constexpr std::size_t kLastCheckedBand = 4;   // 4 kHz

struct RoleCues {
    int config;
    Role role;
    Cues rendered;
    Cues measured;
};

std::vector<RoleCues> MeasureAllRoles(const KemarSet& set);

struct WorstErrors {
    double itdSeconds = 0.0;
    double ildCheckedDb = 0.0;  // 500 Hz to 4 kHz
    double ildOtherDb = 0.0;    // 250 Hz and 8 kHz
};
WorstErrors WorstOf(const std::vector<RoleCues>& cues);

// A Markdown table, one row per configuration and role, and the worst errors.
void WriteCueTable(std::ostream& out, const std::vector<RoleCues>& cues);

}  // namespace orvane::hrtf
