// Windows only. Reads of keys and values below any root, for checking what
// registration wrote.
#pragma once

#include <windows.h>

#include <string>

inline bool KeyExists(HKEY root, const std::wstring& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// A string value ("(missing)" when absent); `name` null for the default value.
inline std::wstring ReadString(HKEY root, const std::wstring& path, const wchar_t* name)
{
    wchar_t text[512];
    DWORD size = sizeof text;
    if (RegGetValueW(root, path.c_str(), name, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS)
        return L"(missing)";
    return text;
}

inline DWORD ReadDword(HKEY root, const std::wstring& path, const wchar_t* name, DWORD missing = 0xBAD)
{
    DWORD value = 0;
    DWORD size = sizeof value;
    if (RegGetValueW(root, path.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
        return missing;
    return value;
}
