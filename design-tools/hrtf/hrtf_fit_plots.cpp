// Fits a measured set as orvane-hrtf does and writes the plot data of the
// fitted against the measured responses, one file per configuration
// (config<N>.dat, PlotData.h), for the documentation of a set.
//
//   hrtf_fit_plots --sofa FILE --plot-data DIR

#include "core/hrtf/HeadFit.h"
#include "design-tools/hrtf/PlotData.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <string>

using namespace orvane::hrtf;

namespace {

// Rebuilds the design that WritePlotData expects from the packed result of a fit. The design
// points to the model instead of copying it, so the model must outlive the design.
ConfigDesign DesignOf(const HeadFit& fit, const ConfigModel& model, int entry)
{
    ConfigDesign design{&model, {}, 0.0, 0.0};
    int next = 0;
    for (int j = 0; j < kFilterCount; ++j) {
        // The filters lie end to end in one row, so next is the sum of the lengths before this
        // one. With lengths 30 and 20, the first takes taps 0 to 29 and the second 30 to 49.
        design.taps[j].assign(fit.filters.taps[entry] + next, fit.filters.taps[entry] + next + model.firLength[j]);
        next += model.firLength[j];
    }
    // The gain is found by configuration number, not by entry. Without a match it stays 0.
    for (const ConfigFit& c : fit.configs) {
        if (c.config == model.config) {
            design.gain = c.gain;
            design.relativeMagnitudeError = c.relativeMagnitudeError;
        }
    }
    return design;
}

}  // namespace

int main(int argc, char** argv)
{
    // Both options are required, in this order.
    if (argc != 5 || std::strcmp(argv[1], "--sofa") != 0 || std::strcmp(argv[3], "--plot-data") != 0) {
        std::fprintf(stderr, "usage: hrtf_fit_plots --sofa FILE --plot-data DIR\n");
        return 2;
    }
    const std::string sofa = argv[2];
    const std::string dir = argv[4];
    HeadFit fit;
    std::string error;
    if (!FitHead(sofa, {}, fit, error)) {
        std::fprintf(stderr, "hrtf_fit_plots: %s\n", error.c_str());
        return 1;
    }
    try {
        const Targets targets = TargetsFor(MeasuredSet::Load(sofa));
        // Counts along with AllConfigs(), so the rows of fitted taps must be in that same order.
        int entry = 0;
        for (const ConfigModel& model : AllConfigs()) {
            const std::string path = dir + "/config" + std::to_string(model.config) + ".dat";
            std::ofstream out(path);
            WritePlotData(out, DesignOf(fit, model, entry++), targets);
            // Closing before the test flushes the data. The test also catches a file that could
            // not be opened, because writes to a failed stream do nothing.
            out.close();
            if (!out) {
                std::fprintf(stderr, "hrtf_fit_plots: cannot write %s\n", path.c_str());
                return 1;
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "hrtf_fit_plots: %s\n", e.what());
        return 1;
    }
    return 0;
}
