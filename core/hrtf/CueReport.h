// The interaural cues of every role of every configuration, rendered through
// the engine, beside the measured set's for the same direction.
#pragma once

#include "core/hrtf/BinauralCues.h"
#include "core/hrtf/FilterDesign.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace orvane::hrtf {

// Targets: time differences within 30 us; level differences within 3 dB in
// the octave bands from 500 Hz to 4 kHz (the others are reported as measured).
inline constexpr double kItdToleranceSeconds = 30e-6;
inline constexpr double kIldToleranceDb = 3.0;
inline constexpr std::size_t kFirstCheckedBand = 1;  // 500 Hz
inline constexpr std::size_t kLastCheckedBand = 4;   // 4 kHz

struct RoleCues {
    int config;
    Role role;
    Cues rendered;
    Cues measured;
};

// The engine's response to an impulse on a role, in one configuration.
using ImpulseRenderer = std::function<EarPair(const ConfigModel& model, Role role, int frames)>;

std::vector<RoleCues> MeasureAllRoles(const Targets& targets, const ImpulseRenderer& render);

struct WorstErrors {
    double itdSeconds = 0.0;
    double ildCheckedDb = 0.0;  // 500 Hz to 4 kHz
    double ildOtherDb = 0.0;    // 250 Hz and 8 kHz
};
WorstErrors WorstOf(const std::vector<RoleCues>& cues);
bool TargetsMet(const WorstErrors& worst);

// A Markdown table, one row per configuration and role, and the worst errors;
// `setName` names the measured set in the table's heading.
void WriteCueTable(std::ostream& out, const std::vector<RoleCues>& cues, const std::string& setName);

}  // namespace orvane::hrtf
