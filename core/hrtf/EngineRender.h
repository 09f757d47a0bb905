// Renders a unit impulse on one loudspeaker role through the real engine
// (hb_init, hb_use_table, hb_set, hb_process), with seven input channels, so
// that a role's input position is its place in the engine's role order.
#pragma once

#include "core/hb/hb_filter_set.h"
#include "core/hrtf/EarlyResponseModel.h"
#include "core/hrtf/MeasuredSet.h"

namespace orvane::hrtf {

// With the compiled filters.
EarPair RenderImpulse(int config, Role role, int frames);

// With a set's filters. Throws std::invalid_argument for a set the engine
// refuses.
EarPair RenderImpulse(const hb_filter_set& set, int config, Role role, int frames);

}  // namespace orvane::hrtf
