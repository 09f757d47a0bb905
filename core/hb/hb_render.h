// The rendering of hb_process, built once for each instruction set the engine
// can run on. Every build computes the same bits: each vector lane is one
// output frame, computed with the same operations in the same order as the
// frame alone would be, and no build contracts a multiply and an add.
#pragma once

#include "core/hb/hb.h"

// Real-time. Renders frames > 0 frames with the active configuration and
// channel count.
void hb_render_sse2(hb_state& hb, const float* in, float* out, int frames);
#if HB_HAVE_AVX
void hb_render_avx(hb_state& hb, const float* in, float* out, int frames);
#endif

// True when the processor and the operating system both support AVX.
bool hb_avx_usable();
