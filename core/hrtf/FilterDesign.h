// Every configuration's seven filters from a measured set, with configuration
// 0's centre and front sum filters held at their given taps.
#pragma once

#include "core/hb/hb_filter_set.h"
#include "core/hrtf/FilterFit.h"
#include "core/hrtf/MeasuredSet.h"

#include <functional>
#include <vector>

namespace orvane::hrtf {

struct ConfigDesign {
    const ConfigModel* model;
    FilterSet taps;  // rounded to single precision, as the engine holds them
    double gain;     // the overall gain G of the fit
    double relativeMagnitudeError;
};

using Targets = std::array<DirectionTarget, kRoleCount>;

// One target per role, in the engine's role order.
Targets TargetsFor(const MeasuredSet& set);

// The given filters of one configuration (none but in configuration 0).
FixedFilters FixedFiltersOf(const ConfigModel& model);

// Called after each configuration's fit.
using DesignProgress = std::function<void(const ConfigModel& done)>;

// Configurations in the order of AllConfigs().
std::vector<ConfigDesign> DesignAllConfigs(const Targets& targets, const FitOptions& options,
                                           const DesignProgress& progress = {});

// The designs as the engine takes them at run time.
hb_filter_set FilterSetOf(const std::vector<ConfigDesign>& designs);

}  // namespace orvane::hrtf
