// The record the tray program adds its icon with, as the shell reads it.
#include "Tonvik/TrayIconRecordWin32.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TrayIconRecordTest, AddRecordAsksForTheTooltipOfVersion4)
{
    const HWND window = reinterpret_cast<HWND>(0x1234);
    const HICON icon = reinterpret_cast<HICON>(0x5678);
    const NOTIFYICONDATAW data = TrayIconAddRecord(window, icon, WM_APP + 1);
    EXPECT_EQ(data.cbSize, sizeof(NOTIFYICONDATAW));
    EXPECT_EQ(data.hWnd, window);
    EXPECT_EQ(data.uID, kTrayIconId);
    EXPECT_EQ(data.hIcon, icon);
    EXPECT_EQ(data.uCallbackMessage, static_cast<UINT>(WM_APP + 1));
    EXPECT_EQ(data.uVersion, static_cast<UINT>(NOTIFYICON_VERSION_4));
    // Version 4 hides the standard tooltip of an icon without NIF_SHOWTIP.
    const UINT flags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
    EXPECT_EQ(data.uFlags, flags);
    EXPECT_EQ(std::wstring(data.szTip), L"Orvane Configuration");
}

}  // namespace
