// Windows only. Starts the system's own programs (regsvr32, reg) as the tray
// program or an installer would: another process, found in the system folder
// rather than along PATH, so no program of the same name elsewhere runs
// instead.
#pragma once

#include <windows.h>

#include "common/text/Utf16Win32.h"

#include <string>
#include <vector>

// Runs `program` (a file name in the system folder, such as L"reg.exe") with
// `arguments` and waits for it. True with its exit code when it ran; false
// with a message in `error` when it could not be started.
bool RunSystemProgram(const std::wstring& program, const std::vector<std::wstring>& arguments,
                      DWORD& exitCode, std::string& error);

