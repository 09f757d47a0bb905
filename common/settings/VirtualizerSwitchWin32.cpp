#include "common/settings/VirtualizerSwitchWin32.h"

bool CVirtualizerSwitch::IsEnabled() const noexcept
{
    return ReadSettingsDword(root_, kTraySettingsAccess, kVirtualizerEnabledValue) != 0;
}

void CVirtualizerSwitch::SetEnabled(bool on) const noexcept
{
    WriteSettingsDword(root_, kTraySettingsAccess, kVirtualizerEnabledValue, on ? 1 : 0);
}
