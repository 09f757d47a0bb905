// Windows only. Runs a command of the test machine (xdotool, xwd) from a test
// under Wine, on the test display, and waits for it to end. Wine starts a
// native program but gives no handle to wait on, so the command leaves its
// exit status in a file that the test polls for.
#pragma once

#include "tests/Tonvik/DebugOptionsDialogSessionWin32.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

// The exit status of `command` run by /bin/sh, or -1 if it did not start or
// end in time. The command must not contain double quotes.
inline int RunOnDisplay(const std::string& command)
{
    static int runs = 0;
    const std::string done = "/tmp/orvane-dialog-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(++runs);
    std::wstring windowsDone = L"Z:";
    for (char c : done) {
        windowsDone += c == '/' ? L'\\' : static_cast<wchar_t>(c);
    }
    const std::string line = "sh -c \"" + command + "; echo $? > " + done + ".part; mv " + done + ".part " + done + "\"";
    std::wstring wide(line.begin(), line.end());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(L"Z:\\bin\\sh", wide.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        return -1;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (!PollUntil([&] { return GetFileAttributesW(windowsDone.c_str()) != INVALID_FILE_ATTRIBUTES; })) {
        return -1;
    }
    int status = -1;
    std::ifstream(std::filesystem::path(windowsDone)) >> status;
    DeleteFileW(windowsDone.c_str());
    return status;
}

// The centre of a window in screen coordinates, which on the test display
// are the X server's.
inline POINT CentreOf(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

inline std::string ClickAt(POINT at)
{
    return "xdotool mousemove --sync " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1";
}
