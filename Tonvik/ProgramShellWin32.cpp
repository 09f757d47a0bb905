// Tonvik.exe: one instance per user in the notification area. A hidden
// window owns the tray icon; the configuration window opens on a click on it
// or on a second start of the program.
#include "Tonvik/CommandLine.h"
#include "Tonvik/ConfigurationWindowWin32.h"
#include "Tonvik/TonvikMessagesWin32.h"
#include "Tonvik/TonvikResourceIds.h"
#include "Tonvik/TrayIconWin32.h"
#include "common/settings/DebugOptionsWin32.h"

#include <windows.h>
#include <shellapi.h>

#include <iterator>

namespace {

constexpr wchar_t kInstanceMutexName[] = L"{3C9D5E07-41B8-4A6F-9E20-D8B6F3A1C724}";
constexpr wchar_t kShowEventName[] = L"{B14F8A63-0E5D-4C29-A7B3-5F91D2E86C40}";
constexpr wchar_t kWindowClassName[] = L"TonvikWindow";

// The named objects exist before wWinMain runs; their creation failures are
// ignored (a missing event just means no second start can signal).
struct InstanceObjects {
    HANDLE mutex;
    DWORD checkResult;
    HANDLE showEvent;

    InstanceObjects()
        : mutex(CreateMutexW(nullptr, FALSE, kInstanceMutexName)),
          checkResult(GetLastError()),
          showEvent(CreateEventW(nullptr, TRUE, FALSE, kShowEventName))
    {
    }
    ~InstanceObjects()
    {
        for (HANDLE handle : {showEvent, mutex}) {
            if (handle != nullptr) {
                CloseHandle(handle);
            }
        }
    }
};
InstanceObjects g_instanceObjects;

HINSTANCE g_instance = nullptr;
HWND g_hiddenWindow = nullptr;
CConfigurationWindow* g_openWindow = nullptr;
// Broadcast by the shell when it (re)starts: every tray icon must be added
// again.
UINT g_taskbarCreated = 0;

// Waits for the show event, or for the stop event at the program's end.
struct ShowEventWaiter {
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = nullptr;

    static DWORD WINAPI ShowEventThread(void* parameter)
    {
        const HANDLE events[] = {g_instanceObjects.showEvent, static_cast<HANDLE>(parameter)};
        while (WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0) {
            ResetEvent(events[0]);
            // Exactly what the shell sends when the user selects the icon.
            PostMessageW(g_hiddenWindow, WM_TRAY_NOTIFY, 0, NIN_SELECT);
        }
        return 0;
    }

    void Start()
    {
        if (g_instanceObjects.showEvent != nullptr && stop != nullptr) {
            thread = CreateThread(nullptr, 0, ShowEventThread, stop, 0, nullptr);
        }
    }
    ~ShowEventWaiter()
    {
        if (thread != nullptr) {
            SetEvent(stop);
            WaitForSingleObject(thread, INFINITE);
            CloseHandle(thread);
        }
        if (stop != nullptr) {
            CloseHandle(stop);
        }
    }
};

void OpenConfigurationWindow(bool quiet)
{
    if (g_openWindow != nullptr) {
        g_openWindow->BringForward();
        return;
    }
    CConfigurationWindow window(g_instance, quiet);
    g_openWindow = &window;
    window.RunModal();
    g_openWindow = nullptr;
}

void OnTrayNotify(HWND window, UINT notification)
{
    switch (notification) {
    case NIN_SELECT:
        OpenConfigurationWindow(false);
        break;
    case WM_RBUTTONDOWN:
        if (TrackTrayMenu(window)) {
            DeleteTrayIcon(window);
            PostQuitMessage(0);
        }
        break;
    default:
        break;
    }
}

LRESULT CALLBACK HiddenWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        return AddTrayIcon(window, g_instance) ? 0 : -1;
    case WM_DESTROY:
        DeleteTrayIcon(window);
        PostQuitMessage(0);
        return 0;
    case WM_OPEN_CONFIG:
        OpenConfigurationWindow(true);
        return 0;
    case WM_TRAY_NOTIFY:
        OnTrayNotify(window, LOWORD(lParam));
        return 0;
    default:
        if (message == g_taskbarCreated && g_taskbarCreated != 0) {
            AddTrayIcon(window, g_instance);
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR arguments, int)
{
    const bool show = AsksToShow(arguments);
    if (g_instanceObjects.checkResult == ERROR_ALREADY_EXISTS) {
        // The running instance opens its window, or brings it forward.
        if (g_instanceObjects.showEvent != nullptr) {
            SetEvent(g_instanceObjects.showEvent);
        }
        return 0;
    }
    g_instance = instance;

    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = HiddenWindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_TONVIK));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kWindowClassName;
    RegisterClassExW(&windowClass);

    wchar_t title[100] = {};
    LoadStringW(instance, IDS_APP_TITLE, title, static_cast<int>(std::size(title)));

    g_taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
    g_hiddenWindow = CreateWindowExW(0, kWindowClassName, title, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, 250, 200,
                                     nullptr, nullptr, instance, nullptr);
    if (g_hiddenWindow == nullptr) {
        return 0;
    }

    ShowEventWaiter waiter;
    waiter.Start();

    // A debug mode left on by an earlier run ends with every start.
    CDebugOptions().SetDebugMode(0);

    if (show) {
        PostMessageW(g_hiddenWindow, WM_OPEN_CONFIG, 0, 0);
    }

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
