/*
 * Writes one configuration's fitted and measured responses as a text table for plotting. The outer
 * loop walks a fixed number of log-spaced frequencies, and each row evaluates the targets and the
 * model at that frequency for every role.
 */
#include "design-tools/hrtf/PlotData.h"

#include <cmath>
#include <cstdio>

namespace orvane::hrtf {
namespace {

constexpr int kPoints = 400;
constexpr double kLowestHz = 50.0;

void WriteDecibels(std::ostream& out, std::complex<double> value)
{
    char text[32];
    // The small offset keeps the logarithm finite: a magnitude of 0 prints as -240.000.
    std::snprintf(text, sizeof text, " %.3f", 20.0 * std::log10(std::abs(value) + 1e-12));
    out << text;
}

}  // namespace

void WritePlotData(std::ostream& out, const ConfigDesign& design, const Targets& targets)
{
    const ConfigModel& model = *design.model;
    const double highest = 0.5 * model.sampleRate;
    out << "# Hz, then per role (engine order): measured L, measured R, fitted L, fitted R [dB]\n";
    for (int i = 0; i < kPoints; ++i) {
        // The exponent runs from 0 to 1, so the rows are equal ratios apart. At 48000 Hz they go
        // from 50 to 24000 Hz.
        const double hz = kLowestHz * std::pow(highest / kLowestHz, i / (kPoints - 1.0));
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", hz);
        out << text;
        for (Role role : AllRoles()) {
            const DirectionTarget& target = targets[static_cast<int>(role)];
            for (Ear ear : {Ear::Left, Ear::Right}) {
                if (hz <= 0.5 * target.SampleRate()) {
                    WriteDecibels(out, design.gain * target.Response(ear, hz));
                } else {
                    // The placeholder keeps the column count constant, so later columns do not
                    // shift.
                    out << " ?";
                }
            }
            for (Ear ear : {Ear::Left, Ear::Right}) {
                WriteDecibels(out, ModelResponse(model, design.taps, role, ear, hz));
            }
        }
        out << "\n";
    }
}

}  // namespace orvane::hrtf
