// The decoder's 8-frame block, built once for the SSE2 baseline of every
// target and once for AVX (without fused multiply-add); both give the same
// bits, the wider one in about half the instructions.
#pragma once

#include "APO/upmix/MatrixDecoder.h"

namespace upmix {

void ProcessBlockBaseline(MatrixDecoderState& s);
void ProcessBlockAvx(MatrixDecoderState& s);

// The widest kernel this processor and its operating system can run.
BlockKernelFunction FastestBlockKernel();

}  // namespace upmix
