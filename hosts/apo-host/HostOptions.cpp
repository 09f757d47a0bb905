/*
 * Turns the arguments of apo-host into HostOptions and works out the timed list of settings
 * changes. One table of option rows serves both parsing and help: ParseHostOptions binds its
 * handlers to the caller's options, while HostUsage builds it over a throwaway object for its
 * texts. Rules that involve several options, and the count of IN and OUT, are checked after the
 * table has been applied. SettingsSchedule then merges the switch flips with the --set-at changes
 * by time.
 */
#include "hosts/apo-host/HostOptions.h"

#include "hosts/shared/OptionTable.h"
#include "hosts/shared/StrictNumber.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr const char* kSwitchValue = "PKEY_Virtualizer_Enabled";
constexpr const char* kPathValue = "PKEY_APO_DebugOutputPath";
constexpr const char* kFilterFileValue = "PKEY_Virtualizer_FilterFile";
// The values that --set-at takes as numbers; the two names above take text. ParseChange quotes
// this list in its message, so a name added here is accepted and shown at once.
constexpr const char* kDwordValues[] = {kSwitchValue, "PKEY_Upmix_Settings",
                                        "PKEY_LFX_Enable_Incoming_Capture",
                                        "PKEY_LFX_Enable_Outgoing_Capture",
                                        "PKEY_DebugMode_Settings"};

bool ParseWord(const std::string& text, uint32_t& word)
{
    const auto value = ParseDecimalOrHex(text, 0xFFFFFFFFu);
    // `word` is written only on success, so a rejected text leaves the default or earlier value in
    // place.
    if (value)
        word = static_cast<uint32_t>(*value);
    return value.has_value();
}

bool IsDwordValue(const std::string& name)
{
    // Each comparison is between a std::string and a C string, so it goes by the characters and
    // not by the pointers.
    return std::find(std::begin(kDwordValues), std::end(kDwordValues), name) !=
           std::end(kDwordValues);
}

// "S:NAME=VALUE"; false with what was expected in `why`.
bool ParseChange(const std::string& text, SettingsChange& change, std::string& why)
{
    const size_t colon = text.find(':');
    // The search starts at the colon, so an equals sign before it does not count. The first one
    // after it ends the name, and the value may hold more of both:
    // "2.5:PKEY_APO_DebugOutputPath=C:\a=b" gives 2.5, the name, and the value "C:\a=b".
    const size_t equals = text.find('=', colon == std::string::npos ? 0 : colon);
    if (colon == std::string::npos || equals == std::string::npos) {
        why = "SECONDS:NAME=VALUE";
        return false;
    }
    const auto seconds = ParseSeconds(std::string_view(text).substr(0, colon));
    if (!seconds) {
        why = "a time in seconds, not negative, before the colon";
        return false;
    }
    change.seconds = *seconds;
    // The length leaves out both separators: with the colon at 3 and the equals sign at 10, the
    // name is the 6 characters from 4 to 9.
    change.name = text.substr(colon + 1, equals - colon - 1);
    const bool isPath = change.name == kPathValue || change.name == kFilterFileValue;
    if (!isPath && !IsDwordValue(change.name)) {
        why = std::string("NAME one of ") + kPathValue + ", " + kFilterFileValue;
        for (const char* name : kDwordValues)
            why += std::string(", ") + name;
        return false;
    }
    const std::string value = text.substr(equals + 1);
    // Tested before the kind of value, so "-" removes numbers and paths alike; a folder or file
    // called just "-" has to be written another way, such as ".\-".
    if (value == "-") {
        change.kind = SettingsChange::Kind::kDelete;
    } else if (isPath) {
        change.kind = SettingsChange::Kind::kString;
        change.text = value;
    } else if (ParseWord(value, change.dword)) {
        change.kind = SettingsChange::Kind::kDword;
    } else {
        why = "VALUE a 32-bit number, or - to remove the value";
        return false;
    }
    return true;
}

// A handler that reads a 32-bit word into `word`.
OptionHandler WordInto(uint32_t& word)
{
    // The handler keeps a reference to the field, not a copy, so the options must outlive the
    // table. The comma expression below sets the message and then returns false.
    return [&word](const std::string& v, std::string& expected) {
        if (!ParseWord(v, word))
            return expected = "a 32-bit number such as 0x1B", false;
        return true;
    };
}

