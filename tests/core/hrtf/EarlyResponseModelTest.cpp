// The design's model of the engine's early response against the engine itself.
#include "core/hrtf/EarlyResponseModel.h"
#include "core/hrtf/EngineRender.h"

#include "core/hb/hb_fir_taps.h"

#include <gtest/gtest.h>

#include <span>

namespace orvane::hrtf {
namespace {

// Cuts a configuration's single table of taps into its filters. The table holds them end to end,
// so filter j starts where the lengths before it add up to, and the order of firLength decides
// which taps it gets. Each configuration passed in needs a case in the switch.
FilterSet CompiledTaps(const ConfigModel& model)
{
    std::span<const float> all;
    switch (model.config) {
    case 0: all = hb_fir_taps_config0; break;
    case 1: all = hb_fir_taps_config1; break;
    case 2: all = hb_fir_taps_config2; break;
    case 16: all = hb_fir_taps_config16; break;
    case 17: all = hb_fir_taps_config17; break;
    }
    FilterSet taps;
    std::size_t next = 0;
    for (int j = 0; j < kFilterCount; ++j) {
        taps[j].assign(all.begin() + next, all.begin() + next + model.firLength[j]);
        next += model.firLength[j];
    }
    // The lengths must use up the table exactly; taps left over would mean that firLength and the
    // table disagree on where filters end.
    EXPECT_EQ(next, all.size()) << "configuration " << model.config;
    return taps;
}

// The first reverberation return arrives at frame D1 + 1 >= 400 in every
// configuration, so the first 400 frames are the early response alone.
TEST(EarlyResponseModel, MatchesTheEngineBeforeTheFirstReturn)
{
    constexpr int kFrames = 400;
    for (const ConfigModel& model : AllConfigs()) {
        const FilterSet taps = CompiledTaps(model);
        for (Role role : AllRoles()) {
            // The engine side gets the configuration by number, the model side as data together
            // with the compiled taps, and the two must agree frame by frame in both ears.
            const EarPair rendered = RenderImpulse(model.config, role, kFrames);
            const std::vector<double> left = EarlyImpulseResponse(model, taps, role, Ear::Left, kFrames);
            const std::vector<double> right = EarlyImpulseResponse(model, taps, role, Ear::Right, kFrames);
            for (int n = 0; n < kFrames; ++n) {
                // ASSERT ends the whole test at the first frame that differs, so the roles and
                // configurations after it are then not tried.
                ASSERT_NEAR(rendered.left[n], left[n], 1e-6)
                    << "configuration " << model.config << ", " << InfoOf(role).name << ", left, frame " << n;
                ASSERT_NEAR(rendered.right[n], right[n], 1e-6)
                    << "configuration " << model.config << ", " << InfoOf(role).name << ", right, frame " << n;
            }
        }
    }
}

TEST(EarlyResponseModel, DirectPathReachesOnlyTheRolesOwnSide)
{
    const ConfigModel& model = ConfigByNumber(0);
    EXPECT_NE(PathOf(model, Role::SideLeft, Ear::Left).direct[0], 0.0);
    EXPECT_EQ(PathOf(model, Role::SideLeft, Ear::Right).direct[0], 0.0);
    EXPECT_EQ(PathOf(model, Role::RearRight, Ear::Left).direct[0], 0.0);
    // A centre source has no side of its own, so its direct path must weigh the same in both ears.
    EXPECT_DOUBLE_EQ(PathOf(model, Role::Centre, Ear::Left).direct[0], PathOf(model, Role::Centre, Ear::Right).direct[0]);
    // The difference filter enters the two ears with opposite signs.
    EXPECT_DOUBLE_EQ(PathOf(model, Role::FrontRight, Ear::Left).weight[2],
                     -PathOf(model, Role::FrontRight, Ear::Right).weight[2]);
    // 3 falls in the gap between configurations 2 and 16, and the lookup must throw rather than
    // return a neighbour.
    EXPECT_THROW(ConfigByNumber(3), std::invalid_argument);
}

}  // namespace
}  // namespace orvane::hrtf
