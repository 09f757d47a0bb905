// The command line of apo-host, and the settings changes it makes while the
// stream runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One write (or removal) of a value of the effect's settings key, made by
// another process at the first period that starts at or after `seconds`.
struct SettingsChange {
    enum class Kind { kDword, kString, kDelete };

    double seconds = 0.0;
    std::string name;  // one of the seven settings values
    Kind kind = Kind::kDword;
    uint32_t dword = 0;
    std::string text;  // kString: the folder or file
};

struct HostOptions {
    std::string input;
    std::string output = "orvane-demo-windows.wav";
    bool demo = false;
    std::string dll;          // empty: OrvaneAPO.dll beside apo-host.exe
    bool registerDll = true;  // false: use the registration already in place
    bool keepSettings = false;
    // The settings written before the stream starts (unless keepSettings).
    bool switchOn = true;
    uint32_t upmixWord = 0;
    uint32_t debugMode = 0;   // 0: the value is removed, as the tray program does
    std::string captureDir;   // both capture switches on, with debug mode
    std::string hrtf;         // the listener's filter file; empty: the value is removed
    std::vector<double> toggleAt;
    std::vector<SettingsChange> changes;  // --set-at, in the order given
    std::optional<uint32_t> layout;       // channel mask forced by --layout
    std::optional<uint32_t> period;       // frames; default 10 ms
    bool inPlace = false;
    // One period per period of wall-clock time, as the engine's own clock
    // gives them, so that someone can change settings while it plays.
    bool realTime = false;
    // The name of an event that, once set, ends the stream after the current
    // period, as a player that closes its stream.
    std::string stopEvent;
    bool help = false;
};

// Fills `options` from the arguments after the program name; on a bad
// argument gives false with a message for the user in `error`.
bool ParseHostOptions(const std::vector<std::string>& args, HostOptions& options,
                      std::string& error);

// Every settings change of the run in the order it is made: the --toggle-at
// flips (alternating from the starting switch) merged by time with --set-at.
std::vector<SettingsChange> SettingsSchedule(const HostOptions& options);

// What --help prints.
std::string HostUsage();
