// Windows only. The GUI tests' hands inside the Wine prefix: settings values,
// the fake device enumerator, and messages to the tray program's windows as
// the shell or a service tool would send them. One command per run; prints
// its answer as UTF-8 and exits 0, or 1 when what it looks for is not there,
// 2 for a command it does not know. "serve" reads commands from its input
// instead, one a line with tab-separated arguments, and ends each answer with
// a line of the record separator (0x1E) followed by the exit code; that saves
// a process start per command.
//
//   register-fake <dll>             the fake enumerator serves CLSID_MMDeviceEnumerator
//   endpoints [<state> <id>]...     the fake's playback endpoints
//   state-changed                   the fake raises OnDeviceStateChanged
//   fake-count <name>               the fake's counters: Registrations, Enumerations
//   fake-reset                      both counters back to 0
//   key-create | key-delete         the settings key
//   set <value> <dword> | get <value> | remove <value>
//   tray <notification>             WM_TRAY_NOTIFY to the hidden window (version-4 layout)
//   taskbar-created                 the shell's restart broadcast, to the hidden window
//   icon-exists | icon-delete       the tray icon of the hidden window
//   command <title> <id>            WM_COMMAND from control <id> to the window titled <title>
//   texts <title>                   the texts of the window titled <title> and its children
//   count <title>                   how many visible top-level windows are titled <title>
//   close <title>                   WM_CLOSE to the window titled <title>
//   unmanaged <exe>                 Wine gives the program's windows no window-manager
//                                   hints (there is no window manager to wait for)
//   hidden                          whether the tray program's hidden window exists
//   foreground                      the title of the foreground window
//   take-foreground                 shows a window of the probe's own in the foreground
#include "tests/Tonvik/fake-mmdevice/FakeDeviceConfigWin32.h"
#include "Tonvik/TonvikMessagesWin32.h"
#include "Tonvik/TrayIconRecordWin32.h"
#include "common/settings/SettingsKeyWin32.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kEnumeratorServerKey[] =
    L"CLSID\\{BCDE0395-E52F-467C-8E3D-C4579291692E}\\InprocServer32";

void Print(const std::wstring& text)
{
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(bytes > 0 ? bytes : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, utf8.data(), bytes, nullptr, nullptr);
    std::fputs(utf8.c_str(), stdout);
    std::fputs("\n", stdout);
}

HWND HiddenWindow()
{
    return FindWindowW(L"TonvikWindow", nullptr);
}

bool SetString(HKEY root, const wchar_t* subkey, const wchar_t* name, const std::wstring& text)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(root, subkey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    const LONG result = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                       static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

int RegisterFake(const wchar_t* dll)
{
    const bool done = SetString(HKEY_CLASSES_ROOT, kEnumeratorServerKey, nullptr, dll) &&
                      SetString(HKEY_CLASSES_ROOT, kEnumeratorServerKey, L"ThreadingModel", L"Both");
    return done ? 0 : 1;
}

int SetEndpoints(int count, wchar_t** entries)
{
    std::wstring text;
    for (int i = 0; i < count; ++i) {
        text += entries[i];
        text += L'\0';
    }
    text += L'\0';
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kFakeDeviceKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
        return 1;
    }
    const LONG result = RegSetValueExW(key, kFakeEndpointsValue, 0, REG_MULTI_SZ,
                                       reinterpret_cast<const BYTE*>(text.data()),
                                       static_cast<DWORD>(text.size() * sizeof(wchar_t)));
    RegCloseKey(key);
    return result == ERROR_SUCCESS ? 0 : 1;
}

int PrintForeground()
{
    const HWND window = GetForegroundWindow();
    if (window == nullptr) {
        return 1;
    }
    wchar_t title[256] = {};
    GetWindowTextW(window, title, static_cast<int>(std::size(title)));
    Print(title);
    return 0;
}

// A plain window that lives as long as the probe (its "serve" mode).
int TakeForeground()
{
    static HWND window = CreateWindowExW(0, L"STATIC", L"Tonvik probe", WS_POPUP | WS_VISIBLE | WS_BORDER, 700, 600,
                                         120, 40, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr) {
        return 1;
    }
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageW(&message);
    }
    return GetForegroundWindow() == window ? 0 : 1;
}

