// The fitter's building blocks: the solver, the set reader's directions, and
// the shipped taps against the cue targets.
#include "core/hrtf/CueReport.h"
#include "core/hrtf/EngineRender.h"
#include "core/hrtf/FourierTools.h"
#include "core/hrtf/MeasuredSet.h"
#include "core/hrtf/SymmetricSolve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace orvane::hrtf {
namespace {

TEST(SymmetricSolve, SolvesAndRejects)
{
    // A = [[4, 2, 0], [2, 5, 1], [0, 1, 3]], x = (1, -2, 3)
    const std::vector<double> a = {4, 2, 0, 2, 5, 1, 0, 1, 3};
    const std::vector<double> x = SolvePositiveDefinite(a, {0, -5, 7});
    EXPECT_NEAR(x[0], 1.0, 1e-12);
    EXPECT_NEAR(x[1], -2.0, 1e-12);
    EXPECT_NEAR(x[2], 3.0, 1e-12);
    EXPECT_THROW(SolvePositiveDefinite({1, 2, 2, 1}, {1, 1}), std::runtime_error);  // indefinite
    EXPECT_THROW(SolvePositiveDefinite({1, 0, 0}, {1, 1}), std::runtime_error);     // sizes disagree
}

// Two flat responses of 2 and 8 over a flat reference: the geometric mean is
// 4, at frame 0, whatever the delays, also for a response longer than the
// smallest transform holds.
TEST(FourierTools, MinimumPhaseOfTheGeometricMean)
{
    for (std::size_t length : {512u, 5000u}) {
        SCOPED_TRACE(length);
        std::vector<double> a(length, 0.0), b(length, 0.0), reference(length, 0.0);
        a[3] = 2.0;
        b[length - 10] = -8.0;
        reference[0] = 1.0;
        const std::vector<double> minimum = EqualisedMinimumPhase({&a, &b}, {&reference});
        ASSERT_EQ(minimum.size(), length);
        EXPECT_NEAR(minimum[0], 4.0, 1e-9);
        for (std::size_t n = 1; n < length; ++n) {
            ASSERT_NEAR(minimum[n], 0.0, 1e-9) << n;
        }
    }
    const std::vector<double> silent(64, 0.0), one = {1.0};
    EXPECT_THROW(EqualisedMinimumPhase({&silent}, {&one}), std::runtime_error);
}

TEST(MeasuredSet, FindsTheNearestDirection)
{
    EXPECT_THROW(MeasuredSet::Load("/nonexistent/set.sofa"), std::runtime_error);
    const MeasuredSet set = MeasuredSet::Load(kDefaultKemarPath);
    EXPECT_EQ(set.SampleRate(), 44100.0);
    EXPECT_EQ(set.Length(), 512u);
    const NearestMeasurement wrapped = set.Nearest({-30.0, 0.0});
    EXPECT_EQ(wrapped.measurement, set.Nearest({330.0, 0.0}).measurement);
    EXPECT_LT(wrapped.distanceDegrees, 1e-3);
    // KEMAR's horizontal ring is measured every 5 degrees.
    const NearestMeasurement between = set.Nearest({31.0, 0.0});
    EXPECT_NEAR(between.measurement->direction.azimuth, 30.0, 1e-3);
    EXPECT_NEAR(between.distanceDegrees, 1.0, 1e-3);
}

TEST(MeasuredSet, AnglesOnTheSphere)
{
    struct Case {
        Direction a, b;
        double degrees;
    };
    const Case cases[] = {
        {{0, 0}, {90, 0}, 90},   {{350, 0}, {10, 0}, 20}, {{0, 90}, {123, 90}, 0},
        {{30, 0}, {-30, 0}, 60}, {{0, 0}, {180, 0}, 180}, {{45, 45}, {45, -45}, 90},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(AngleBetween(c.a, c.b), c.degrees, 1e-6) << c.a.azimuth << "," << c.a.elevation;
    }
}

// The committed taps, rendered through the engine, keep KEMAR's cues.
TEST(CueReport, ShippedTapsMeetTheTargets)
{
    const std::vector<RoleCues> cues = MeasureAllRoles(
        TargetsFor(MeasuredSet::Load(kDefaultKemarPath)),
        [](const ConfigModel& model, Role role, int frames) { return RenderImpulse(model.config, role, frames); });
    ASSERT_EQ(cues.size(), 35u);
    const WorstErrors worst = WorstOf(cues);
    EXPECT_LE(worst.itdSeconds, kItdToleranceSeconds);
    EXPECT_LE(worst.ildCheckedDb, kIldToleranceDb);
    for (const RoleCues& c : cues) {
        if (InfoOf(c.role).side != 0) {  // a left source leads on the left and is louder there
            EXPECT_GT(c.rendered.itdSeconds * InfoOf(c.role).side, 0.0) << c.config << " " << InfoOf(c.role).name;
        }
    }
}

}  // namespace
}  // namespace orvane::hrtf
