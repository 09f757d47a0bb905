// Windows only. The skinned configuration window (dialog 129): a background,
// the round button that switches the virtualizer, a close button. It is open
// only while the headset is plugged in.
#pragma once

#include "Tonvik/ConfigurationWindowModel.h"
#include "Tonvik/SpriteWin32.h"
#include "common/settings/VirtualizerSwitchWin32.h"

#include <windows.h>

class CMMDeviceMonitor;

class CConfigurationWindow {
public:
    // `quietOpen`: when the headset is absent, close without the warning.
    CConfigurationWindow(HINSTANCE instance, bool quietOpen) noexcept;
    ~CConfigurationWindow();
    CConfigurationWindow(const CConfigurationWindow&) = delete;
    CConfigurationWindow& operator=(const CConfigurationWindow&) = delete;

    // Runs the dialog until it closes, or until the thread's message loop
    // is asked to quit.
    void RunModal() noexcept;
    // Brings the dialog to the foreground; while it is not shown yet, the
    // warning it waits on.
    void BringForward() const noexcept;

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK ShortcutHook(int code, WPARAM wParam, LPARAM lParam);

    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnInitDialog();
    void OnPaint();
    void OnMouseMove(ClientPoint p);
    void OnMouseLeave();
    void OnButtonDown(ClientPoint p);
    void OnButtonUp(ClientPoint p);
    void OnHeadsetChanged();
    void ToggleVirtualizer();
    void OpenDebugOptions();
    void Repaint();
    bool HeadsetPresent();

    // Unregisters from the devices, withdraws the window and COM; safe to
    // repeat, and run by the destructor if the dialog ended another way.
    void ReleaseDevices() noexcept;
    void Close();

    HINSTANCE instance_;
    HWND window_ = nullptr;
    HWND debugOptionsButton_ = nullptr;
    HHOOK shortcutHook_ = nullptr;
    bool debugOptionsOpen_ = false;
    bool trackingLeave_ = false;
    CMMDeviceMonitor* monitor_ = nullptr;
    bool comInitialised_ = false;
    bool headsetPresent_ = false;
    bool quietOpen_;
    CVirtualizerSwitch virtualizer_;
    ConfigurationWindowModel model_;
    Sprite roundButton_;
    Sprite closeButton_;
    Sprite background_;
};
