/*
 * Keeps the path of the listener's filter file as a value under HKEY_LOCAL_MACHINE, and finds the
 * machine-wide folder for the installed copy. Store and Clear each open the key anew and keep
 * nothing between calls; they set error only when they return false.
 */
#include "HeadFilters/FilterSettingWin32.h"

#include "common/settings/SettingsKeyWin32.h"

#include <shlobj.h>

#include <cwchar>

namespace {

// Given for any failure to open the key, so it names both remedies: a missing key and missing
// rights are not told apart.
constexpr const char* kNoKey =
    "the headset's settings are missing (HKLM\\SOFTWARE\\Orvane\\Halvik Surround Headset\\Virtualizer): "
    "install the headset's software first, and run this program as an administrator";

}  // namespace

bool CRegistryFilterSetting::Store(const std::filesystem::path& path, std::string& error)
{
    // size() leaves out the closing null, hence the + 1 in the test.
    const std::wstring text = path.wstring();
    // The effect reads at most this much; a longer value would read as none.
    if (text.size() + 1 > kSettingsPathCapacity) {
        error = "the path of the installed file is too long for the effect's setting";
        return false;
    }
    CSettingsKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, kTraySettingsAccess) != ERROR_SUCCESS) {
        error = kNoKey;
        return false;
    }
    if (!key.WritePath(kFilterFileValue, text.c_str())) {
        error = "cannot write the headset's settings";
        return false;
    }
    return true;
}

bool CRegistryFilterSetting::Clear(std::string& error)
{
    CSettingsKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, kTraySettingsAccess) != ERROR_SUCCESS) {
        error = kNoKey;
        return false;
    }
    // Absent already is as good as removed.
    const LONG removed = RegDeleteValueW(key.Handle(), kFilterFileValue);
    if (removed != ERROR_SUCCESS && removed != ERROR_FILE_NOT_FOUND) {
        error = "cannot write the headset's settings";
        return false;
    }
    return true;
}

std::filesystem::path MachineFilterFolder()
{
    // SHGetFolderPathW needs room for MAX_PATH characters. If it fails, the caller gets an empty
    // path.
    wchar_t data[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, data)))
        return {};
    return std::filesystem::path(data) / L"Orvane" / L"Halvik Surround Headset";
}
