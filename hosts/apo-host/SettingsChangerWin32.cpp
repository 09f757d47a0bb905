/*
 * Writes the effect's settings under HKEY_LOCAL_MACHINE, in the 32-bit registry view.
 * WriteStartSettings stores the starting values directly through CSettingsKey. CSettingsChanger
 * makes later changes through reg.exe: Apply arms a registry watch, runs the program, then waits
 * for the signal. The watch has to be armed before the program starts, or the change could pass
 * unseen.
 */
#include "hosts/apo-host/SettingsChangerWin32.h"

#include "common/settings/SettingsKeyWin32.h"
#include "hosts/apo-host/SystemProgramWin32.h"

namespace {

// Generous: reg.exe has stored the value before it exits, so the signal is
// already there unless the registry lost it.
constexpr DWORD kSignalTimeoutMs = 30000;
constexpr DWORD kWatchFilter = REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET;

std::wstring RegKeyName() { return std::wstring(L"HKLM\\") + kSettingsSubkey; }

std::vector<std::wstring> RegArguments(const SettingsChange& change)
{
    const std::wstring name = WideFromUtf8(change.name);
    // /f suppresses the confirmation question, which would leave the run waiting for an answer.
    // /reg:32 selects the same registry view as KEY_WOW64_32KEY does elsewhere here.
    if (change.kind == SettingsChange::Kind::kDelete)
        return {L"delete", RegKeyName(), L"/v", name, L"/f", L"/reg:32"};
    const bool dword = change.kind == SettingsChange::Kind::kDword;
    const std::wstring data =
        dword ? std::to_wstring(change.dword) : WideFromUtf8(AbsoluteFolder(change.text));
    return {L"add", RegKeyName(), L"/v", name, L"/t", dword ? L"REG_DWORD" : L"REG_SZ",
            L"/d", data, L"/f", L"/reg:32"};
}

}  // namespace

std::string AbsoluteFolder(const std::string& folder)
{
    if (folder.empty())
        return folder;
    const std::wstring wide = WideFromUtf8(folder);
    // With no buffer, the call returns the size needed including the terminator; the second call
    // returns the length without it. For C:\cap that is 7, then 6, and the resize drops the spare
    // character. If either call fails, the folder is returned unchanged.
    const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return folder;
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size)
        return folder;
    full.resize(length);
    return Utf8FromWide(full);
}

bool WriteStartSettings(const HostOptions& options, std::string& error)
{
    HKEY created = nullptr;
    // Opens the key when it exists and creates it otherwise, so that CSettingsKey finds it below.
    const LONG result = RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSettingsSubkey, 0, nullptr, 0,
                                        KEY_WRITE | KEY_WOW64_32KEY, nullptr, &created, nullptr);
    if (result != ERROR_SUCCESS) {
        error = "cannot create the settings key HKLM\\" + Utf8FromWide(kSettingsSubkey) + " (" +
                std::to_string(result) + "); run as administrator";
        return false;
    }
    RegCloseKey(created);

    CSettingsKey key;
    key.Open(HKEY_LOCAL_MACHINE, KEY_WRITE);
    const bool capture = !options.captureDir.empty();
    // An explicit debug mode wins. Without one, capture alone turns on mode 1, and with neither
    // the value is 0 and gets removed.
    const uint32_t debugMode = options.debugMode != 0 ? options.debugMode : capture ? 1u : 0u;
    bool written = key.WriteDword(kVirtualizerEnabledValue, options.switchOn ? 1 : 0) &&
                   key.WriteDword(kUpmixSettingsValue, options.upmixWord) &&
                   key.WriteDword(kIncomingCaptureValue, capture ? 1 : 0) &&
                   key.WriteDword(kOutgoingCaptureValue, capture ? 1 : 0);
    if (capture)
        written = written &&
                  key.WritePath(kDebugOutputPathValue, WideFromUtf8(AbsoluteFolder(options.captureDir)).c_str());
    else
        key.DeleteValue(kDebugOutputPathValue);
    if (debugMode != 0)
        written = written && key.WriteDword(kDebugModeValue, debugMode);
    else
        key.DeleteValue(kDebugModeValue);
    if (!options.hrtf.empty())
        written = written && key.WritePath(kFilterFileValue, WideFromUtf8(AbsoluteFolder(options.hrtf)).c_str());
    else
        key.DeleteValue(kFilterFileValue);
    if (!written) {
        error = "cannot write the settings key HKLM\\" + Utf8FromWide(kSettingsSubkey);
        return false;
    }
    return true;
}

CSettingsChanger::~CSettingsChanger()
{
    if (watch_)
        RegCloseKey(watch_);
    if (event_)
        CloseHandle(event_);
}

// Opens the watch and its event on first use and keeps both for later changes, then arms the watch
// for one change.
bool CSettingsChanger::Arm(std::string& error)
{
    if (!watch_) {
        const LONG opened = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettingsSubkey, 0,
                                          KEY_NOTIFY | KEY_WOW64_32KEY, &watch_);
        if (opened != ERROR_SUCCESS) {
            watch_ = nullptr;
            error = "cannot watch the settings key (" + std::to_string(opened) + ")";
            return false;
        }
        event_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!event_) {
            error = "cannot create an event (" + std::to_string(GetLastError()) + ")";
            return false;
        }
    }
    // The event is manual-reset and stays set after the previous change, so it must be cleared
    // before arming. A registry notification fires once only, which is why each Apply arms it
    // anew.
    ResetEvent(event_);
    const LONG armed = RegNotifyChangeKeyValue(watch_, TRUE, kWatchFilter, event_, TRUE);
    if (armed != ERROR_SUCCESS) {
        error = "cannot watch the settings key (" + std::to_string(armed) + ")";
        return false;
    }
    return true;
}

bool CSettingsChanger::Apply(const SettingsChange& change, std::string& error)
{
    if (!Arm(error))
        return false;
    const std::vector<std::wstring> arguments = RegArguments(change);
    DWORD exitCode = 0;
    if (!RunSystemProgram(L"reg.exe", arguments, exitCode, error))
        return false;
    if (exitCode != 0) {
        error = "reg " + Utf8FromWide(arguments[0]) + " of " + change.name + " failed (exit code " +
                std::to_string(exitCode) + ")";
        return false;
    }
    // Exit code 0 alone is not enough: Apply succeeds only when the watch has signalled too.
    if (WaitForSingleObject(event_, kSignalTimeoutMs) != WAIT_OBJECT_0) {
        error = "the registry did not signal the change of " + change.name;
        return false;
    }
    return true;
}
