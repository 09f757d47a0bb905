#include "core/hrtf/HeadFit.h"

#include "core/hrtf/EngineRender.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <new>
#include <sstream>

namespace orvane::hrtf {
namespace {

// Shares of the work, as measured on KEMAR: the five fits take most of it.
constexpr double kLoaded = 0.03;
constexpr double kTargetsBuilt = 0.10;
constexpr double kFitted = 0.95;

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

    const double perConfig = (kFitted - kTargetsBuilt) / static_cast<double>(AllConfigs().size());
    double done = kTargetsBuilt;
    Report(progress, done, "fitting " + RateText(AllConfigs().front().sampleRate));
    const std::vector<ConfigDesign> designs = DesignAllConfigs(targets, FitOptions{}, [&](const ConfigModel& model) {
        done += perConfig;
        const std::size_t next = static_cast<std::size_t>(&model - AllConfigs().data()) + 1;
        Report(progress, done,
               next < AllConfigs().size() ? "fitting " + RateText(AllConfigs()[next].sampleRate) : "measuring the cues");
    });
    for (const ConfigDesign& design : designs) {
        fit.configs.push_back({design.model->config, design.model->sampleRate, design.gain,
                               design.relativeMagnitudeError});
    }
    fit.filters = FilterSetOf(designs);
    fit.cues = MeasureAllRoles(targets, [&fit](const ConfigModel& model, Role role, int frames) {
        return RenderImpulse(fit.filters, model.config, role, frames);
    });
    fit.worst = WorstOf(fit.cues);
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

}  // namespace orvane::hrtf
