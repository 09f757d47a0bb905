// The run-time fitter on the test sets (written by sets/make_test_sets.py):
// every good set's own cues through the engine with its fitted filters,
// KEMAR's compiled filters again, what a set's grid and asymmetry report,
// and a clear error for every broken file.
#include "core/hrtf/HeadFit.h"

#include "core/hrtf/EngineRender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>

namespace orvane::hrtf {
namespace {

std::string SetPath(const std::string& name) { return std::string(ORVANE_HRTF_TEST_SETS) + "/" + name; }

struct GoodSet {
    const char* name;  // a test set, or KEMAR's own file
    double rate;
};

const GoodSet kGoodSets[] = {
    {"sphere-87mm-48k.sofa", 48000}, {"sphere-60mm-96k.sofa", 96000}, {"kemar-itd-75.sofa", 44100},
    {"kemar-48k.sofa", 48000},       {"kemar-uneven.sofa", 44100},    {kDefaultKemarPath, 44100},
};

std::string PathOf(const std::string& name) { return name.front() == '/' ? name : SetPath(name); }

struct Fitted {
    HeadFit fit;
    std::vector<std::pair<double, std::string>> progress;
};

// Each set is fitted once for all tests (a fit takes seconds).
const Fitted& FitOf(const std::string& name)
{
    static std::map<std::string, Fitted> fits;
    auto found = fits.find(name);
    if (found == fits.end()) {
        Fitted fitted;
        std::string error;
        const bool ok = FitHead(
            PathOf(name), [&](double fraction, const std::string& stage) { fitted.progress.emplace_back(fraction, stage); },
            fitted.fit, error);
        EXPECT_TRUE(ok) << error;
        found = fits.emplace(name, std::move(fitted)).first;
    }
    return found->second;
}

// The fitted filters, played by the engine, against the set's own cues,
// measured here afresh from the set.
TEST(HeadFit, EverySetKeepsItsOwnCuesThroughTheEngine)
{
    for (const GoodSet& set : kGoodSets) {
        SCOPED_TRACE(set.name);
        const HeadFit& fit = FitOf(set.name).fit;
        EXPECT_EQ(fit.setRate, set.rate);
        const std::vector<RoleCues> cues =
            MeasureAllRoles(TargetsFor(MeasuredSet::Load(PathOf(set.name))),
                            [&](const ConfigModel& model, Role role, int frames) {
                                return RenderImpulse(fit.filters, model.config, role, frames);
                            });
        ASSERT_EQ(cues.size(), 35u);
        for (const RoleCues& c : cues) {
            SCOPED_TRACE(std::to_string(c.config) + " " + InfoOf(c.role).name);
            EXPECT_NEAR(c.rendered.itdSeconds, c.measured.itdSeconds, 30e-6);
            for (std::size_t b = kFirstCheckedBand; b <= kLastCheckedBand; ++b) {
                EXPECT_NEAR(c.rendered.ildDb[b], c.measured.ildDb[b], 3.0) << kOctaveCentresHz[b] << " Hz";
            }
            if (InfoOf(c.role).side != 0) {  // a left source leads on the left
                EXPECT_GT(c.rendered.itdSeconds * InfoOf(c.role).side, 100e-6);
            }
        }
        EXPECT_TRUE(TargetsMet(fit.worst));
    }
}

double RenderedItd(const HeadFit& fit, int config, Role role)
{
    for (const RoleCues& c : fit.cues) {
        if (c.config == config && c.role == role) {
            return c.rendered.itdSeconds;
        }
    }
    ADD_FAILURE() << "no cues of configuration " << config;
    return 0.0;
}

TEST(HeadFit, SmallerHeadsGiveSmallerTimeDifferences)
{
    const HeadFit& kemar = FitOf(kDefaultKemarPath).fit;
    const HeadFit& scaled = FitOf("kemar-itd-75.sofa").fit;
    const HeadFit& large = FitOf("sphere-87mm-48k.sofa").fit;
    const HeadFit& small = FitOf("sphere-60mm-96k.sofa").fit;
    for (const ConfigModel& model : AllConfigs()) {
        for (Role role : {Role::FrontLeft, Role::SideLeft, Role::RearLeft}) {
            SCOPED_TRACE(std::to_string(model.config) + " " + InfoOf(role).name);
            const double reference = RenderedItd(kemar, model.config, role);
            EXPECT_LT(RenderedItd(small, model.config, role), reference);
            EXPECT_LT(RenderedItd(small, model.config, role), RenderedItd(large, model.config, role));
            // A quarter less, give or take the fit's error.
            EXPECT_NEAR(RenderedItd(scaled, model.config, role), 0.75 * reference, 40e-6);
        }
    }
}

TEST(HeadFit, KemarGivesTheCompiledFiltersBitForBit)
{
    const HeadFit& fit = FitOf(kDefaultKemarPath).fit;
    hb_filter_set builtin{};
    hb_builtin_filter_set(&builtin);
    EXPECT_EQ(std::memcmp(&fit.filters, &builtin, sizeof builtin), 0);
    EXPECT_EQ(fit.cueBandWeight, 1.0);
    EXPECT_EQ(fit.worstAsymmetry.itdSeconds, 0.0);
    EXPECT_EQ(fit.worstAsymmetry.ildDb, 0.0);
}

// KEMAR made uneven: the reader puts the ears back in place and applies the
// set's delays, the report gives the asymmetry, and the symmetric part that
// the filters follow is KEMAR's own.
TEST(HeadFit, AsymmetricEarsAreReportedAndTheirSymmetricPartFitted)
{
    struct Case {
        const char* set;
        double itdSeconds;  // the asymmetry made
        double ildDb;
    };
    const Case cases[] = {
        {"kemar-uneven.sofa", 1.0 / 44100.0, 1.5},   // right ear louder and a sample later, listed first
        {"kemar-delayed.sofa", 3.0 / 44100.0, 0.0},  // right ear's Data.Delay three samples longer
    };
    const HeadFit& kemar = FitOf(kDefaultKemarPath).fit;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        const HeadFit& uneven = FitOf(c.set).fit;
        for (const RoleDirections& d : uneven.directions) {
            SCOPED_TRACE(InfoOf(d.role).name);
            EXPECT_NEAR(d.asymmetry.itdSeconds, c.itdSeconds, 3e-6);
            EXPECT_NEAR(d.asymmetry.ildDb, c.ildDb, 0.1);
        }
        ASSERT_EQ(uneven.cues.size(), kemar.cues.size());
        for (std::size_t i = 0; i < uneven.cues.size(); ++i) {
            SCOPED_TRACE(std::to_string(uneven.cues[i].config) + " " + InfoOf(uneven.cues[i].role).name);
            EXPECT_NEAR(uneven.cues[i].measured.itdSeconds, kemar.cues[i].measured.itdSeconds, 3e-6);
            for (std::size_t b = 0; b < kOctaveCentresHz.size(); ++b) {
                EXPECT_NEAR(uneven.cues[i].measured.ildDb[b], kemar.cues[i].measured.ildDb[b], 0.2);
            }
        }
        EXPECT_TRUE(TargetsMet(uneven.worst));
    }
}

TEST(HeadFit, ReportsTheMeasuredDirectionsUsed)
{
    struct Case {
        const char* set;
        double fewestDegrees;  // the grid's offsets from the loudspeakers
        double mostDegrees;
    };
    const Case cases[] = {
        {"sphere-87mm-48k.sofa", 0.0, 1e-3},  // KEMAR's grid holds every loudspeaker direction
        {"sphere-60mm-96k.sofa", 0.1, kFarthestDirectionDegrees},  // an even grid on the sphere holds none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        const HeadFit& fit = FitOf(c.set).fit;
        ASSERT_EQ(fit.directions.size(), static_cast<std::size_t>(kRoleCount));
        for (const RoleDirections& d : fit.directions) {
            const double azimuth = InfoOf(d.role).azimuthDegrees;
            EXPECT_NEAR(d.distanceDegrees, AngleBetween(d.used, {azimuth, 0.0}), 1e-9);
            EXPECT_NEAR(d.mirrorDistanceDegrees, AngleBetween(d.mirrorUsed, {-azimuth, 0.0}), 1e-9);
            EXPECT_GE(d.distanceDegrees, c.fewestDegrees) << InfoOf(d.role).name;
            EXPECT_LE(d.distanceDegrees, c.mostDegrees) << InfoOf(d.role).name;
        }
        const std::string report = HeadFitReport(c.set, fit);
        EXPECT_NE(report.find(std::string("# Head-related filters fitted from ") + c.set), std::string::npos);
        EXPECT_NE(report.find("| rear right | -135, 0 |"), std::string::npos) << report;
    }
}

TEST(HeadFit, ProgressRisesFromStartToDone)
{
    const std::vector<std::pair<double, std::string>>& progress = FitOf("kemar-48k.sofa").progress;
    ASSERT_GE(progress.size(), 7u);  // reading, directions, five rates and more
    EXPECT_EQ(progress.front().first, 0.0);
    EXPECT_EQ(progress.back().first, 1.0);
    for (std::size_t i = 1; i < progress.size(); ++i) {
        EXPECT_GE(progress[i].first, progress[i - 1].first) << progress[i].second;
        EXPECT_FALSE(progress[i].second.empty());
    }
}

TEST(HeadFit, BrokenFilesGiveAClearErrorAndNoFilters)
{
    struct Case {
        const char* file;
        const char* reason;
    };
    const Case cases[] = {
        {"absent.sofa", "cannot read the SOFA file"},
        {"truncated.sofa", "cannot read the SOFA file"},
        {"corrupt.sofa", "cannot read the SOFA file"},
        {"not-sofa.sofa", "cannot read the SOFA file"},
        {"no-horizontal.sofa", "no measured direction within 15 degrees of azimuth 30, elevation 0"},
        {"single-ear.sofa", "a single-ear set"},
        {"rate-8k.sofa", "unsupported sample rate 8000 Hz"},
        {"not-a-number.sofa", "not a finite number"},
        {"silent.sofa", "a silent response"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        HeadFit out;
        out.setRate = -1.0;
        out.filters.taps[0][0] = 7.0f;
        std::string error;
        EXPECT_FALSE(FitHead(SetPath(c.file), {}, out, error));
        EXPECT_EQ(error.rfind(SetPath(c.file) + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(out.setRate, -1.0);
        EXPECT_EQ(out.filters.taps[0][0], 7.0f);
        EXPECT_TRUE(out.cues.empty());
    }
}

}  // namespace
}  // namespace orvane::hrtf
