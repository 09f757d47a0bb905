#include "common/settings/DebugOptionsWin32.h"

bool CDebugOptions::GetIncomingCapture() const noexcept
{
    return ReadSettingsDword(root_, kTraySettingsAccess, kIncomingCaptureValue) != 0;
}

void CDebugOptions::SetIncomingCapture(bool on) const noexcept
{
    WriteSettingsDword(root_, kTraySettingsAccess, kIncomingCaptureValue, on ? 1 : 0);
}

bool CDebugOptions::GetOutgoingCapture() const noexcept
{
    return ReadSettingsDword(root_, kTraySettingsAccess, kOutgoingCaptureValue) != 0;
}

void CDebugOptions::SetOutgoingCapture(bool on) const noexcept
{
    WriteSettingsDword(root_, kTraySettingsAccess, kOutgoingCaptureValue, on ? 1 : 0);
}

std::uint32_t CDebugOptions::GetDebugMode() const noexcept
{
    return ReadSettingsDword(root_, kTraySettingsAccess, kDebugModeValue);
}

void CDebugOptions::SetDebugMode(std::uint32_t word) const noexcept
{
    if (word == 0) {
        // The getter reads a missing value as 0, so a word of 0 still round-trips.
        DeleteSettingsValue(root_, kTraySettingsAccess, kDebugModeValue);
    } else {
        WriteSettingsDword(root_, kTraySettingsAccess, kDebugModeValue, word);
    }
}

void CDebugOptions::GetOutputPath(wchar_t (&path)[kSettingsPathCapacity]) const noexcept
{
    ReadSettingsPath(root_, kTraySettingsAccess, kDebugOutputPathValue, path);
}

void CDebugOptions::SetOutputPath(const wchar_t* path) const noexcept
{
    // Null leaves the stored path alone; an empty string overwrites it.
    WriteSettingsPath(root_, kTraySettingsAccess, kDebugOutputPathValue, path);
}

std::uint32_t CDebugOptions::GetUpmixSettings() const noexcept
{
    return ReadSettingsDword(root_, kTraySettingsAccess, kUpmixSettingsValue);
}

void CDebugOptions::SetUpmixSettings(std::uint32_t word) const noexcept
{
    WriteSettingsDword(root_, kTraySettingsAccess, kUpmixSettingsValue, word);
}
