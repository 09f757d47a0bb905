// Windows only. The record that names the tray program's icon to the shell:
// the hidden window and identifier 100.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <cwchar>
#include <iterator>

inline constexpr UINT kTrayIconId = 100;
// The tip is the English title in every language.
inline constexpr wchar_t kTrayTip[] = L"Orvane Configuration";

inline NOTIFYICONDATAW TrayIconRecord(HWND window)
{
    NOTIFYICONDATAW data = {};
    data.cbSize = sizeof(data);  // the full record of current shells
    data.hWnd = window;
    data.uID = kTrayIconId;
    return data;
}

// The record that adds the icon. With notification version 4 the shell shows
// the standard tooltip only for an icon that asks for it (NIF_SHOWTIP).
inline NOTIFYICONDATAW TrayIconAddRecord(HWND window, HICON icon, UINT callbackMessage)
{
    NOTIFYICONDATAW data = TrayIconRecord(window);
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
    data.uCallbackMessage = callbackMessage;
    data.hIcon = icon;
    std::wcsncpy(data.szTip, kTrayTip, std::size(data.szTip) - 1);
    data.uVersion = NOTIFYICON_VERSION_4;
    return data;
}
