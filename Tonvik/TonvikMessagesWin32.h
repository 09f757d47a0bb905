// Windows only. The private window messages of the tray program.
#pragma once

#include <windows.h>

// To the hidden window: the tray icon's notifications (version 4: the
// notification in the low word of lParam), also posted by ShowEventThread.
inline constexpr UINT WM_TRAY_NOTIFY = WM_APP + 1;  // 0x8001
// To the hidden window: open the configuration window in quiet mode.
inline constexpr UINT WM_OPEN_CONFIG = WM_USER + 1;  // 0x401
// To the configuration window: some audio endpoint changed its state.
inline constexpr UINT WM_HEADSET_CHANGED = WM_USER + 10;  // 0x40A
