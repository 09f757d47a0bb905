/*
 * Each call sets up a fresh engine instance, feeds it one impulse and splits the interleaved
 * output into two ears, so no signal carries over between renders. Both RenderImpulse forms share
 * Render and differ only in the filter table they pass, where null stands for the compiled
 * filters.
 */
#include "core/hrtf/EngineRender.h"

#include "core/hb/hb.h"

#include <memory>
#include <stdexcept>
#include <vector>

namespace orvane::hrtf {
namespace {

EarPair Render(const hb_coefs* const* table, int config, Role role, int frames)
{
    constexpr int kChannels = kRoleCount;
    std::vector<unsigned char> state(static_cast<std::size_t>(hb_state_size()));
    std::vector<float> buffer(static_cast<std::size_t>(hb_buffer_size()) / sizeof(float));
    auto* hb = reinterpret_cast<hb_state*>(state.data());
    hb_init(hb, buffer.data());
    hb_use_table(hb, table);
    hb_set(hb, HB_PARAM_CONFIG, config);
    hb_set(hb, HB_PARAM_CHANNELS, kChannels);

    std::vector<float> in(static_cast<std::size_t>(frames) * kChannels, 0.0f);
    // The input is interleaved, so this index is the role's channel in frame 0.
    in[static_cast<int>(role)] = 1.0f;
    std::vector<float> out(static_cast<std::size_t>(frames) * 2);
    hb_process(hb, in.data(), out.data(), frames);

    EarPair ears{std::vector<double>(frames), std::vector<double>(frames)};
    for (int n = 0; n < frames; ++n) {
        ears.left[n] = out[2 * n];
        ears.right[n] = out[2 * n + 1];
    }
    return ears;
}

}  // namespace

EarPair RenderImpulse(int config, Role role, int frames) { return Render(nullptr, config, role, frames); }

EarPair RenderImpulse(const hb_filter_set& set, int config, Role role, int frames)
{
    // The table is owned here and outlives the Render call that reads its slots.
    auto table = std::make_unique<hb_filter_table>();
    if (!hb_build_table(set, table.get())) {
        throw std::invalid_argument("the engine refuses the filter set (a tap is not finite or a filter too loud)");
    }
    return Render(table->slots, config, role, frames);
}

}  // namespace orvane::hrtf
