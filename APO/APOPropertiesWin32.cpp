#include "APO/APOPropertiesWin32.h"

#include "common/log/Logger.h"
#include "common/settings/SettingsWords.h"

namespace {

constexpr const char* kSource = "APOProperties";

constexpr DWORD kWatchFilter = REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET;
// The registry signals a notification when the thread that asked for it
// ends, and the engine's threads come and go as it likes: without this flag
// (Windows 8 and later) such an exit would read as a change. Older systems
// refuse the flag, and then the plain request has to do.
#ifndef REG_NOTIFY_THREAD_AGNOSTIC
#define REG_NOTIFY_THREAD_AGNOSTIC 0x10000000L
#endif
// Polls between two looks at whether the watched key was deleted (and,
// once it is, between two attempts to open it again): about a second of
// 10 ms periods. Windows signals a deleted key's watch, and re-arming it then
// fails, but not every registry signals, and a handle to a deleted key never
// signals again.
constexpr unsigned kPollsPerKeyCheck = 100;

}  // namespace

CAPOProperties::~CAPOProperties()
{
    CloseWatch();
}

void CAPOProperties::RegisterNotificationCallback() noexcept
{
    LogWrite(LOG_TRACE, kSource, 130, this, L"--> CAPOProperties::RegisterNotificationCallback");
    // Once per initialised effect; a second call starts afresh rather than
    // leak the first watch.
    CloseWatch();
    const LONG opened = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettingsSubkey, 0, kEffectSettingsWatchAccess, &watchKey_);
    if (opened != ERROR_SUCCESS) {
        watchKey_ = nullptr;
        LogWrite(LOG_ERROR, kSource, 138, this, L"Error in RegOpenKeyEx: (%d)", static_cast<int>(opened));
    } else {
        changeEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (changeEvent_ == nullptr)
            LogWrite(LOG_ERROR, kSource, 146, this, L"Error in CreateEvent (%d)", static_cast<int>(GetLastError()));
        ArmNotification();
    }
    LogWrite(LOG_TRACE, kSource, 152, this, L"<-- CAPOProperties::RegisterNotificationCallback");
}

void CAPOProperties::UnregisterNotificationCallback() noexcept
{
    LogWrite(LOG_TRACE, kSource, 157, this, L"--> CAPOProperties::UnregisterNotificationCallback");
    CloseWatch();
    LogWrite(LOG_TRACE, kSource, 167, this, L"<-- CAPOProperties::UnregisterNotificationCallback");
}

void CAPOProperties::PollForChange() noexcept
{
    if (++pollsSinceCheck_ >= kPollsPerKeyCheck) {
        pollsSinceCheck_ = 0;
        if (watchLost_) {
            ReopenWatch();
        } else if (watchKey_ != nullptr && KeyDeleted()) {
            LoseWatch();
        }
    }
    if (watchLost_)
        return;
    const DWORD waited = WaitForSingleObject(changeEvent_, 0);
    if (waited == WAIT_OBJECT_0) {
        LogWrite(LOG_INFO, kSource, 109, this, L"Change has occurred.");
        ReadSettings();
        if (!ResetEvent(changeEvent_)) {
            LogWrite(LOG_ERROR, kSource, 115, this, L"Error in ResetEvent: (%d)", static_cast<int>(GetLastError()));
            return;
        }
        ArmNotification();
    } else if (waited == WAIT_FAILED) {
        LogWrite(LOG_ERROR, kSource, 106, this, L"Error in WaitForSingleObject: (%d)",
                 static_cast<int>(GetLastError()));
    }
}

void CAPOProperties::ReadSettings() noexcept
{
    CSettingsKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, kEffectSettingsReadAccess) != ERROR_SUCCESS)
        return;
    virtualizerEnabled_ = key.ReadDword(kVirtualizerEnabledValue) != 0;
    incomingCapture_ = key.ReadDword(kIncomingCaptureValue) != 0;
    outgoingCapture_ = key.ReadDword(kOutgoingCaptureValue) != 0;
    upmixSettings_ = key.ReadDword(kUpmixSettingsValue);
    if (key.ReadPath(kDebugOutputPathValue, outputPath_) == PathRead::TooLong)
        LogWrite(LOG_ERROR, kSource, 72, this, L"The debug output path does not fit in %d characters: ignored",
                 static_cast<int>(kSettingsPathCapacity - 1));
    const DebugModeWord word{key.ReadDword(kDebugModeValue)};
    debugEnabled_ = word.DebugOn();
    // Debug mode switched off leaves the logger as it was.
    if (word.DebugOn()) {
        LogSetOutput(word.Output());
        LogSetLevel(word.Level());
    }
}

void CAPOProperties::ArmNotification() noexcept
{
    // Registered before the values are read: a change landing between the
    // two is then both read now and signalled for the next poll, where read
    // first it would wait, unseen, for some later change.
    LONG armed = RegNotifyChangeKeyValue(watchKey_, TRUE, kWatchFilter | REG_NOTIFY_THREAD_AGNOSTIC, changeEvent_,
                                         TRUE);
    if (armed == ERROR_INVALID_PARAMETER)
        armed = RegNotifyChangeKeyValue(watchKey_, TRUE, kWatchFilter, changeEvent_, TRUE);
    if (armed == ERROR_KEY_DELETED) {
        // Even when a key of the same name is back already, this handle
        // still names the deleted one.
        LoseWatch();
        return;
    }
    if (armed != ERROR_SUCCESS)
        LogWrite(LOG_ERROR, kSource, 20, this, L"Error in RegNotifyChangeKeyValue: (%d)", static_cast<int>(armed));
    ReadSettings();
}

bool CAPOProperties::KeyDeleted() const noexcept
{
    // Asked of the watched handle itself, not of the name: a key deleted and
    // created again between two looks is still the deleted one here.
    return RegQueryInfoKeyW(watchKey_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr) == ERROR_KEY_DELETED;
}

void CAPOProperties::LoseWatch() noexcept
{
    // Deleted (an uninstall while audio plays): the key is opened anew once
    // it is back.
    RegCloseKey(watchKey_);
    watchKey_ = nullptr;
    watchLost_ = true;
    LogWrite(LOG_INFO, kSource, 117, this, L"The settings key is gone; watching for it to return.");
}

void CAPOProperties::ReopenWatch() noexcept
{
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettingsSubkey, 0, kEffectSettingsWatchAccess, &watchKey_) != ERROR_SUCCESS) {
        watchKey_ = nullptr;
        return;
    }
    watchLost_ = false;
    LogWrite(LOG_INFO, kSource, 118, this, L"The settings key is back.");
    ArmNotification();
}

void CAPOProperties::CloseWatch() noexcept
{
    watchLost_ = false;
    if (watchKey_ != nullptr) {
        RegCloseKey(watchKey_);
        watchKey_ = nullptr;
    }
    if (changeEvent_ != nullptr) {
        CloseHandle(changeEvent_);
        changeEvent_ = nullptr;
    }
}
