// The virtualizer engine's early response, modelled from its fixed values:
// for a unit impulse on one loudspeaker role, what reaches each ear before the
// first reverberation line returns (no line returns earlier than 12 ms).
//
// An ear hears a role through two paths: the role's direct signal through the
// output section's three taps for that role (only the role's own side; the
// centre reaches both ears), and the FIR filters, whose outputs are weighted
// per ear and pass the output section's (0.5, 1, 0.5) ear-sum taps.
#pragma once

#include <array>
#include <span>
#include <vector>

namespace orvane::hrtf {

inline constexpr int kFilterCount = 7;  // centre, then sum and difference of the front, side and rear pairs
inline constexpr int kRoleCount = 7;

enum class Ear { Left, Right };

// In the engine's own order.
enum class Role { FrontLeft, Centre, FrontRight, SideLeft, SideRight, RearLeft, RearRight };

struct RoleInfo {
    Role role;
    const char* name;
    double azimuthDegrees;  // the loudspeaker it stands for: positive to the left, elevation 0
    int group;              // 0 centre, 1 front, 2 side, 3 rear
    int side;               // +1 left, -1 right, 0 centre
};

const RoleInfo& InfoOf(Role role);
std::array<Role, kRoleCount> AllRoles();

struct ConfigModel {
    int config;
    double sampleRate;
    std::array<int, kFilterCount> firLength;
    std::array<std::array<double, 3>, 4> directTaps;  // output-section taps of the centre, front, side and rear signals
};

// Configurations 0, 1, 2, 16 and 17 in this order.
std::span<const ConfigModel> AllConfigs();
const ConfigModel& ConfigByNumber(int config);

// One filter set: taps of the seven filters, tap k on delay 2(k + 1).
using FilterSet = std::array<std::vector<double>, kFilterCount>;

// How a role reaches one ear: ear = direct + earSum * sum_j weight[j] * H_j.
struct EarPath {
    std::array<double, 3> direct;
    std::array<double, kFilterCount> weight;
};

EarPath PathOf(const ConfigModel& model, Role role, Ear ear);

inline constexpr std::array<double, 3> kEarSumTaps = {0.5, 1.0, 0.5};

// The first `frames` samples of the ear's response to a unit impulse on the role.
std::vector<double> EarlyImpulseResponse(const ConfigModel& model, const FilterSet& taps, Role role, Ear ear,
                                         int frames);

}  // namespace orvane::hrtf
