// Windows only. The effect's settings as apo-host sets them: the starting
// values written directly before the effect is initialised, then every change
// of the run made by reg.exe, another process, as the tray program's writes
// arrive at the effect in the field.
#pragma once

#include "hosts/apo-host/HostOptions.h"

#include <windows.h>

#include <string>

// Creates the settings key if needed (the installer's task in the field) and
// writes the starting values of `options`: the switch, the upmix word, both
// capture switches and the folder of --capture-dir, the debug mode word
// (removed when 0, as the tray program stores it), and the full path of the
// --hrtf filter file (removed without one).
bool WriteStartSettings(const HostOptions& options, std::string& error);

// A relative folder (or file) made absolute: the effect runs in the audio engine's
// working folder, not in apo-host's.
std::string AbsoluteFolder(const std::string& folder);

class CSettingsChanger {
public:
    CSettingsChanger() = default;
    ~CSettingsChanger();
    CSettingsChanger(const CSettingsChanger&) = delete;
    CSettingsChanger& operator=(const CSettingsChanger&) = delete;

    // Makes `change` with reg.exe and returns once the registry has signalled
    // it: the registry signals every watcher of the key in the one step that
    // stores the value, so the effect's own watch has fired by then, and its
    // next processing call sees the change.
    bool Apply(const SettingsChange& change, std::string& error);

private:
    bool Arm(std::string& error);

    HKEY watch_ = nullptr;
    HANDLE event_ = nullptr;
};
