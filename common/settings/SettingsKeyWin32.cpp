#include "common/settings/SettingsKeyWin32.h"

#include <cwchar>

namespace {

#ifdef _WIN64
constexpr REGSAM kSettingsView = KEY_WOW64_32KEY;
#else
// A 32-bit process gets the 32-bit view by default, so no flag is needed.
constexpr REGSAM kSettingsView = 0;
#endif

}  // namespace

LONG CSettingsKey::Open(HKEY root, REGSAM access) noexcept
{
    // Reopening must not leak the earlier handle; if the open then fails, the object is closed
    // rather than still on the old key.
    Close();
    HKEY key = nullptr;
    const LONG result = RegOpenKeyExW(root, kSettingsSubkey, 0, access | kSettingsView, &key);
    if (result == ERROR_SUCCESS) {
        key_ = key;
    }
    return result;
}

void CSettingsKey::Close() noexcept
{
    if (key_ != nullptr) {
        RegCloseKey(key_);
        key_ = nullptr;
    }
}

std::uint32_t CSettingsKey::ReadDword(const wchar_t* name) const noexcept
{
    DWORD value = 0;
    if (key_ == nullptr) {
        return 0;
    }
    DWORD size = sizeof(value);
    if (RegGetValueW(key_, nullptr, name, RRF_RT_DWORD, nullptr, &value, &size) != ERROR_SUCCESS) {
        return 0;
    }
    return value;
}

PathRead CSettingsKey::ReadPath(const wchar_t* name, wchar_t (&path)[kSettingsPathCapacity]) const noexcept
{
    std::wmemset(path, 0, kSettingsPathCapacity);
    if (key_ == nullptr) {
        return PathRead::Absent;
    }
    // The stored size decides first; a read that the registry may expand
    // would let the platform write as much as the expansion needs.
    constexpr DWORD kStringTypes = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
    DWORD type = REG_NONE;
    DWORD size = 0;
    if (RegGetValueW(key_, nullptr, name, kStringTypes, &type, nullptr, &size) != ERROR_SUCCESS) {
        return PathRead::Absent;
    }
    if (size > sizeof(path)) {
        return PathRead::TooLong;
    }
    wchar_t stored[kSettingsPathCapacity] = {};
    size = sizeof(stored);
    if (RegGetValueW(key_, nullptr, name, kStringTypes, &type, stored, &size) != ERROR_SUCCESS) {
        // Grown since the size was asked, or gone.
        return PathRead::TooLong;
    }
    // A value stored without its terminator that fills the buffer was cut.
    if (stored[kSettingsPathCapacity - 1] != 0) {
        return PathRead::TooLong;
    }
    if (type != REG_EXPAND_SZ) {
        std::wmemcpy(path, stored, kSettingsPathCapacity);
    } else {
        const DWORD needed = ExpandEnvironmentStringsW(stored, path, kSettingsPathCapacity);
        if (needed == 0 || needed > kSettingsPathCapacity) {
            std::wmemset(path, 0, kSettingsPathCapacity);
            return PathRead::TooLong;
        }
    }
    path[kSettingsPathCapacity - 1] = 0;
    return PathRead::Read;
}

bool CSettingsKey::WriteDword(const wchar_t* name, std::uint32_t value) const noexcept
{
    const DWORD data = value;
    return key_ != nullptr && RegSetValueExW(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                                             sizeof(data)) == ERROR_SUCCESS;
}

bool CSettingsKey::WritePath(const wchar_t* name, const wchar_t* path) const noexcept
{
    if (key_ == nullptr || path == nullptr) {
        return false;
    }
    // The registry counts bytes and wants the terminator included: 10 characters give (10 + 1) * 2
    // = 22.
    const DWORD bytes = static_cast<DWORD>((std::wcslen(path) + 1) * sizeof(wchar_t));
    return RegSetValueExW(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(path), bytes) == ERROR_SUCCESS;
}

bool CSettingsKey::DeleteValue(const wchar_t* name) const noexcept
{
    return key_ != nullptr && RegDeleteValueW(key_, name) == ERROR_SUCCESS;
}

std::uint32_t ReadSettingsDword(HKEY root, REGSAM access, const wchar_t* name) noexcept
{
    CSettingsKey key;
    // The result can be ignored, because ReadDword returns 0 on a key that did not open.
    key.Open(root, access);
    return key.ReadDword(name);
}

PathRead ReadSettingsPath(HKEY root, REGSAM access, const wchar_t* name,
                          wchar_t (&path)[kSettingsPathCapacity]) noexcept
{
    CSettingsKey key;
    key.Open(root, access);
    return key.ReadPath(name, path);
}

void WriteSettingsDword(HKEY root, REGSAM access, const wchar_t* name, std::uint32_t value) noexcept
{
    CSettingsKey key;
    if (key.Open(root, access) == ERROR_SUCCESS) {
        key.WriteDword(name, value);
    }
}

void WriteSettingsPath(HKEY root, REGSAM access, const wchar_t* name, const wchar_t* path) noexcept
{
    CSettingsKey key;
    if (key.Open(root, access) == ERROR_SUCCESS) {
        key.WritePath(name, path);
    }
}

void DeleteSettingsValue(HKEY root, REGSAM access, const wchar_t* name) noexcept
{
    CSettingsKey key;
    if (key.Open(root, access) == ERROR_SUCCESS) {
        key.DeleteValue(name);
    }
}
