#include "installer/SettingsKeySetupWin32.h"

#include "common/settings/SettingsKeyWin32.h"

#include <windows.h>
#include <sddl.h>

namespace {

// Full control for the system and administrators; read and write (0x2001F:
// KEY_READ | KEY_WRITE) for Users (BU) and Local Service (LS); inherited by
// subkeys.
constexpr const wchar_t* kSettingsKeySecurity =
    L"D:P(A;CI;KA;;;SY)(A;CI;KA;;;BA)(A;CI;0x2001f;;;BU)(A;CI;0x2001f;;;LS)";

std::wstring Failed(const wchar_t* step, LONG code)
{
    return std::wstring(step) + L" failed with error " + std::to_wstring(code);
}

}  // namespace

std::wstring PrepareSettingsKey(bool switchOn)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kSettingsKeySecurity, SDDL_REVISION_1, &descriptor,
                                                              nullptr))
        return Failed(L"building the key's security", static_cast<LONG>(GetLastError()));
    HKEY key = nullptr;
    LONG result = RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSettingsSubkey, 0, nullptr, 0,
                                  KEY_READ | KEY_WRITE | WRITE_DAC | KEY_WOW64_32KEY, nullptr, &key, nullptr);
    std::wstring failure;
    if (result != ERROR_SUCCESS) {
        failure = Failed(L"creating the settings key", result);
    } else {
        // Set apart from the creation, so that a key kept from an earlier
        // installation gets the grants as well.
        result = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, descriptor);
        if (result != ERROR_SUCCESS)
            failure = Failed(L"granting access to the settings key", result);
        DWORD stored = 0;
        DWORD size = sizeof stored;
        if (failure.empty() &&
            RegQueryValueExW(key, kVirtualizerEnabledValue, nullptr, nullptr, nullptr, &size) == ERROR_FILE_NOT_FOUND) {
            stored = switchOn ? 1 : 0;
            result = RegSetValueExW(key, kVirtualizerEnabledValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&stored),
                                    sizeof stored);
            if (result != ERROR_SUCCESS)
                failure = Failed(L"storing the virtualizer switch", result);
        }
        RegCloseKey(key);
    }
    LocalFree(descriptor);
    return failure;
}
