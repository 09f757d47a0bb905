// The whole design: every configuration's seven filters from the KEMAR set,
// with configuration 0's centre and front sum filters held at their given taps.
#pragma once

#include "design-tools/hrtf/FilterFit.h"
#include "design-tools/hrtf/KemarSet.h"
#include "design-tools/hrtf/TapsSource.h"

#include <vector>

namespace orvane::hrtf {

struct ConfigDesign {
    ConfigTaps taps;     // rounded to single precision, as the engine holds them
    double gain;         // the overall gain G of the fit
    double relativeMagnitudeError;
};

std::array<KemarTarget, kRoleCount> TargetsFor(const KemarSet& set);

// The given filters of one configuration (none but in configuration 0).
FixedFilters FixedFiltersOf(const ConfigModel& model);

std::vector<ConfigDesign> DesignAllConfigs(const KemarSet& set, const FitOptions& options);

}  // namespace orvane::hrtf
