/*
 * Puts the tray icon into the notification area, takes it out again and runs its menu. The window
 * and the fixed identifier in TrayIconRecord name the icon, so no handle is kept between calls.
 */
#include "Tonvik/TrayIconWin32.h"

#include "Tonvik/TonvikMessagesWin32.h"
#include "Tonvik/TonvikResourceIds.h"
#include "Tonvik/TrayIconRecordWin32.h"
#include "Tonvik/Translation.h"


namespace {

// The full record; older layouts lose the version-4 behaviour.
#ifndef _WIN64
static_assert(sizeof(NOTIFYICONDATAW) == 956);
#endif

}  // namespace

bool AddTrayIcon(HWND window, HINSTANCE instance) noexcept
{
    // With LR_SHARED the system owns the icon, so adding it again after a shell restart leaks
    // nothing and nobody destroys it.
    const HICON icon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_TONVIK), IMAGE_ICON,
                                                     GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                                     LR_SHARED));
    NOTIFYICONDATAW data = TrayIconAddRecord(window, icon, WM_TRAY_NOTIFY);
    Shell_NotifyIconW(NIM_ADD, &data);
    // The version can be set only on an icon that exists, hence after NIM_ADD; uVersion comes from
    // the same record.
    return Shell_NotifyIconW(NIM_SETVERSION, &data) != FALSE;
}

void DeleteTrayIcon(HWND window) noexcept
{
    NOTIFYICONDATAW data = TrayIconRecord(window);
    Shell_NotifyIconW(NIM_DELETE, &data);
}

bool TrackTrayMenu(HWND window) noexcept
{
    const auto translation = CreateTranslation();
    POINT cursor = {};
    GetCursorPos(&cursor);
    const HMENU menu = CreatePopupMenu();
    if (menu == nullptr) {
        return false;
    }
    InsertMenuW(menu, static_cast<UINT>(-1), MF_BYPOSITION | MF_STRING, ID_TRAY_CLOSE,
                translation->GetText(kTextCloseMenuItem));
    // Without the foreground the menu would not close when the user clicks
    // elsewhere.
    SetForegroundWindow(window);
    // TPM_RETURNCMD makes the call return the chosen id, or 0 when the menu is dismissed, which
    // compares unequal to ID_TRAY_CLOSE below.
    const UINT command = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, cursor.x, cursor.y, 0, window, nullptr));
    DestroyMenu(menu);
    return command == ID_TRAY_CLOSE;
}
