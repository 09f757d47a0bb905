/*
 * Filter sets are designed here in three steps: a measured set becomes one target per role, the
 * targets are fitted in each configuration, and the results are packed into the engine's own
 * structure. FixedFiltersOf supplies the filters that are given in advance to the fit. The designs
 * hold taps already rounded to single precision, so packing them does not change their values.
 */
#include "core/hrtf/FilterDesign.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>

namespace orvane::hrtf {
namespace {

std::vector<double> AsDoubles(std::initializer_list<float> taps) { return {taps.begin(), taps.end()}; }

}  // namespace

Targets TargetsFor(const MeasuredSet& set)
{
    auto target = [&set](Role role) { return DirectionTarget(set, InfoOf(role).azimuthDegrees); };
    // The order must be that of Role, because the targets are looked up by the role's enum value.
    return {target(Role::FrontLeft), target(Role::Centre), target(Role::FrontRight), target(Role::SideLeft),
            target(Role::SideRight), target(Role::RearLeft), target(Role::RearRight)};
}

// Only configuration 0 has entries, for the centre filter and the front sum filter, each with the
// 16 taps its model length asks for. The rest stay empty.
FixedFilters FixedFiltersOf(const ConfigModel& model)
{
    FixedFilters fixed;
    if (model.config == 0) {
        fixed[0] = AsDoubles({0.14974976f, -0.077545166f, 0.010314941f, -0.03225708f, 0.031463623f, -0.016021729f,
                              0.021240234f, -0.011413574f, 0.011688232f, 0.010955811f, 0.0073242188f, 0.009552002f,
                              -0.00592041f, -0.0014953613f, -0.005126953f, -0.004119873f});
        fixed[1] = AsDoubles({0.13085938f, -0.09222412f, -0.024963379f, 0.07336426f, 0.061340332f, 0.025634766f,
                              0.0012817383f, -0.011108398f, 0.010070801f, 0.024169922f, 0.0072021484f,
                              0.0119018555f, -0.008239746f, 0.0018310547f, 0.0034179688f, -0.0005493164f});
    }
    return fixed;
}

std::vector<ConfigDesign> DesignAllConfigs(const Targets& targets, const FitOptions& options,
                                           const DesignProgress& progress)
{
    std::vector<ConfigDesign> designs;
    for (const ConfigModel& model : AllConfigs()) {
        FitResult fit = FitFilters(model, targets, FixedFiltersOf(model), options);
        for (std::vector<double>& filter : fit.taps) {
            for (double& tap : filter) {
                // Rounding here means that whoever reads the design sees the values the engine
                // will get. The gain and error stored below come from the fit before this
                // rounding.
                tap = static_cast<float>(tap);
            }
        }
        // The design keeps a pointer to the model, which stays valid because AllConfigs refers to
        // a static table.
        designs.push_back({&model, fit.taps, fit.gain, fit.relativeMagnitudeError});
        if (progress) {
            progress(model);
        }
    }
    return designs;
}

hb_filter_set FilterSetOf(const std::vector<ConfigDesign>& designs)
{
    // The structure starts zeroed, so a configuration without a design keeps zero taps.
    hb_filter_set set{};
    for (const ConfigDesign& design : designs) {
        const int* found = std::find(std::begin(hb_filter_set_config_numbers), std::end(hb_filter_set_config_numbers),
                                     design.model->config);
        const auto entry = static_cast<int>(found - std::begin(hb_filter_set_config_numbers));
        // A failed search returns the end of the array, which makes the entry equal to the number
        // of configurations.
        if (entry == HB_FILTER_SET_CONFIGS || design.taps.size() != HB_FIRS) {
            throw std::invalid_argument("the engine has no filters of configuration " +
                                        std::to_string(design.model->config));
        }
        // The model's filter lengths are written apart from the engine's; a
        // difference would shift taps into the next filter.
        int next = 0;
        // The seven filters lie end to end in one row: with configuration 0's lengths of 16, 16,
        // 16 and 20, filter 3 starts at 48 and filter 4 at 68. The running index therefore carries
        // on from one filter to the next.
        for (size_t j = 0; j < design.taps.size(); ++j) {
            if (design.taps[j].size() != static_cast<size_t>(hb_fir_lengths[entry][j])) {
                throw std::invalid_argument("filter " + std::to_string(j) + " of configuration " +
                                            std::to_string(design.model->config) + " is not the engine's length");
            }
            for (double tap : design.taps[j]) {
                set.taps[entry][next++] = static_cast<float>(tap);
            }
        }
    }
    return set;
}

}  // namespace orvane::hrtf