std::vector<OptionRow> HostOptionTable(HostOptions& options)
{
    return {
        {"--demo", "", std::nullopt, SetFlag(options.demo)},
        {"--dll", "PATH",
         "the DLL to register (default OrvaneAPO.dll beside\n"
         "apo-host.exe)",
         TextInto(options.dll, "the path of OrvaneAPO.dll")},
        {"--no-register", "", "use the registration already in the registry",
         SetFlag(options.registerDll, false)},
        {"--keep-settings", "",
         "leave the settings key as it is at the start (the\n"
         "flips of --toggle-at start from the stored switch)",
         SetFlag(options.keepSettings)},
        {"--switch", "on|off", "virtualizer switch at the start (default on)", OnOffInto(options.switchOn)},
        {"--upmix-word", "0xWORD", "PKEY_Upmix_Settings at the start (default 0)",
         WordInto(options.upmixWord)},
        {"--debug-mode", "0xWORD", "PKEY_DebugMode_Settings at the start (default: none)",
         WordInto(options.debugMode)},
        {"--capture-dir", "DIR",
         "capture input and output to DIR (both capture\n"
         "switches on, debug mode on)",
         TextInto(options.captureDir, "a folder")},
        {"--hrtf", "FILE",
         "PKEY_Virtualizer_FilterFile at the start: the\n"
         "listener's filter file (.orvf; default: none, the\n"
         "built-in filters)",
         TextInto(options.hrtf, "a filter file")},
        {"--toggle-at", "S[,S...]", "flip the switch with reg.exe at these times (seconds)",
         SecondsInto(options.toggleAt)},
        {"--set-at", "S:NAME=VALUE",
         "set one settings value with reg.exe at S seconds;\n"
         "VALUE a number, a folder for PKEY_APO_DebugOutputPath,\n"
         "a file for PKEY_Virtualizer_FilterFile, or - to\n"
         "remove the value (repeatable)",
         [&](const std::string& v, std::string& expected) {
             // A fresh change for each use of the option, added only when the whole text has
             // parsed, so repeated --set-at options pile up in the order given.
             SettingsChange change;
             if (!ParseChange(v, change, expected))
                 return false;
             options.changes.push_back(change);
             return true;
         }},
        {"--layout", "0xMASK", "channel mask of IN instead of the file's",
         [&](const std::string& v, std::string& expected) {
             uint32_t mask = 0;
             // A mask of zero parses as a number but names no channel, so it is refused here. The
             // 0x3F in the message has six bits set, for six channels.
             if (!ParseWord(v, mask) || mask == 0)
                 return expected = "a channel mask such as 0x3F", false;
             options.layout = mask;
             return true;
         }},
        {"--period", "FRAMES", "frames per APOProcess call (default 10 ms of IN)", PeriodInto(options.period)},
        {"--in-place", "", "one buffer for input and output (APO_FLAG_INPLACE)",
         SetFlag(options.inPlace)},
        {"--real-time", "",
         "one period per period of wall-clock time, as the\n"
         "engine plays (default: as fast as the effect runs)",
         SetFlag(options.realTime)},
        {"--stop-event", "NAME",
         "end the stream cleanly, as a player that closes it,\n"
         "once the event of that name is set",
         TextInto(options.stopEvent, "the name of an event")},
        {"--help", "", "this text", SetFlag(options.help)},
    };
}

}  // namespace

