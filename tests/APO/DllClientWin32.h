// Windows only. The built OrvaneAPO.dll as its clients meet it: its path
// and Wine's own regsvr32 in this prefix.
#pragma once

#include "tests/APO/RegistryReadsWin32.h"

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

// The DLL's export `name` as the function type the caller knows it by (null
// when missing); through a plain function pointer, since FARPROC's own type
// says nothing of the export's.
template <typename Function>
Function DllExport(HMODULE dll, const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(dll, name)));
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
