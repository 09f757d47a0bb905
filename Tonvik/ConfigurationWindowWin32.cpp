/*
 * Runs the configuration window as a modal dialog that shows and flips the virtualizer switch, and
 * closes when the headset is gone. DialogProc hands messages to OnMessage, which passes pointer
 * events to model_; the model decides, and this class carries out the steps it returns: moving,
 * repainting, toggling or closing. The switch itself lives in virtualizer_, and the model keeps
 * only its picture. A device monitor, a message hook and COM are set up in OnInitDialog and given
 * back by ReleaseDevices.
 */
#include "Tonvik/ConfigurationWindowWin32.h"

#include "Tonvik/DebugOptionsDialogWin32.h"
#include "Tonvik/MMDeviceMonitorWin32.h"
#include "Tonvik/TonvikMessagesWin32.h"
#include "Tonvik/TonvikResourceIds.h"
#include "Tonvik/Translation.h"

#include <cwchar>
#include <iterator>
#include <new>

namespace {

// The window whose Ctrl+Shift+D shortcut the message filter watches for.
CConfigurationWindow* g_shortcutWindow = nullptr;

bool KeyDown(int key)
{
    // The high bit of the result marks a key that is down, which makes the SHORT negative.
    return GetKeyState(key) < 0;
}

}  // namespace

CConfigurationWindow::CConfigurationWindow(HINSTANCE instance, bool quietOpen) noexcept
    : instance_(instance),
      quietOpen_(quietOpen),
      roundButton_(instance, IDB_ROUND_BUTTON, 4),
      closeButton_(instance, IDB_CLOSE_BUTTON, 3),
      background_(instance, IDB_BACKGROUND, 1)
{
}

CConfigurationWindow::~CConfigurationWindow()
{
    ReleaseDevices();
}

void CConfigurationWindow::RunModal() noexcept
{
    // Returns only after EndDialog. The pointer to this object reaches DialogProc as the lParam of
    // WM_INITDIALOG.
    DialogBoxParamW(instance_, MAKEINTRESOURCEW(IDD_CONFIGURATION), nullptr, DialogProc,
                    reinterpret_cast<LPARAM>(this));
    // Close has normally done this already; the call covers a dialog that could not be created.
    ReleaseDevices();
    window_ = nullptr;
}

INT_PTR CALLBACK CConfigurationWindow::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        reinterpret_cast<CConfigurationWindow*>(lParam)->window_ = window;
    }
    // Messages sent before WM_INITDIALOG find no pointer stored yet and are left to the default
    // handling.
    auto* self = reinterpret_cast<CConfigurationWindow*>(GetWindowLongPtrW(window, DWLP_USER));
    return self != nullptr ? self->OnMessage(message, wParam, lParam) : FALSE;
}

INT_PTR CConfigurationWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Worked out for every message, but it means a position only for the mouse messages that use
    // it.
    const ClientPoint point = PointFromMouseParameter(static_cast<std::uint32_t>(lParam));
    switch (message) {
    case WM_INITDIALOG:
        OnInitDialog();
        return TRUE;
    case WM_ERASEBKGND: {
        // Drawing the artwork here and returning TRUE keeps the dialog from filling in its own
        // background.
        const HDC memory = CreateCompatibleDC(reinterpret_cast<HDC>(wParam));
        background_.Draw(reinterpret_cast<HDC>(wParam), memory, kBackgroundPosition);
        DeleteDC(memory);
        return TRUE;
    }
    case WM_PAINT:
        OnPaint();
        return FALSE;
    case WM_MOUSEMOVE:
        OnMouseMove(point);
        return FALSE;
    case WM_MOUSELEAVE:
        OnMouseLeave();
        return FALSE;
    case WM_LBUTTONDOWN:
        OnButtonDown(point);
        return FALSE;
    case WM_LBUTTONUP:
        OnButtonUp(point);
        return FALSE;
    case WM_CAPTURECHANGED:
        // lParam is the window that gains the mouse. ReleaseCapture in OnButtonUp also leads here,
        // with null, so the model hears of the end of that drag twice.
        if (reinterpret_cast<HWND>(lParam) != window_) {
            model_.CaptureLost();
        }
        return FALSE;
    case WM_COMMAND:
        // Enter and Escape arrive as commands 1 and 2 and are ignored.
        if (LOWORD(wParam) == IDC_DEBUG_OPTIONS) {
            OpenDebugOptions();
        }
        return FALSE;
    case WM_CLOSE:
        Close();
        return FALSE;
    case WM_HEADSET_CHANGED:
        OnHeadsetChanged();
        return FALSE;
    default:
        return FALSE;
    }
}