bool ParseHostOptions(const std::vector<std::string>& args, HostOptions& options,
                      std::string& error)
{
    std::vector<std::string> positional;
    if (!ParseOptionTable(HostOptionTable(options), args, positional, error))
        return false;

    // Zero passes, as it is also the default and cannot be told from an option left out. With
    // --capture-dir, 0x2 is refused because bit 0 is clear, while 0x3 is accepted.
    if (!options.captureDir.empty() && options.debugMode != 0 && !(options.debugMode & 1)) {
        error = "--capture-dir needs debug mode on: bit 0 of --debug-mode";
        return false;
    }
    // The demo names at most its output; a file run needs both files.
    const size_t most = options.demo ? 1 : 2;
    // --help lifts the need for IN and OUT but not the upper limit: no name at all is fine with
    // it, three are still too many.
    const bool tooFew = !options.demo && !options.help && positional.size() < 2;
    if (positional.size() > most || tooFew) {
        error = options.demo  ? "--demo takes only OUT"
                : tooFew      ? "missing IN or OUT (expected IN OUT; for the demo: --demo [OUT])"
                              : "too many arguments (expected IN OUT)";
        return false;
    }
    // Without a name the default output from HostOptions stays.
    if (options.demo && !positional.empty())
        options.output = positional[0];
    // The count is tested again because --help lets a run without --demo get here with fewer than
    // two names.
    if (!options.demo && positional.size() == 2) {
        options.input = positional[0];
        options.output = positional[1];
    }
    return true;
}

std::vector<SettingsChange> SettingsSchedule(const HostOptions& options)
{
    std::vector<double> flips = options.toggleAt;
    // Sorting comes before the alternation, since each flip depends on the one before it in time.
    // With the switch on at the start, the times 5 and 2 become off at 2 and on at 5.
    std::sort(flips.begin(), flips.end());
    std::vector<SettingsChange> schedule;
    // Follows the flips alone: a --set-at that writes the switch does not change what the next
    // flip writes.
    bool on = options.switchOn;
    for (double seconds : flips) {
        on = !on;
        // `kind` keeps its default, kDword, which is what the switch is written as.
        SettingsChange flip;
        flip.seconds = seconds;
        flip.name = kSwitchValue;
        flip.dword = on ? 1 : 0;
        schedule.push_back(flip);
    }
    // The flips go in first and the sort is stable, so at equal times a flip comes before the
    // --set-at changes, and those keep their command-line order. With the switch on, --toggle-at 3
    // and --set-at 3:PKEY_Virtualizer_Enabled=1 write 0 and then 1, which leaves it on.
    schedule.insert(schedule.end(), options.changes.begin(), options.changes.end());
    std::stable_sort(schedule.begin(), schedule.end(),
                     [](const SettingsChange& a, const SettingsChange& b) {
                         return a.seconds < b.seconds;
                     });
    return schedule;
}

std::string HostUsage()
{
    // The table cannot be built without options for its handlers to refer to; this object has to
    // live until the help text is put together.
    HostOptions unused;
    return "Usage: apo-host [OPTIONS] IN.wav OUT.wav\n"
           "       apo-host [OPTIONS] --demo [OUT.wav]\n"
           "\n"
           "Plays the part of the Windows audio engine for OrvaneAPO.dll: registers the\n"
           "DLL with regsvr32, creates the effect by its CLSID through COM, checks its\n"
           "audio-engine registration, initialises it, negotiates IN's format against a\n"
           "stereo output, locks it and calls APOProcess once per engine period over IN,\n"
           "writing the two-channel 32-bit float result to OUT. With --demo it plays the\n"
           "built-in demo of orvane-render instead (default OUT orvane-demo-windows.wav).\n"
           "\n"
           "Before the stream starts apo-host sets the effect's settings key\n"
           "(HKLM\\SOFTWARE\\Orvane\\Halvik Surround Headset\\Virtualizer, 32-bit view) to\n"
           "the options below, creating the key if needed. While it runs, it changes them\n"
           "with reg.exe, another process, as the tray program would.\n"
           "\n"
           "IN is a RIFF WAV file: integer PCM (8 to 32 bits) or IEEE float (32, 64 bits),\n"
           "plain or WAVE_FORMAT_EXTENSIBLE. Its layout comes from the channel mask; without\n"
           "one, 1 channel is mono, 2 stereo, 3 2.1, 4 quad, 5 4.1, 6 5.1, 7 6.1, 8 7.1.\n"
           "\n"
           "Options:\n" +
           OptionTableHelp(HostOptionTable(unused)) +
           "\n"
           "Changes take effect at the first period that starts at or after their time;\n"
           "relative folders are made absolute, since the audio engine runs the effect in\n"
           "another working folder.\n";
}
