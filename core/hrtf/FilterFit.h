// Least-squares design of one configuration's seven FIR filters: the engine's
// whole early response for every role and both ears (direct path plus filter
// path) is fitted to G times the KEMAR target of the role's direction
// (DirectionTarget.h), on the complex frequency response over the fit band,
// every ear weighted by the inverse of its own smoothed level. The overall
// gain G is one more unknown of the same linear problem; since the filters
// can follow almost anything but the fixed direct paths (and any fixed
// filter) cannot, G is in effect the gain at which the fixed parts fit best.
#pragma once

#include "core/hrtf/EarlyResponseModel.h"
#include "core/hrtf/DirectionTarget.h"

#include <array>
#include <optional>
#include <vector>

namespace orvane::hrtf {

struct FitOptions {
    double lowHz = 100.0;
    double highHz = 16000.0;  // further limited to 0.45 times the engine's and the set's sample rate
    int pointsPerOctave = 48;
    double ridge = 1e-6;      // Tikhonov weight on the taps, relative to the mean diagonal of the normal equations
    double magnitudeOnlyAboveHz = 1500.0;
    int magnitudePasses = 20;
    // Extra weight on the octave bands whose level differences the cue
    // report checks (500 Hz to 4 kHz, from their lower to their upper edge).
    double cueBandWeight = 1.0;
};

struct FitResult {
    FilterSet taps;
    double gain = 0.0;
    double relativeMagnitudeError = 0.0;  // rms magnitude error relative to the ear's level, over the fit band
};

// The fit band's frequencies, spaced evenly on a logarithmic scale.
std::vector<double> FitFrequencies(const ConfigModel& model, const FitOptions& options, double setRate);

using FixedFilters = std::array<std::optional<std::vector<double>>, kFilterCount>;

// `targets` holds one DirectionTarget per role in the engine's role order. Filters
// given in `fixed` keep their taps; their lengths must match the model's.
FitResult FitFilters(const ConfigModel& model, const std::array<DirectionTarget, kRoleCount>& targets,
                     const FixedFilters& fixed, const FitOptions& options);

// The model's frequency response for a role and ear with the given taps.
std::complex<double> ModelResponse(const ConfigModel& model, const FilterSet& taps, Role role, Ear ear, double hz);

}  // namespace orvane::hrtf