int SetUnmanaged(const std::wstring& exe)
{
    const std::wstring key = L"Software\\Wine\\AppDefaults\\" + exe + L"\\X11 Driver";
    return SetString(HKEY_CURRENT_USER, key.c_str(), L"Managed", L"N") ? 0 : 1;
}

int RaiseStateChanged()
{
    const HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, kFakeStateChangedEvent);
    if (event == nullptr) {
        return 1;  // nobody has registered with the fake
    }
    SetEvent(event);
    CloseHandle(event);
    return 0;
}

int PrintFakeCount(const wchar_t* name)
{
    Print(std::to_wstring(ReadFakeCount(name)));
    return 0;
}

int CreateSettingsKey()
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSettingsSubkey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        return 1;
    }
    RegCloseKey(key);
    return 0;
}

int DeleteSettingsKey()
{
    const LONG result = RegDeleteKeyW(HKEY_LOCAL_MACHINE, kSettingsSubkey);
    return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND ? 0 : 1;
}

int SetValue(const wchar_t* name, const wchar_t* number)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettingsSubkey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) {
        return 1;
    }
    const DWORD value = static_cast<DWORD>(std::wcstoul(number, nullptr, 0));
    const LONG result = RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    RegCloseKey(key);
    return result == ERROR_SUCCESS ? 0 : 1;
}

// "absent", or the value's type and data: "dword 1", "sz text".
int GetValue(const wchar_t* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettingsSubkey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        Print(L"absent");
        return 0;
    }
    BYTE data[1024] = {};
    DWORD type = 0;
    DWORD bytes = sizeof(data) - sizeof(wchar_t);
    const LONG result = RegQueryValueExW(key, name, nullptr, &type, data, &bytes);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS) {
        Print(L"absent");
    } else if (type == REG_DWORD) {
        Print(L"dword " + std::to_wstring(*reinterpret_cast<const DWORD*>(data)));
    } else {
        Print(L"type " + std::to_wstring(type));
    }
    return 0;
}

int RemoveValue(const wchar_t* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettingsSubkey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) {
        return 1;
    }
    RegDeleteValueW(key, name);
    RegCloseKey(key);
    return 0;
}

int PostToHidden(UINT message, WPARAM wParam, LPARAM lParam)
{
    const HWND window = HiddenWindow();
    return window != nullptr && PostMessageW(window, message, wParam, lParam) ? 0 : 1;
}

int IconExists()
{
    // Modifying nothing succeeds only for an icon the shell knows.
    NOTIFYICONDATAW data = TrayIconRecord(HiddenWindow());
    const bool exists = data.hWnd != nullptr && Shell_NotifyIconW(NIM_MODIFY, &data);
    Print(exists ? L"yes" : L"no");
    return 0;
}

int IconDelete()
{
    NOTIFYICONDATAW data = TrayIconRecord(HiddenWindow());
    return data.hWnd != nullptr && Shell_NotifyIconW(NIM_DELETE, &data) ? 0 : 1;
}

int SendCommand(const wchar_t* title, const wchar_t* id)
{
    const HWND window = FindWindowW(nullptr, title);
    const int control = static_cast<int>(std::wcstol(id, nullptr, 0));
    return window != nullptr &&
                   PostMessageW(window, WM_COMMAND, MAKEWPARAM(control, BN_CLICKED),
                                reinterpret_cast<LPARAM>(GetDlgItem(window, control)))
               ? 0
               : 1;
}

int CloseWindow(const wchar_t* title)
{
    const HWND window = FindWindowW(nullptr, title);
    return window != nullptr && PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : 1;
}

std::wstring TextOf(HWND window)
{
    wchar_t text[512] = {};
    SendMessageTimeoutW(window, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000,
                        nullptr);
    return text;
}

BOOL CALLBACK PrintChild(HWND child, LPARAM)
{
    const std::wstring text = TextOf(child);
    if (!text.empty()) {
        Print(text);
    }
    return TRUE;
}

int PrintTexts(const wchar_t* title)
{
    const HWND window = FindWindowW(nullptr, title);
    if (window == nullptr) {
        return 1;
    }
    Print(TextOf(window));
    EnumChildWindows(window, PrintChild, 0);
    return 0;
}

