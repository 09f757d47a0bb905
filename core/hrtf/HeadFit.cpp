#include "core/hrtf/HeadFit.h"

#include "core/hrtf/EngineRender.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <new>
#include <sstream>

namespace orvane::hrtf {
namespace {

// Shares of the work: the fits take most of it. A set that needs a second
// fit (see Fit) takes about twice as long as one that does not, which then
// jumps from the end of the first to done.
constexpr double kLoaded = 0.02;
constexpr double kTargetsBuilt = 0.06;
constexpr double kFirstFitted = 0.53;
constexpr double kSecondFitted = 1.0;
// The weight of the cue report's bands in a second fit.
constexpr double kCueBandWeight = 3.0;

void Report(const FitProgress& progress, double fraction, const std::string& stage)
{
    if (progress) {
        progress(fraction, stage);
    }
}

std::string RateText(double hz)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g kHz", hz / 1000.0);
    return text;
}

// How far a fit's cues are from the targets, the worse of the two in units
// of its tolerance: 1 or less meets both.
double Miss(const WorstErrors& worst)
{
    return std::fmax(worst.itdSeconds / kItdToleranceSeconds, worst.ildCheckedDb / kIldToleranceDb);
}

struct Attempt {
    std::vector<ConfigDesign> designs;
    hb_filter_set filters{};
    std::vector<RoleCues> cues;
    WorstErrors worst;
};

Attempt Design(const Targets& targets, const FitOptions& options, const FitProgress& progress, double from,
               double to)
{
    const double perConfig = (to - from) / static_cast<double>(AllConfigs().size());
    double done = from;
    Report(progress, done, "fitting " + RateText(AllConfigs().front().sampleRate));
    Attempt attempt;
    attempt.designs = DesignAllConfigs(targets, options, [&](const ConfigModel& model) {
        done += perConfig;
        const std::size_t next = static_cast<std::size_t>(&model - AllConfigs().data()) + 1;
        Report(progress, done,
               next < AllConfigs().size() ? "fitting " + RateText(AllConfigs()[next].sampleRate) : "measuring the cues");
    });
    attempt.filters = FilterSetOf(attempt.designs);
    attempt.cues = MeasureAllRoles(targets, [&attempt](const ConfigModel& model, Role role, int frames) {
        return RenderImpulse(attempt.filters, model.config, role, frames);
    });
    attempt.worst = WorstOf(attempt.cues);
    return attempt;
}

HeadFit Fit(const MeasuredSet& set, const FitProgress& progress)
{
    HeadFit fit;
    fit.setRate = set.SampleRate();
    fit.setLength = set.Length();
    Report(progress, kLoaded, "finding the loudspeakers' directions");
    const Targets targets = TargetsFor(set);
    for (Role role : AllRoles()) {
        const DirectionTarget& target = targets[static_cast<int>(role)];
        const Asymmetry& asymmetry = target.MeasuredAsymmetry();
        fit.directions.push_back({role, target.Used().direction, target.Used().distanceDegrees,
                                  target.UsedMirror().direction, target.UsedMirror().distanceDegrees, asymmetry});
        fit.worstAsymmetry.itdSeconds = std::fmax(fit.worstAsymmetry.itdSeconds, asymmetry.itdSeconds);
        fit.worstAsymmetry.ildDb = std::fmax(fit.worstAsymmetry.ildDb, asymmetry.ildDb);
    }

    // The compiled filters' own fit first, so that KEMAR gives them again
    // bit for bit. A head that it leaves short of the cue targets (heads
    // without pinnae, whose far ear is shadowed more deeply, are) is fitted
    // once more with the checked bands weighted, and the closer fit is kept.
    Attempt best = Design(targets, FitOptions{}, progress, kTargetsBuilt, kFirstFitted);
    if (!TargetsMet(best.worst)) {
        FitOptions weighted;
        weighted.cueBandWeight = kCueBandWeight;
        Attempt second = Design(targets, weighted, progress, kFirstFitted, kSecondFitted);
        fit.cueBandWeight = kCueBandWeight;
        if (Miss(second.worst) < Miss(best.worst)) {
            best = std::move(second);
        } else {
            fit.cueBandWeight = 1.0;
        }
    }
    for (const ConfigDesign& design : best.designs) {
        fit.configs.push_back({design.model->config, design.model->sampleRate, design.gain,
                               design.relativeMagnitudeError});
    }
    fit.filters = best.filters;
    fit.cues = std::move(best.cues);
    fit.worst = best.worst;
    Report(progress, 1.0, "done");
    return fit;
}

}  // namespace

