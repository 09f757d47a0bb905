// Renders a unit impulse on one loudspeaker role through the real engine
// (hb_init, hb_set, hb_process), with seven input channels, so that a role's
// input position is its place in the engine's role order.
#pragma once

#include "design-tools/hrtf/EarlyResponseModel.h"
#include "design-tools/hrtf/KemarSet.h"

namespace orvane::hrtf {

EarPair RenderImpulse(int config, Role role, int frames);

}  // namespace orvane::hrtf
