#include "common/settings/SettingsKeyWin32.h"

#include <cwchar>

namespace {

#ifdef _WIN64
constexpr REGSAM kSettingsView = KEY_WOW64_32KEY;
#else
constexpr REGSAM kSettingsView = 0;
#endif

}  // namespace

LONG CSettingsKey::Open(HKEY root, REGSAM access) noexcept
{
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

void CSettingsKey::ReadPath(const wchar_t* name, wchar_t (&path)[kSettingsPathCapacity]) const noexcept
{
    std::wmemset(path, 0, kSettingsPathCapacity);
    if (key_ == nullptr) {
        return;
    }
    DWORD size = sizeof(path);
    if (RegGetValueW(key_, nullptr, name, RRF_RT_REG_SZ, nullptr, path, &size) != ERROR_SUCCESS) {
        // A value too long for the buffer may leave part of it behind.
        path[0] = 0;
    }
    path[kSettingsPathCapacity - 1] = 0;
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
    key.Open(root, access);
    return key.ReadDword(name);
}

void ReadSettingsPath(HKEY root, REGSAM access, const wchar_t* name, wchar_t (&path)[kSettingsPathCapacity]) noexcept
{
    CSettingsKey key;
    key.Open(root, access);
    key.ReadPath(name, path);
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