bool FitHead(const std::string& sofaPath, const FitProgress& progress, HeadFit& out, std::string& error)
{
    bool loaded = false;
    try {
        Report(progress, 0.0, "reading " + sofaPath);
        const MeasuredSet set = MeasuredSet::Load(sofaPath);  // its errors name the file
        loaded = true;
        out = Fit(set, progress);
        return true;
    } catch (const std::bad_alloc&) {
        error = sofaPath + ": not enough memory to fit the set";
    } catch (const std::exception& e) {
        error = loaded ? sofaPath + ": " + e.what() : std::string(e.what());
    }
    return false;
}

std::string HeadFitReport(const std::string& source, const HeadFit& fit)
{
    std::ostringstream out;
    char text[256];
    out << "# Head-related filters fitted from " << source << "\n\n";
    std::snprintf(text, sizeof text, "Measured set: %g Hz, %zu samples per response.\n\n", fit.setRate,
                  fit.setLength);
    out << text;
    out << "Directions used (the nearest measured, azimuth and elevation in degrees) and how far the two sides "
           "differ there (half the sum of their cues; 0 for a symmetric head):\n\n"
           "| Role | Wanted | Used | Off by | Mirror used | Off by | Asymmetry ITD | Asymmetry ILD |\n"
           "|---|---|---|---|---|---|---|---|\n";
    for (const RoleDirections& d : fit.directions) {
        std::snprintf(text, sizeof text, "| %s | %.0f, 0 | %.1f, %.1f | %.1f | %.1f, %.1f | %.1f | %.0f us | %.2f dB |\n",
                      InfoOf(d.role).name, InfoOf(d.role).azimuthDegrees, d.used.azimuth, d.used.elevation,
                      d.distanceDegrees, d.mirrorUsed.azimuth, d.mirrorUsed.elevation, d.mirrorDistanceDegrees,
                      d.asymmetry.itdSeconds * 1e6, d.asymmetry.ildDb);
        out << text;
    }
    std::snprintf(text, sizeof text, "\nWorst asymmetry: %.0f us, %.2f dB (the filters follow the symmetric part).\n\n",
                  fit.worstAsymmetry.itdSeconds * 1e6, fit.worstAsymmetry.ildDb);
    out << text;
    if (fit.cueBandWeight != 1.0) {
        std::snprintf(text, sizeof text,
                      "The first fit missed the cue targets; these filters come from a second one that weights the "
                      "bands from 500 Hz to 4 kHz %g times.\n\n",
                      fit.cueBandWeight);
        out << text;
    }
    out << "Fit per configuration (relative error: rms magnitude error over the fit band, relative to the ear's "
           "level):\n\n| Config | Rate | Gain | Relative error |\n|---|---|---|---|\n";
    for (const ConfigFit& c : fit.configs) {
        std::snprintf(text, sizeof text, "| %d | %g Hz | %.4f | %.4f |\n", c.config, c.sampleRate, c.gain,
                      c.relativeMagnitudeError);
        out << text;
    }
    out << "\n";
    WriteCueTable(out, fit.cues, source);
    return out.str();
}

FilterFileContents FilterFileOfFit(const std::string& source, const HeadFit& fit)
{
    FilterFileContents contents;
    contents.filters = fit.filters;
    contents.source = source;
    contents.report = HeadFitReport(source, fit);
    return contents;
}

}  // namespace orvane::hrtf
