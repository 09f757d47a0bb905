// Windows only. The tray program's access to the debug settings, for the
// debug options dialog. Every operation opens the key, acts and closes it,
// with the tray's access rights; failures read as 0 / empty and drop writes.
#pragma once

#include "common/settings/SettingsKeyWin32.h"

#include <cstdint>

class CDebugOptions {
public:
    explicit CDebugOptions(HKEY root = HKEY_LOCAL_MACHINE) noexcept : root_(root) {}

    bool GetIncomingCapture() const noexcept;
    void SetIncomingCapture(bool on) const noexcept;
    bool GetOutgoingCapture() const noexcept;
    void SetOutgoingCapture(bool on) const noexcept;
    // PKEY_DebugMode_Settings; 0 when absent.
    std::uint32_t GetDebugMode() const noexcept;
    // A word of 0 removes the value: 0 is never stored.
    void SetDebugMode(std::uint32_t word) const noexcept;
    void GetOutputPath(wchar_t (&path)[kSettingsPathCapacity]) const noexcept;
    void SetOutputPath(const wchar_t* path) const noexcept;
    std::uint32_t GetUpmixSettings() const noexcept;
    void SetUpmixSettings(std::uint32_t word) const noexcept;

private:
    HKEY root_;
};
