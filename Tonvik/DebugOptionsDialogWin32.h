// Windows only. The "Debug options" service dialog (dialog 130): the capture
// switches, the debug output folder, the log output and level, and every
// field of the upmix settings word. Each control acts at once: its change is
// written to the settings key the moment it is made, and logged.
#pragma once

#include "common/settings/DebugOptionsWin32.h"
#include "common/settings/SettingsWords.h"

#include <windows.h>

#include <memory>

class CDebugOptionsDialog {
public:
    // What the configuration window does on control 1000's command: makes the
    // dialog, runs it modally over `owner` from dialog resource 130 of
    // `instance`, and releases it. Returns 0 once the user closed it, -1 if it
    // could not be shown.
    static INT_PTR Show(HINSTANCE instance, HWND owner) noexcept;

    // Settings are read and written under `root` (HKEY_LOCAL_MACHINE in the
    // product).
    explicit CDebugOptionsDialog(HKEY root = HKEY_LOCAL_MACHINE);
    CDebugOptionsDialog(const CDebugOptionsDialog&) = delete;
    CDebugOptionsDialog& operator=(const CDebugOptionsDialog&) = delete;

    // Runs the dialog modally; the same results as Show.
    INT_PTR DoModal(HINSTANCE instance, HWND owner) noexcept;

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    void OnInitDialog(HWND window);
    void OnCommand(int id, int notification);

    void ShowUpmixWord();
    void EnableUpmixControls(bool enable);
    void WriteUpmixWord();
    void ApplyDebugWord() const;
    void WriteDebugWord();

    void OnBrowseOutputPath();
    void SetOutputPath(const wchar_t* path);
    void OnCaptureClick(int id);
    void OnUpmixEnableClick();
    void OnUpmixBoxClick(int id);
    void OnDecoderModeChange();
    void OnListFieldChange(int id);
    void OnLogOutputClick(bool logFile);
    void OnLogLevelNotification();

    HWND Control(int id) const { return GetDlgItem(window_, id); }

    std::shared_ptr<const CDebugOptions> options_;
    HWND window_ = nullptr;
    UpmixSettingsWord settings_;
    DebugModeWord debug_;
};