int PrintVisibleCount(const wchar_t* title)
{
    struct Search {
        const wchar_t* title;
        int count;
    } search{title, 0};
    EnumWindows(
        [](HWND window, LPARAM parameter) -> BOOL CALLBACK {
            auto* s = reinterpret_cast<Search*>(parameter);
            wchar_t text[256] = {};
            GetWindowTextW(window, text, static_cast<int>(std::size(text)));
            if (IsWindowVisible(window) && std::wcscmp(text, s->title) == 0) {
                ++s->count;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    Print(std::to_wstring(search.count));
    return 0;
}

int Run(int argc, wchar_t** argv)
{
    const std::wstring command = argc > 1 ? argv[1] : L"";
    const auto argument = [&](int i) { return i < argc ? argv[i] : L""; };
    if (command == L"register-fake" && argc == 3) {
        return RegisterFake(argv[2]);
    }
    if (command == L"endpoints") {
        return SetEndpoints(argc - 2, argv + 2);
    }
    if (command == L"unmanaged" && argc == 3) {
        return SetUnmanaged(argv[2]);
    }
    if (command == L"state-changed") {
        return RaiseStateChanged();
    }
    if (command == L"fake-count" && argc == 3) {
        return PrintFakeCount(argv[2]);
    }
    if (command == L"fake-reset") {
        WriteFakeCount(kFakeRegistrationsValue, 0);
        WriteFakeCount(kFakeEnumerationsValue, 0);
        return 0;
    }
    if (command == L"foreground") {
        return PrintForeground();
    }
    if (command == L"take-foreground") {
        return TakeForeground();
    }
    if (command == L"hidden") {
        return HiddenWindow() != nullptr ? 0 : 1;
    }
    if (command == L"key-create") {
        return CreateSettingsKey();
    }
    if (command == L"key-delete") {
        return DeleteSettingsKey();
    }
    if (command == L"set" && argc == 4) {
        return SetValue(argv[2], argv[3]);
    }
    if (command == L"get" && argc == 3) {
        return GetValue(argv[2]);
    }
    if (command == L"remove" && argc == 3) {
        return RemoveValue(argv[2]);
    }
    if (command == L"tray" && argc == 3) {
        const UINT notification = static_cast<UINT>(std::wcstoul(argv[2], nullptr, 0));
        return PostToHidden(WM_TRAY_NOTIFY, 0, MAKELPARAM(notification, kTrayIconId));
    }
    if (command == L"taskbar-created") {
        return PostToHidden(RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    }
    if (command == L"icon-exists") {
        return IconExists();
    }
    if (command == L"icon-delete") {
        return IconDelete();
    }
    if (command == L"command" && argc == 4) {
        return SendCommand(argv[2], argv[3]);
    }
    if (command == L"close" && argc == 3) {
        return CloseWindow(argv[2]);
    }
    if (command == L"texts" && argc == 3) {
        return PrintTexts(argv[2]);
    }
    if (command == L"count" && argc == 3) {
        return PrintVisibleCount(argv[2]);
    }
    std::fwprintf(stderr, L"tonvik-probe: unknown command '%ls' %ls\n", command.c_str(), argument(2));
    return 2;
}

int Serve()
{
    char line[4096];
    while (std::fgets(line, sizeof(line), stdin) != nullptr) {
        std::wstring text(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, line, -1, nullptr, 0)), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, line, -1, text.data(), static_cast<int>(text.size()));
        text.resize(wcslen(text.c_str()));
        while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r')) {
            text.pop_back();
        }
        std::vector<std::wstring> words{L"tonvik-probe"};
        for (std::size_t start = 0;;) {
            const std::size_t tab = text.find(L'\t', start);
            words.push_back(text.substr(start, tab - start));
            if (tab == std::wstring::npos) {
                break;
            }
            start = tab + 1;
        }
        std::vector<wchar_t*> argv;
        for (std::wstring& word : words) {
            argv.push_back(word.data());
        }
        const int code = Run(static_cast<int>(argv.size()), argv.data());
        std::printf("\x1E%d\n", code);
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc == 2 && std::wstring(argv[1]) == L"serve") {
        return Serve();
    }
    return Run(argc, argv);
}