void CConfigurationWindow::BringForward() const noexcept
{
    HWND target = window_;
    if (target != nullptr && !IsWindowVisible(target)) {
        // The warning has no owner to find it by; it is the one dialog of
        // this thread on the screen.
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND window, LPARAM found) -> BOOL CALLBACK {
                wchar_t className[16] = {};
                // Message boxes have the dialog class #32770. A longer class name is cut to 15
                // characters and still cannot match.
                GetClassNameW(window, className, static_cast<int>(std::size(className)));
                if (!IsWindowVisible(window) || std::wcscmp(className, L"#32770") != 0) {
                    return TRUE;
                }
                *reinterpret_cast<HWND*>(found) = window;
                // Stops at the first match. With no match, target stays the hidden window.
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&target));
    }
    SetForegroundWindow(target);
}

void CConfigurationWindow::OnInitDialog()
{
    PublishHeadsetWindow(window_);

    const auto translation = CreateTranslation();
    SetWindowTextW(window_, translation->GetText(kTextWindowTitle));
    for (const auto& [size, metric] : {std::pair{ICON_BIG, SM_CXICON}, std::pair{ICON_SMALL, SM_CXSMICON}}) {
        const int pixels = GetSystemMetrics(metric);
        // Shared icons belong to the system, so nothing here destroys them.
        const HANDLE icon = LoadImageW(instance_, MAKEINTRESOURCEW(IDI_TONVIK), IMAGE_ICON, pixels, pixels, LR_SHARED);
        SendMessageW(window_, WM_SETICON, size, reinterpret_cast<LPARAM>(icon));
    }
    debugOptionsButton_ = GetDlgItem(window_, IDC_DEBUG_OPTIONS);

    // The template's size in dialog units follows the font; the artwork does
    // not. Keep the centre and take the artwork's size.
    RECT frame = {};
    GetWindowRect(window_, &frame);
    // Half of the sum of both edges is the centre: with edges 100 and 500 and a width of 300, the
    // new left edge is (600 - 300) / 2 = 150, and the centre stays at 300.
    SetWindowPos(window_, nullptr, (frame.left + frame.right - kWindowWidth) / 2,
                 (frame.top + frame.bottom - kWindowHeight) / 2, kWindowWidth, kWindowHeight,
                 SWP_NOZORDER | SWP_NOACTIVATE);

    if (model_.ShowStoredSwitch(virtualizer_.IsEnabled())) {
        Repaint();
    }

    g_shortcutWindow = this;
    // DialogBoxParamW runs its own message loop, and a key press goes to the control with the
    // focus, not to the dialog. The hook sees it before either, for this thread only.
    shortcutHook_ = SetWindowsHookExW(WH_MSGFILTER, ShortcutHook, nullptr, GetCurrentThreadId());

    // Each successful call, S_FALSE included, has to be matched by one CoUninitialize;
    // comInitialised_ records that it is owed.
    if (SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {
        comInitialised_ = true;
        monitor_ = new (std::nothrow) CMMDeviceMonitor;
        if (monitor_ != nullptr && SUCCEEDED(monitor_->Register())) {
            monitor_->FindHeadset(headsetPresent_);
        }
    }
    if (!headsetPresent_) {
        // The box runs inside WM_INITDIALOG, while the dialog is still hidden; this is the warning
        // that BringForward looks for. Ending the dialog from here closes it before it is shown.
        if (!quietOpen_) {
            MessageBoxW(nullptr, translation->GetText(kTextWarningMessage), translation->GetText(kTextWarningCaption),
                        MB_ICONWARNING);
        }
        Close();
    }
}

void CConfigurationWindow::OnPaint()
{
    PAINTSTRUCT paint;
    const HDC target = BeginPaint(window_, &paint);
    const HDC memory = CreateCompatibleDC(target);
    // The state is the frame number: on and hovered is 2 + 1 = 3, off and not hovered is 0.
    roundButton_.Select(model_.ButtonState());
    roundButton_.Draw(target, memory, kRoundButtonPosition);
    closeButton_.Select(model_.CloseHover());
    closeButton_.Draw(target, memory, kCloseButtonPosition);
    DeleteDC(memory);
    EndPaint(window_, &paint);
}

void CConfigurationWindow::OnMouseMove(ClientPoint p)
{
    // A leave request is good for one WM_MOUSELEAVE, which clears the flag so that the next move
    // asks again. A failed request leaves the flag false and is retried likewise.
    if (!trackingLeave_) {
        TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, window_, 0};
        trackingLeave_ = TrackMouseEvent(&track) != FALSE;
    }
    const auto step = model_.PointerMoved(p);
    if (step.moveWindow) {
        // Puts the grabbed point back under the pointer. With the client area at the window's
        // corner (100, 100), a grab at (40, 30) and the pointer now at (45, 32), the pointer is at
        // (145, 132) on the screen and the window moves to (105, 102).
        POINT screen = {p.x, p.y};
        ClientToScreen(window_, &screen);
        const ClientPoint grab = model_.GrabPoint();
        MoveWindow(window_, screen.x - grab.x, screen.y - grab.y, kWindowWidth, kWindowHeight, TRUE);
    }
    if (step.repaint) {
        Repaint();
    }
}

