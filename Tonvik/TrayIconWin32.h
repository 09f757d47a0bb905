// Windows only. The tray icon of the hidden window and its context menu.
#pragma once

#include <windows.h>

// Adds the icon (identifier 100, icon 107, tip "Orvane Configuration") and
// asks for version-4 notifications. False if the shell refuses the version.
bool AddTrayIcon(HWND window, HINSTANCE instance) noexcept;
void DeleteTrayIcon(HWND window) noexcept;

// The one-item menu at the pointer. True when the user chose "Close".
bool TrackTrayMenu(HWND window) noexcept;
