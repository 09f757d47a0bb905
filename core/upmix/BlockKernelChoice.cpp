#include "core/upmix/BlockKernels.h"

namespace upmix {

// The runtime's check covers the operating system's part too: AVX counts only
// where the system saves the wide registers across thread switches.
BlockKernelFunction FastestBlockKernel()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") ? RunBlocksAvx : RunBlocksBaseline;
}

}  // namespace upmix
