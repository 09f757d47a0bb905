// Prints the access the settings key grants, one "SID mask" line per allowed
// entry of its DACL, for the installer's test: Wine keeps a key's security
// descriptor but enforces none of it, so it can only be read back.
#include "common/settings/SettingsKeyWin32.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <cwchar>

int wmain()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettingsSubkey, 0, READ_CONTROL | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS) {
        std::fwprintf(stderr, L"no settings key\n");
        return 1;
    }
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD result = GetSecurityInfo(key, SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                         nullptr, &descriptor);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || dacl == nullptr) {
        std::fwprintf(stderr, L"no DACL (%lu)\n", result);
        return 1;
    }
    for (DWORD index = 0; index < dacl->AceCount; ++index) {
        ACE_HEADER* header = nullptr;
        if (!GetAce(dacl, index, reinterpret_cast<void**>(&header)) || header->AceType != ACCESS_ALLOWED_ACE_TYPE)
            continue;
        auto* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
        wchar_t* sid = nullptr;
        if (ConvertSidToStringSidW(reinterpret_cast<PSID>(&ace->SidStart), &sid)) {
            std::wprintf(L"%ls 0x%lx\n", sid, static_cast<unsigned long>(ace->Mask));
            LocalFree(sid);
        }
    }
    LocalFree(descriptor);
    return 0;
}
