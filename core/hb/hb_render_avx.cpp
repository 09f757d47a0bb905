// The rendering with eight lanes, for processors with AVX; chosen at run time.
// Built with AVX but without fused multiply-adds, so its bits are those of
// the four-lane build.
#define HB_LANES 8
#define HB_RENDER_NAME hb_render_avx
#include "core/hb/hb_render_impl.h"
