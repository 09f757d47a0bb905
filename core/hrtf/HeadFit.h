// The run-time fitter: from a listener's measured set (a SOFA file) to the
// engine's filter set for every rate it serves, with the report of the fit.
// Not real-time (about a second for KEMAR, twice that for a set that needs a
// second fit); errors are returned, never thrown.
#pragma once

#include "core/hb/hb_filter_set.h"
#include "core/hrtf/CueReport.h"
#include "core/hrtf/FilterFile.h"

#include <functional>
#include <string>
#include <vector>

namespace orvane::hrtf {

// Where the fit found each loudspeaker's direction in the set.
struct RoleDirections {
    Role role;
    Direction used;
    double distanceDegrees;
    Direction mirrorUsed;  // the other side's, for the symmetric part
    double mirrorDistanceDegrees;
    Asymmetry asymmetry;
};

struct ConfigFit {
    int config;
    double sampleRate;
    double gain;
    double relativeMagnitudeError;
};

struct HeadFit {
    hb_filter_set filters{};
    double setRate = 0.0;
    std::size_t setLength = 0;
    std::vector<RoleDirections> directions;
    std::vector<ConfigFit> configs;
    std::vector<RoleCues> cues;  // rendered through the engine with `filters`
    WorstErrors worst;
    Asymmetry worstAsymmetry;
    double cueBandWeight = 1.0;  // above 1 when a second fit weighted the checked bands
};

// The share of the work done (0 to 1) and what comes next.
using FitProgress = std::function<void(double fraction, const std::string& stage)>;

// On failure `error` names the file and the reason and `out` is unchanged.
bool FitHead(const std::string& sofaPath, const FitProgress& progress, HeadFit& out, std::string& error);

// The report of a fit as a listener reads it (Markdown): the set, the
// directions used, how asymmetric it was, the fit's error per configuration
// and the cue table. `source` names the set.
std::string HeadFitReport(const std::string& source, const HeadFit& fit);

// A fit as a filter file holds it: its filters, `source` and its report.
FilterFileContents FilterFileOfFit(const std::string& source, const HeadFit& fit);

}  // namespace orvane::hrtf
