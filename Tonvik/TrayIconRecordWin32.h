// Windows only. The record that names the tray program's icon to the shell:
// the hidden window and identifier 100.
#pragma once

#include <windows.h>
#include <shellapi.h>

inline constexpr UINT kTrayIconId = 100;

inline NOTIFYICONDATAW TrayIconRecord(HWND window)
{
    NOTIFYICONDATAW data = {};
    data.cbSize = sizeof(data);  // the full record of current shells
    data.hWnd = window;
    data.uID = kTrayIconId;
    return data;
}
