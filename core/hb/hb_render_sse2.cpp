// The rendering with four lanes: SSE2, the baseline of every build.
#define HB_LANES 4
#define HB_RENDER_NAME hb_render_sse2
#include "core/hb/hb_render_impl.h"