void CConfigurationWindow::OnMouseLeave()
{
    trackingLeave_ = false;
    if (model_.PointerLeft()) {
        Repaint();
    }
}

void CConfigurationWindow::OnButtonDown(ClientPoint p)
{
    if (model_.ButtonPressed(p)) {
        // Keeps moves and the release coming while the pointer is outside the window during a
        // drag.
        SetCapture(window_);
    }
}

void CConfigurationWindow::OnButtonUp(ClientPoint p)
{
    // The step is a copy, so the WM_CAPTURECHANGED that ReleaseCapture sends cannot alter what is
    // still to be done. Closing comes last because it releases the devices.
    const auto step = model_.ButtonReleased(p);
    if (step.releaseCapture) {
        ReleaseCapture();
    }
    if (step.toggle) {
        ToggleVirtualizer();
    }
    if (step.close) {
        Close();
    }
}

void CConfigurationWindow::ToggleVirtualizer()
{
    // The stored value decides, not the picture: another writer may have
    // changed it since the window opened.
    const bool nowOn = !virtualizer_.IsEnabled();
    virtualizer_.SetEnabled(nowOn);
    if (model_.ShowToggled(nowOn)) {
        Repaint();
    }
}

void CConfigurationWindow::OnHeadsetChanged()
{
    // The message is taken only as a hint that something changed; the monitor is asked afresh
    // whether the headset is there.
    if (!HeadsetPresent()) {
        Close();
    }
}

bool CConfigurationWindow::HeadsetPresent()
{
    // Cleared first, so that a missing monitor counts as no headset.
    headsetPresent_ = false;
    if (monitor_ != nullptr) {
        monitor_->FindHeadset(headsetPresent_);
    }
    return headsetPresent_;
}

void CConfigurationWindow::OpenDebugOptions()
{
    // The command may come again while the dialog runs (a service tool posts
    // it); a second dialog would write its own copy of the settings words
    // over the first one's changes.
    if (debugOptionsOpen_) {
        // The last active popup is the open dialog, or a box that it has opened in turn.
        SetForegroundWindow(GetLastActivePopup(window_));
        return;
    }
    debugOptionsOpen_ = true;
    CDebugOptionsDialog::Show(instance_, window_);
    debugOptionsOpen_ = false;
}

void CConfigurationWindow::Repaint()
{
    // Only the buttons are redrawn; the background stays.
    InvalidateRect(window_, nullptr, FALSE);
}

LRESULT CALLBACK CConfigurationWindow::ShortcutHook(int code, WPARAM wParam, LPARAM lParam)
{
    const MSG* message = reinterpret_cast<const MSG*>(lParam);
    CConfigurationWindow* self = g_shortcutWindow;
    // lParam is read as a message only after the code says it comes from a dialog's loop.
    // Requiring Alt to be up also keeps out AltGr, which Windows reports as Ctrl+Alt.
    if (code == MSGF_DIALOGBOX && self != nullptr && self->window_ != nullptr && message->message == WM_KEYDOWN &&
        message->wParam == 'D' && KeyDown(VK_CONTROL) && KeyDown(VK_SHIFT) && !KeyDown(VK_MENU) &&
        (message->hwnd == self->window_ || IsChild(self->window_, message->hwnd))) {
        // Posted as if the button had been clicked, so the modal dialog opens from OnMessage after
        // this hook has returned, not inside it.
        PostMessageW(self->window_, WM_COMMAND, MAKEWPARAM(IDC_DEBUG_OPTIONS, BN_CLICKED),
                     reinterpret_cast<LPARAM>(self->debugOptionsButton_));
        // A nonzero result keeps the key press from going on to the focused control.
        return 1;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Runs from Close, RunModal and the destructor, so each resource is marked as gone once it is
// given back. The monitor has to be released before CoUninitialize, because it is used under the
// COM set up for it.
void CConfigurationWindow::ReleaseDevices() noexcept
{
    if (monitor_ != nullptr) {
        monitor_->Unregister();
        monitor_->Release();
        monitor_ = nullptr;
    }
    PublishHeadsetWindow(nullptr);
    if (comInitialised_) {
        CoUninitialize();
        comInitialised_ = false;
    }
    if (shortcutHook_ != nullptr) {
        UnhookWindowsHookEx(shortcutHook_);
        shortcutHook_ = nullptr;
    }
    if (g_shortcutWindow == this) {
        g_shortcutWindow = nullptr;
    }
}

void CConfigurationWindow::Close()
{
    ReleaseDevices();
    // Only marks the dialog as ended; the loop stops after the current handler returns. Until then
    // window_ stays set, and RunModal clears it.
    EndDialog(window_, 0);
}
