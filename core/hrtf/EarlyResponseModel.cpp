/*
 * The tables hold the engine's roles, gains, filter lengths and output taps, and the functions
 * below turn them into an impulse response. PathOf reduces a role and an ear to three direct taps
 * and a weight for each filter. EarlyImpulseResponse adds the direct taps and the weighted
 * filters, spread by the ear-sum taps, into one signal. The response is linear in the filter taps.
 */
#include "core/hrtf/EarlyResponseModel.h"

#include <stdexcept>
#include <string>

namespace orvane::hrtf {
namespace {

// The engine computes in single precision: the model uses the same values.
constexpr double F(float value) { return value; }

// InfoOf indexes this table by the enum value, so the rows must keep the order of Role.
const std::array<RoleInfo, kRoleCount> kRoles = {{
    {Role::FrontLeft, "front left", 30.0, 1, +1},
    {Role::Centre, "centre", 0.0, 0, 0},
    {Role::FrontRight, "front right", -30.0, 1, -1},
    {Role::SideLeft, "side left", 90.0, 2, +1},
    {Role::SideRight, "side right", -90.0, 2, -1},
    {Role::RearLeft, "rear left", 135.0, 3, +1},
    {Role::RearRight, "rear right", -135.0, 3, -1},
}};

// Direct gains of the centre, front, side and rear signals.
const std::array<double, 4> kDirectGain = {F(1.0f), F(1.0f), F(0.8200073f), F(0.90997314f)};

// Each pair feeds its sum filter with 0.5 (left + right) and its difference
// filter with 0.5 (left - right); the right ear takes the differences negated.
constexpr double kPairWeight = 0.5;

// A row holds the configuration number, the sample rate, the seven filter lengths and then three
// direct taps each for the centre, front, side and rear groups, in the order of RoleInfo::group.
const std::array<ConfigModel, 5> kConfigs = {{
    {0, 48000.0, {16, 16, 16, 20, 20, 18, 18},
     {{{F(0.27835083f), F(0.008270264f), F(-0.14730835f)},
       {F(0.4124756f), F(-0.019042969f), F(-0.12780762f)},
       {F(0.5018921f), F(-0.005554199f), F(-0.050231934f)},
       {F(0.42822266f), F(-0.049926758f), F(-0.026062012f)}}}},
    {1, 44100.0, {15, 15, 15, 19, 19, 17, 17},
     {{{F(0.28814697f), F(-0.018188477f), F(-0.06954956f)},
       {F(0.43225098f), F(-0.068847656f), F(-0.011962891f)},
       {F(0.50738525f), F(-0.02722168f), F(-0.047424316f)},
       {F(0.41784668f), F(-0.042236328f), F(-0.042785645f)}}}},
    {2, 32000.0, {10, 10, 10, 13, 13, 12, 12},
     {{{F(0.31939697f), F(-0.10128784f), F(0.2170105f)},
       {F(0.4232788f), F(-0.09338379f), F(0.22216797f)},
       {F(0.50982666f), F(-0.05126953f), F(0.04949951f)},
       {F(0.42364502f), F(-0.06964111f), F(-0.0059814453f)}}}},
    {16, 96000.0, {34, 34, 34, 42, 42, 38, 38},
     {{{F(0.20553589f), F(0.0769043f), F(0.05065918f)},
       {F(0.2958374f), F(0.105651855f), F(0.06378174f)},
       {F(0.33605957f), F(0.13653564f), F(0.085510254f)},
       {F(0.36499023f), F(0.02947998f), F(0.021240234f)}}}},
    {17, 88200.0, {32, 32, 32, 40, 40, 36, 36},
     {{{F(0.20986938f), F(0.08111572f), F(0.045410156f)},
       {F(0.30187988f), F(0.11102295f), F(0.054504395f)},
       {F(0.34368896f), F(0.14447021f), F(0.0814209f)},
       {F(0.36743164f), F(0.030883789f), F(0.020629883f)}}}},
}};

}  // namespace

const RoleInfo& InfoOf(Role role) { return kRoles[static_cast<int>(role)]; }

std::array<Role, kRoleCount> AllRoles()
{
    std::array<Role, kRoleCount> roles{};
    for (int i = 0; i < kRoleCount; ++i) {
        roles[i] = kRoles[i].role;
    }
    return roles;
}

std::span<const ConfigModel> AllConfigs() { return kConfigs; }

// The number is searched for because it is not an index: configuration 16 stands at position 3. An
// unknown number throws.
const ConfigModel& ConfigByNumber(int config)
{
    for (const ConfigModel& m : kConfigs) {
        if (m.config == config) {
            return m;
        }
    }
    throw std::invalid_argument("no virtualizer configuration " + std::to_string(config));
}

// For the side right role, the right ear gets direct taps scaled by 0.8200073 and about +0.41 on
// filters 3 and 4. The left ear gets no direct taps, +0.41 on filter 3 and -0.41 on filter 4.
EarPath PathOf(const ConfigModel& model, Role role, Ear ear)
{
    const RoleInfo& info = InfoOf(role);
    const double gain = kDirectGain[info.group];
    EarPath path{};
    const int earSide = ear == Ear::Left ? +1 : -1;
    if (info.side == 0 || info.side == earSide) {
        for (int i = 0; i < 3; ++i) {
            path.direct[i] = gain * model.directTaps[info.group][i];
        }
    }
    if (info.group == 0) {
        // The centre is not halved, since it feeds its filter alone and not as half of a pair.
        path.weight[0] = gain;
    } else {
        // Groups 1, 2 and 3 have their sum filters at 1, 3 and 5, each followed by its difference
        // filter.
        const int sum = 2 * info.group - 1;
        path.weight[sum] = kPairWeight * gain;
        // The product of the two signs is positive when the ear is on the role's own side and
        // negative on the far side.
        path.weight[sum + 1] = kPairWeight * gain * info.side * earSide;
    }
    return path;
}

std::vector<double> EarlyImpulseResponse(const ConfigModel& model, const FilterSet& taps, Role role, Ear ear,
                                         int frames)
{
    const EarPath path = PathOf(model, role, ear);
    std::vector<double> response(frames, 0.0);
    // The second condition keeps responses shorter than three frames within bounds.
    for (int i = 0; i < 3 && i < frames; ++i) {
        response[i] += path.direct[i];
    }
    for (int j = 0; j < kFilterCount; ++j) {
        // A centre role uses one filter and a paired role two; the others contribute nothing.
        if (path.weight[j] == 0.0) {
            continue;
        }
        for (std::size_t k = 0; k < taps[j].size(); ++k) {
            const double tap = path.weight[j] * taps[j][k];
            for (int i = 0; i < 3; ++i) {
                // Filter taps lie two frames apart and each spreads over three, so neighbours
                // overlap: tap 0 reaches frames 2 to 4 and tap 1 frames 4 to 6. Frame 4 therefore
                // gets half of each, which is why the values are added. Whatever falls past the
                // requested frames is dropped.
                const std::size_t n = 2 * (k + 1) + i;
                if (n < response.size()) {
                    response[n] += tap * kEarSumTaps[i];
                }
            }
        }
    }
    return response;
}

}  // namespace orvane::hrtf
