// Windows only. The effect's view of the settings key: every value read at
// registration, then a registry change notification that the real-time
// thread polls without blocking once per processing call, so that one call
// always sees one consistent set.
#pragma once

#include "common/settings/SettingsKeyWin32.h"

#include <cstdint>

class CAPOProperties {
public:
    CAPOProperties() = default;
    ~CAPOProperties();
    CAPOProperties(const CAPOProperties&) = delete;
    CAPOProperties& operator=(const CAPOProperties&) = delete;

    // Control thread: reads the settings and starts watching the key.
    void RegisterNotificationCallback() noexcept;
    // Control thread: ends the watch.
    void UnregisterNotificationCallback() noexcept;

    // Real-time thread: takes in a pending change (reads the key, re-arms the
    // watch); otherwise one zero-time-out wait.
    void PollForChange() noexcept;

    bool IsVirtualizerEnabled() const noexcept { return virtualizerEnabled_ != 0; }
    std::uint32_t GetUpmixSettings() const noexcept { return upmixSettings_; }
    bool IsIncomingCaptureOn() const noexcept { return debugEnabled_ != 0 && incomingCapture_ != 0; }
    bool IsOutgoingCaptureOn() const noexcept { return debugEnabled_ != 0 && outgoingCapture_ != 0; }
    // The debug output path, null-terminated, empty when unset; it changes
    // only in PollForChange.
    const wchar_t* OutputPath() const noexcept { return outputPath_; }

private:
    void ReadSettings() noexcept;
    void ArmNotification() noexcept;
    void CloseWatch() noexcept;
    bool KeyDeleted() const noexcept;
    void LoseWatch() noexcept;
    void ReopenWatch() noexcept;

    HANDLE changeEvent_ = nullptr;
    HKEY watchKey_ = nullptr;
    // The watched key was deleted; polls try to open it again now and then.
    bool watchLost_ = false;
    unsigned pollsSinceCheck_ = 0;
    std::int32_t virtualizerEnabled_ = 0;
    std::uint32_t upmixSettings_ = 0;
    std::int32_t incomingCapture_ = 0;
    std::int32_t outgoingCapture_ = 0;
    std::int32_t debugEnabled_ = 0;
    wchar_t outputPath_[kSettingsPathCapacity] = {};
};
