// Windows only. OrvaneHeadFilters.exe: the listener's program for the
// headset's own head-related filters. One window: the filters the headset
// plays, a button that opens a filter file and installs it, one that goes
// back to the built-in filters, and the cue report of what was installed.
#include "HeadFilters/FilterInstall.h"
#include "HeadFilters/FilterSettingWin32.h"
#include "HeadFilters/HeadFiltersIds.h"
#include "common/settings/SettingsKeyWin32.h"
#include "common/text/Utf16Win32.h"

#include <windows.h>
#include <commdlg.h>

#include <string>

namespace {

constexpr const wchar_t* kClassName = L"OrvaneHeadFilters";
constexpr const wchar_t* kTitle = L"Orvane Head Filters";

// An edit control breaks lines at CR LF only.
std::wstring WindowsLines(const std::wstring& text)
{
    // Adds a CR only where an LF has none before it: "a\nb" becomes "a\r\nb", while "a\r\nb"
    // passes unchanged. An LF at the very start has no character before it and gets its CR too.
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r'))
            out += L'\r';
        out += text[i];
    }
    return out;
}

void ShowCurrent(HWND window)
{
    // Not initialised here: the test of path[0] relies on ReadSettingsPath leaving a terminated
    // string, empty when no file is named.
    wchar_t path[kSettingsPathCapacity];
    ReadSettingsPath(HKEY_LOCAL_MACHINE, kTraySettingsAccess, kFilterFileValue, path);
    const std::wstring text =
        std::wstring(L"Head-related filters: ") + (path[0] != L'\0' ? path : L"built-in");
    SetDlgItemTextW(window, kCurrentFiltersId, text.c_str());
}

void ShowChoice(HWND window, const FilterChoice& choice)
{
    // Success and refusal both end here. The current line is then read back from the settings
    // rather than taken from the choice, so after a refusal it still shows what is stored.
    std::wstring text = WideFromUtf8(choice.message);
    if (!choice.report.empty())
        text += L"\n\n" + WideFromUtf8(choice.report);
    SetDlgItemTextW(window, kReportId, WindowsLines(text).c_str());
    ShowCurrent(window);
}

void OpenFilterFile(HWND window)
{
    // The dialog takes the buffer's first content as the initial file name, so it has to start out
    // empty.
    wchar_t chosen[MAX_PATH] = {};
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = window;
    // Pairs of label and pattern, closed by two nulls: the one written at the end and the
    // literal's own. A .sofa file can be picked, and InstallFilterFile answers it with the command
    // that fits it.
    dialog.lpstrFilter = L"Filter files (*.orvf)\0*.orvf\0Measured sets (*.sofa)\0*.sofa\0All files\0*.*\0";
    dialog.lpstrFile = chosen;
    dialog.nMaxFile = MAX_PATH;
    dialog.lpstrTitle = L"Open a filter file";
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    // Zero means cancelled as well as failed; either way the window and the setting stay as they
    // are.
    if (!GetOpenFileNameW(&dialog))
        return;
    CRegistryFilterSetting setting;
    ShowChoice(window, InstallFilterFile(chosen, MachineFilterFolder(), setting));
}

HWND AddControl(HWND parent, const wchar_t* kind, const wchar_t* text, DWORD style, int x, int y, int w, int h,
                int id)
{
    // For a child window the menu parameter carries the control id, which SetDlgItemTextW and
    // WM_COMMAND use later.
    HWND control = CreateWindowExW(0, kind, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    // Without this the control would draw in the old system font.
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), TRUE);
    return control;
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        // WM_CREATE arrives inside CreateWindowExW, so the controls exist before wWinMain shows
        // the window. The label has to be made before ShowCurrent fills it.
        AddControl(window, L"STATIC", L"", SS_LEFTNOWORDWRAP, 12, 12, 600, 20, kCurrentFiltersId);
        AddControl(window, L"BUTTON", L"&Open a filter file...", BS_PUSHBUTTON | WS_TABSTOP, 12, 40, 180, 28,
                   kOpenId);
        AddControl(window, L"BUTTON", L"&Use the built-in filters", BS_PUSHBUTTON | WS_TABSTOP, 204, 40, 180,
                   28, kBuiltinId);
        AddControl(window, L"BUTTON", L"&Close", BS_PUSHBUTTON | WS_TABSTOP, 520, 40, 92, 28, kCloseId);
        AddControl(window, L"EDIT", L"",
                   WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 12, 80, 600, 360,
                   kReportId);
        ShowCurrent(window);
        return 0;
    case WM_COMMAND:
        // Escape reaches this switch as IDCANCEL through IsDialogMessageW; it matches no id here
        // and goes on to DefWindowProcW.
        switch (LOWORD(wParam)) {
        case kOpenId:
            OpenFilterFile(window);
            return 0;
        case kBuiltinId: {
            CRegistryFilterSetting setting;
            ShowChoice(window, UseBuiltinFilters(setting));
            return 0;
        }
        case kCloseId:
            // Leads to WM_DESTROY, whose quit message ends the loop in wWinMain. The title bar's
            // close box takes the same way through DefWindowProcW.
            DestroyWindow(window);
            return 0;
        }
        break;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show)
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A system colour given as a brush has to be its index plus one, so that index 0 is not taken
    // for no brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kClassName;
    if (!RegisterClassW(&windowClass))
        return 1;
    HWND window = CreateWindowExW(0, kClassName, kTitle, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                                  CW_USEDEFAULT, CW_USEDEFAULT, 640, 490, nullptr, nullptr, instance, nullptr);
    if (window == nullptr)
        return 1;
    ShowWindow(window, show);
    MSG message;
    // GetMessageW returns 0 for the quit message and -1 on an error; both end the loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Gives this ordinary window a dialog's Tab order and Alt shortcuts. A message it has
        // handled must not be dispatched a second time.
        if (!IsDialogMessageW(window, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return 0;
}
