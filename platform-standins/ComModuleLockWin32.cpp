#include "platform-standins/ComModuleLockWin32.h"

namespace {

// One per DLL, as the module is.
LONG g_lockCount = 0;

}  // namespace

void ComModuleLock() noexcept
{
    InterlockedIncrement(&g_lockCount);
}

void ComModuleUnlock() noexcept
{
    InterlockedDecrement(&g_lockCount);
}

LONG ComModuleLockCount() noexcept
{
    return InterlockedCompareExchange(&g_lockCount, 0, 0);
}
