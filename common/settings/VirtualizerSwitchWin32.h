// Windows only. The main window's record of the settings root and its access
// to PKEY_Virtualizer_Enabled, by the same rules and rights as the tray's other
// settings accesses.
#pragma once

#include "common/settings/SettingsKeyWin32.h"

class CVirtualizerSwitch {
public:
    explicit CVirtualizerSwitch(HKEY root = HKEY_LOCAL_MACHINE) noexcept : root_(root) {}

    // Any stored value other than 0 is on; missing or unreadable is off.
    bool IsEnabled() const noexcept;
    // Writes 1 or 0; dropped if the key cannot be opened.
    void SetEnabled(bool on) const noexcept;

private:
    HKEY root_;
};
