// Windows only. The lock count of the DLL that COM objects live in: every
// live object and every IClassFactory::LockServer lock holds it, and
// DllCanUnloadNow reads it (CComDllModule, ComModuleWin32.h).
#pragma once

#include <windows.h>

void ComModuleLock() noexcept;
void ComModuleUnlock() noexcept;
LONG ComModuleLockCount() noexcept;
