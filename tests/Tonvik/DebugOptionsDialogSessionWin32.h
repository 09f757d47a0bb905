// Windows only. Runs the debug options dialog modally on a thread of its own,
// as the tray program's user-interface thread runs it, so that a test can
// drive it from outside through its real controls and watch what it writes.
#pragma once

#include "Tonvik/DebugOptionsDialogWin32.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <shobjidl.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

// Polls `done` every 10 ms for up to `seconds`; true once it held.
template <typename Condition>
bool PollUntil(Condition done, double seconds = 20.0)
{
    for (int i = 0; i < static_cast<int>(seconds * 100); ++i) {
        if (done()) {
            return true;
        }
        Sleep(10);
    }
    return done();
}

class DialogSession {
public:
    // `picker`, if given, serves CLSID_FileOpenDialog on the dialog's thread
    // in place of the system's folder picker.
    explicit DialogSession(IClassFactory* picker = nullptr) : picker_(picker)
    {
        thread_ = std::thread([this] { Run(); });
        const bool shown = PollUntil([this] { return FindDialog() || finished_.load(); });
        EXPECT_TRUE(shown && window_ != nullptr) << "the dialog did not open: " << result_.load() << ", error " << error_.load();
    }
    ~DialogSession()
    {
        if (!finished_.load() && window_ != nullptr) {
            PostMessageW(window_, WM_CLOSE, 0, 0);
        }
        thread_.join();
    }
    DialogSession(const DialogSession&) = delete;
    DialogSession& operator=(const DialogSession&) = delete;

    HWND Window() const { return window_; }
    HWND Control(int id) const { return GetDlgItem(window_, id); }
    DWORD ThreadId() const { return threadId_.load(); }
    // The address the dialog's log lines carry, as the logger prints it.
    std::string ObjectText() const
    {
        char text[32];
        std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(&dialog_)));
        return text;
    }

    // A click as the button sends it.
    void Click(int id) const { SendMessageW(Control(id), BM_CLICK, 0, 0); }
    // A selection, and the notification the list sends for it.
    void Select(int id, int entry) const
    {
        SendMessageW(Control(id), CB_SETCURSEL, static_cast<WPARAM>(entry), 0);
        Notify(id, CBN_SELCHANGE);
    }
    void Notify(int id, int code) const
    {
        SendMessageW(window_, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(Control(id)));
    }

    bool Ticked(int id) const { return SendMessageW(Control(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
    int Selected(int id) const { return static_cast<int>(SendMessageW(Control(id), CB_GETCURSEL, 0, 0)); }
    std::wstring Text(int id) const
    {
        wchar_t text[512] = {};
        GetWindowTextW(Control(id), text, 512);
        return text;
    }

    bool Finished() const { return finished_.load(); }
    // Closes the dialog as its title bar's close button does, and returns what
    // the modal run returned.
    INT_PTR Close()
    {
        PostMessageW(window_, WM_CLOSE, 0, 0);
        EXPECT_TRUE(PollUntil([this] { return finished_.load(); })) << "the dialog did not close";
        return result_.load();
    }

private:
    void Run()
    {
        threadId_.store(GetCurrentThreadId());
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        DWORD cookie = 0;
        if (picker_ != nullptr) {
            CoRegisterClassObject(CLSID_FileOpenDialog, picker_, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
        }
        result_.store(dialog_.DoModal(GetModuleHandleW(nullptr), nullptr));
        error_.store(GetLastError());
        if (cookie != 0) {
            CoRevokeClassObject(cookie);
        }
        CoUninitialize();
        finished_.store(true);
    }

    bool FindDialog()
    {
        const DWORD thread = threadId_.load();
        if (thread == 0) {
            return false;
        }
        HWND found = nullptr;
        EnumThreadWindows(thread, FindByTitle, reinterpret_cast<LPARAM>(&found));
        window_ = found;
        return found != nullptr;
    }
    static BOOL CALLBACK FindByTitle(HWND window, LPARAM found)
    {
        wchar_t title[64] = {};
        GetWindowTextW(window, title, 64);
        if (IsWindowVisible(window) && std::wstring(title) == L"Debug options") {
            *reinterpret_cast<HWND*>(found) = window;
            return FALSE;
        }
        return TRUE;
    }

    CDebugOptionsDialog dialog_;
    IClassFactory* picker_;
    HWND window_ = nullptr;
    std::atomic<DWORD> threadId_{0};
    std::atomic<bool> finished_{false};
    std::atomic<INT_PTR> result_{-2};
    std::atomic<DWORD> error_{0};
    std::thread thread_;
};
