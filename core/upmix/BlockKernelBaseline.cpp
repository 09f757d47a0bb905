// The block kernel for SSE2, which every target of ours has.
#define UPMIX_BLOCK_KERNEL RunBlocksBaseline
#include "core/upmix/BlockKernel.inl"
