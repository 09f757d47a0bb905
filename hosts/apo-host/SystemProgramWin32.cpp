/*
 * Runs a program from the system folder and blocks until it ends. The exit code is handed back
 * uninterpreted, so callers must check it themselves even when the result is true.
 */
#include "hosts/apo-host/SystemProgramWin32.h"

#include "hosts/apo-host/CommandLine.h"

bool RunSystemProgram(const std::wstring& program, const std::vector<std::wstring>& arguments,
                      DWORD& exitCode, std::string& error)
{
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        error = "cannot find the system folder (" + std::to_string(GetLastError()) + ")";
        return false;
    }
    const std::wstring path = std::wstring(folder) + L"\\" + program;
    std::vector<std::wstring> all{path};
    all.insert(all.end(), arguments.begin(), arguments.end());
    // CreateProcessW may write into the command line it is given, so this must be a modifiable
    // string. The full path is also its first argument.
    std::wstring line = JoinCommandLine(all);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        error = "cannot start " + Utf8FromWide(path) + " (" + std::to_string(GetLastError()) + ")";
        return false;
    }
    // The thread handle is not needed; the process handle must stay open until the exit code has
    // been read.
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    const BOOL got = GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hProcess);
    if (!got) {
        error = "cannot read the exit code of " + Utf8FromWide(path);
        return false;
    }
    return true;
}

