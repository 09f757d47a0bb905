// The design tool's building blocks: the solver, the float literals, the KEMAR
// reader's errors, and the shipped taps against the cue targets.
#include "design-tools/hrtf/CueReport.h"
#include "design-tools/hrtf/KemarSet.h"
#include "design-tools/hrtf/SymmetricSolve.h"
#include "design-tools/hrtf/TapsSource.h"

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

TEST(TapsSource, LiteralsReadBackAsTheSameFloat)
{
    const float values[] = {0.0f, 1.0f, -2.0f, 0.14974976f, -0.0005493164f, 1e-20f, 3.4e38f,
                            std::numeric_limits<float>::denorm_min()};
    for (float v : values) {
        const std::string literal = FloatLiteral(v);
        ASSERT_EQ(literal.back(), 'f') << literal;
        EXPECT_NE(literal.find_first_of(".e"), std::string::npos) << literal;  // a float literal, not "0f"
        EXPECT_EQ(std::strtof(literal.c_str(), nullptr), v) << literal;
    }
}

TEST(KemarSet, ReportsWhatIsMissing)
{
    EXPECT_THROW(KemarSet::Load("/nonexistent/set.sofa"), std::runtime_error);
    const KemarSet set = KemarSet::Load(kDefaultKemarPath);
    EXPECT_EQ(set.SampleRate(), 44100.0);
    EXPECT_EQ(&set.Horizontal(-30.0), &set.Horizontal(330.0));
    EXPECT_THROW(set.Horizontal(31.0), std::runtime_error);
}

// The committed taps, rendered through the engine, keep KEMAR's cues.
TEST(CueReport, ShippedTapsMeetTheTargets)
{
    const std::vector<RoleCues> cues = MeasureAllRoles(KemarSet::Load(kDefaultKemarPath));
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
