/*
 * Each role of each configuration is rendered as an impulse, and its interaural cues are set
 * beside those of the role's target. MeasureAllRoles builds a flat list, which WorstOf reduces to
 * the largest errors and TargetsMet compares with the tolerances. WriteCueTable takes the same
 * list and derives the verdict itself, so the rows and the closing line cannot disagree. The
 * renderer is passed in as a function, which keeps the measuring apart from how the engine is
 * driven.
 */
#include "core/hrtf/CueReport.h"

#include <cmath>
#include <cstdio>

namespace orvane::hrtf {
namespace {

// Long enough for the cue windows, short of the first reverberation return.
constexpr double kRenderSeconds = 0.011;

}  // namespace

std::vector<RoleCues> MeasureAllRoles(const Targets& targets, const ImpulseRenderer& render)
{
    std::vector<RoleCues> all;
    for (const ConfigModel& model : AllConfigs()) {
        // The length follows the rate: 528 frames at 48 kHz and 485 at 44.1 kHz, where the longer
        // cue window takes 441.
        const int frames = static_cast<int>(std::lround(kRenderSeconds * model.sampleRate));
        for (Role role : AllRoles()) {
            const EarPair ears = render(model, role, frames);
            // The targets are indexed by the role's enum value, so they must stand in the order of
            // Role.
            all.push_back({model.config, role, MeasureCues(ears.left, ears.right, model.sampleRate),
                           targets[static_cast<int>(role)].MeasuredCues()});
        }
    }
    return all;
}

WorstErrors WorstOf(const std::vector<RoleCues>& cues)
{
    WorstErrors worst;
    for (const RoleCues& c : cues) {
        worst.itdSeconds = std::fmax(worst.itdSeconds, std::fabs(c.rendered.itdSeconds - c.measured.itdSeconds));
        for (std::size_t b = 0; b < kOctaveCentresHz.size(); ++b) {
            const double error = std::fabs(c.rendered.ildDb[b] - c.measured.ildDb[b]);
            // The reference lets one update serve both maxima: band 3 (2 kHz) raises the checked
            // one, bands 0 and 5 the other.
            double& slot = b >= kFirstCheckedBand && b <= kLastCheckedBand ? worst.ildCheckedDb : worst.ildOtherDb;
            slot = std::fmax(slot, error);
        }
    }
    return worst;
}

bool TargetsMet(const WorstErrors& worst)
{
    // Both limits are inclusive, and ildOtherDb has no say in the result.
    return worst.itdSeconds <= kItdToleranceSeconds && worst.ildCheckedDb <= kIldToleranceDb;
}

void WriteCueTable(std::ostream& out, const std::vector<RoleCues>& cues, const std::string& setName)
{
    out << "Rendered (" << setName << "): ITD in microseconds, ILD per octave band in dB, left over right.\n\n"
           "| Config | Role | ITD |";
    for (double hz : kOctaveCentresHz) {
        out << " ILD " << (hz < 1000 ? std::to_string(static_cast<int>(hz)) + " Hz"
                                     : std::to_string(static_cast<int>(hz / 1000)) + " kHz")
            << " |";
    }
    out << "\n|---|---|---|";
    for (std::size_t b = 0; b < kOctaveCentresHz.size(); ++b) {
        out << "---|";
    }
    out << "\n";
    char text[64];
    for (const RoleCues& c : cues) {
        // Each cell gives the rendered value first and the measured one in parentheses; an ITD of
        // 0.00025 s prints as 250.
        std::snprintf(text, sizeof text, "| %d | %s | %.0f (%.0f) |", c.config, InfoOf(c.role).name,
                      c.rendered.itdSeconds * 1e6, c.measured.itdSeconds * 1e6);
        out << text;
        for (std::size_t b = 0; b < kOctaveCentresHz.size(); ++b) {
            std::snprintf(text, sizeof text, " %.1f (%.1f) |", c.rendered.ildDb[b], c.measured.ildDb[b]);
            out << text;
        }
        out << "\n";
    }
    const WorstErrors worst = WorstOf(cues);
    const bool met = TargetsMet(worst);
    std::snprintf(text, sizeof text, "%.0f us", worst.itdSeconds * 1e6);
    out << "\nWorst ITD error: " << text;
    std::snprintf(text, sizeof text, "%.2f dB", worst.ildCheckedDb);
    out << "; worst ILD error 500 Hz to 4 kHz: " << text;
    std::snprintf(text, sizeof text, "%.2f dB", worst.ildOtherDb);
    out << "; at 250 Hz and 8 kHz: " << text << ". Targets (" << std::lround(kItdToleranceSeconds * 1e6) << " us, " << kIldToleranceDb << " dB) " << (met ? "met" : "NOT met")
        << ".\n";
}

}  // namespace orvane::hrtf
