// Windows only. The built OrvaneAPO.dll as its clients meet it: its path,
// Wine's own regsvr32 in this prefix, and registry reads below a root.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

// The DLL this build made (ORVANE_APO_DLL, a path of the build machine), as
// a Windows path: Wine shows the build machine's root as drive Z.
inline std::wstring ApoDllPath()
{
    std::wstring path = L"Z:";
    for (const char* c = ORVANE_APO_DLL; *c != '\0'; ++c)
        path += *c == '/' ? L'\\' : static_cast<wchar_t>(*c);
    return path;
}

// Runs `regsvr32 /s <switches> <dll>` and gives its exit code (0: success).
inline DWORD RunRegsvr32(const std::wstring& switches)
{
    std::wstring command = L"regsvr32.exe /s " + switches + L" \"" + ApoDllPath() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        ADD_FAILURE() << "regsvr32 did not start: " << GetLastError();
        return ~0u;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = ~0u;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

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
