// The decoder's 8-frame blocks with their steering updates, built once for
// the SSE2 baseline of every target and once for AVX (without fused
// multiply-add); both give the same bits, the wider one in fewer instructions.
#pragma once

#include "core/upmix/MatrixDecoder.h"

namespace upmix {

// Run `blocks` blocks (none if not positive).
void RunBlocksBaseline(MatrixDecoderState& s, int blocks);
void RunBlocksAvx(MatrixDecoderState& s, int blocks);

// The widest kernel this processor and its operating system can run.
BlockKernelFunction FastestBlockKernel();

}  // namespace upmix
