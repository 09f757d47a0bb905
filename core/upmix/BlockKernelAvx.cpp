// The block kernel for AVX; built with -mavx, run only where FastestBlockKernel
// finds it supported.
#define UPMIX_BLOCK_KERNEL RunBlocksAvx
#include "core/upmix/BlockKernel.inl"
