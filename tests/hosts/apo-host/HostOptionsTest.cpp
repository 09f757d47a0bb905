/*
 * Checks the apo-host command line from the outside: a test hands ParseHostOptions an argument
 * list, then reads either the filled HostOptions or the error text. Split turns one readable
 * string into such a list; arguments that hold a blank or are empty are given as a braced list
 * instead. One test goes a step further and passes the parsed options to SettingsSchedule, to see
 * toggles and timed changes merged into one list. Error texts are matched by a part of the
 * message, so that part is what callers and tests depend on.
 */
#include "hosts/apo-host/HostOptions.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Cuts at every run of whitespace and knows no quoting, so an argument made here cannot be empty
// or hold a blank. The list starts with the first option, with no program name before it.
std::vector<std::string> Split(const std::string& line)
{
    std::vector<std::string> args;
    std::istringstream words(line);
    for (std::string word; words >> word;)
        args.push_back(word);
    return args;
}

TEST(HostOptionsTest, EveryOptionLandsInItsField)
{
    HostOptions options;
    std::string error;
    // ASSERT rather than EXPECT: after a refused line the field checks below would only repeat the
    // failure. The two words that belong to no option become IN and OUT, in that order.
    ASSERT_TRUE(ParseHostOptions(
                    Split("--dll x.dll --no-register --keep-settings --switch off --upmix-word 0x37390043 "
                          "--debug-mode 27 --capture-dir cap --layout 0x60F --period 441 --in-place "
                          "--real-time --stop-event stop-1 in.wav out.wav"),
                    options, error))
        << error;
    EXPECT_EQ(options.dll, "x.dll");
    EXPECT_FALSE(options.registerDll);
    EXPECT_TRUE(options.keepSettings);
    EXPECT_FALSE(options.switchOn);
    EXPECT_EQ(options.upmixWord, 0x37390043u);
    EXPECT_EQ(options.debugMode, 27u);
    EXPECT_EQ(options.captureDir, "cap");
    EXPECT_EQ(options.layout, 0x60Fu);
    // The period is optional, and an empty optional equals no number, so this also proves that it
    // was set.
    EXPECT_EQ(options.period, 441u);
    EXPECT_TRUE(options.inPlace);
    EXPECT_TRUE(options.realTime);
    EXPECT_EQ(options.stopEvent, "stop-1");
    EXPECT_EQ(options.input, "in.wav");
    EXPECT_EQ(options.output, "out.wav");

    // A fresh object, so nothing from the long line above can show through. With --demo alone no
    // file name is needed: the output gets a fixed name, and the options not given keep their
    // defaults.
    HostOptions demo;
    ASSERT_TRUE(ParseHostOptions(Split("--demo"), demo, error)) << error;
    EXPECT_EQ(demo.output, "orvane-demo-windows.wav");
    EXPECT_FALSE(demo.realTime);
    EXPECT_TRUE(demo.stopEvent.empty());
}

// Numbers as orvane-render reads the same options, since the two tools'
// outputs are compared: decimal or 0x-hex, a leading zero not octal, no
// blanks, frames in decimal only.
TEST(HostOptionsTest, NumbersAreReadAsOrvaneRenderReadsThem)
{
    using Field = double (*)(const HostOptions&);
    // These lambdas capture nothing, so they convert to the plain function pointer Field. Giving
    // back a double lets one table hold whole numbers and times alike; a double holds every 32-bit
    // integer exactly.
    const Field upmixWord = [](const HostOptions& o) { return double(o.upmixWord); };
    // An unset period reads as 0, which differs from the 10 expected below and so fails the
    // comparison.
    const Field period = [](const HostOptions& o) { return double(o.period.value_or(0)); };
    // at() throws on an empty list, which GoogleTest reports as a failure, where [] would read out
    // of bounds.
    const Field firstToggle = [](const HostOptions& o) { return o.toggleAt.at(0); };
    const Field changedWord = [](const HostOptions& o) { return double(o.changes.at(0).dword); };
    // The first rows tell the readings apart: "010" must give 10, where octal would give 8, and
    // "0X1b" gives 16 + 11 = 27. In a refused row the last number is not used.
    const struct {
        const char* option;
        const char* value;
        Field field;  // null: refused
        double read;
    } cases[] = {
        {"--upmix-word", "010", upmixWord, 10},
        {"--upmix-word", "0X1b", upmixWord, 27},
        {"--upmix-word", " 5", nullptr, 0},
        {"--upmix-word", "5 ", nullptr, 0},
        {"--upmix-word", "+5", nullptr, 0},
        {"--upmix-word", "0x0x3", nullptr, 0},
        {"--period", "010", period, 10},
        {"--period", " 5", nullptr, 0},
        {"--period", "0x10", nullptr, 0},
        {"--toggle-at", "010,1.5", firstToggle, 10},
        {"--toggle-at", " 5", nullptr, 0},
        {"--toggle-at", "1, 2", nullptr, 0},
        {"--set-at", "1:PKEY_Upmix_Settings=010", changedWord, 10},
        {"--set-at", " 1:PKEY_Upmix_Settings=1", nullptr, 0},
        {"--set-at", "1:PKEY_Upmix_Settings= 1", nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " '" + c.value + "'");
        HostOptions options;
        std::string error;
        // Passed as a list, not through Split, which would strip the blank from " 5" and break "1,
        // 2" into two arguments.
        const bool accepted = ParseHostOptions({c.option, c.value, "in.wav", "out.wav"}, options, error);
        EXPECT_EQ(accepted, c.field != nullptr) << error;
        // Both conditions are needed: if a value that should be refused is accepted, the field is
        // null and must not be called.
        if (accepted && c.field != nullptr) {
            EXPECT_EQ(c.field(options), c.read);
        } else if (!accepted) {
            // The message has to name the option that was refused, not just the value.
            EXPECT_NE(error.find(std::string("for ") + c.option), std::string::npos) << error;
        }
    }
}

// The kind of a change follows from its name and value: a number for a settings word, text for a
// folder, and a lone "-" for a removal.
TEST(HostOptionsTest, SetAtTakesANumberAFolderOrARemoval)
{
    HostOptions options;
    std::string error;
    // A repeated --set-at adds a change, in the order given. The folder has a colon of its own
    // after the drive letter, so only the first colon may end the time.
    ASSERT_TRUE(ParseHostOptions({"--set-at", "0.5:PKEY_Upmix_Settings=0x37390041", "--set-at",
                                  "1:PKEY_APO_DebugOutputPath=C:\\logs dir\\", "--set-at",
                                  "2:PKEY_DebugMode_Settings=-", "--set-at", "3:PKEY_APO_DebugOutputPath=",
                                  "in.wav", "out.wav"},
                                 options, error))
        << error;
    // The checks below index up to 3, so a shorter list has to stop the test here.
    ASSERT_EQ(options.changes.size(), 4u);
    EXPECT_EQ(options.changes[0].kind, SettingsChange::Kind::kDword);
    EXPECT_EQ(options.changes[0].dword, 0x37390041u);
    // 0.5 has an exact binary form, so plain equality holds.
    EXPECT_EQ(options.changes[0].seconds, 0.5);
    EXPECT_EQ(options.changes[1].kind, SettingsChange::Kind::kString);
    EXPECT_EQ(options.changes[1].text, "C:\\logs dir\\");
    EXPECT_EQ(options.changes[2].kind, SettingsChange::Kind::kDelete);
    EXPECT_EQ(options.changes[2].name, "PKEY_DebugMode_Settings");
    // An empty folder is a value of its own: capture with no folder set.
    EXPECT_EQ(options.changes[3].kind, SettingsChange::Kind::kString);
    EXPECT_EQ(options.changes[3].text, "");
}

TEST(HostOptionsTest, HrtfNamesTheFilterFileAtTheStartAndSetAtChangesIt)
{
    HostOptions options;
    std::string error;
    // The start value and the timed changes are kept apart: --hrtf fills its own field and adds
    // nothing to the changes, so only two are expected.
    ASSERT_TRUE(ParseHostOptions({"--hrtf", "me.orvf", "--set-at", "1:PKEY_Virtualizer_FilterFile=C:\\f\\you.orvf",
                                  "--set-at", "2:PKEY_Virtualizer_FilterFile=-", "in.wav", "out.wav"},
                                 options, error))
        << error;
    EXPECT_EQ(options.hrtf, "me.orvf");
    ASSERT_EQ(options.changes.size(), 2u);
    EXPECT_EQ(options.changes[0].kind, SettingsChange::Kind::kString);
    EXPECT_EQ(options.changes[0].text, "C:\\f\\you.orvf");
    EXPECT_EQ(options.changes[1].kind, SettingsChange::Kind::kDelete);

    HostOptions empty;
    // Unlike the empty debug folder that --set-at accepts, an empty filter file is refused.
    EXPECT_FALSE(ParseHostOptions({"--hrtf", "", "in.wav", "out.wav"}, empty, error));
    EXPECT_NE(error.find("--hrtf"), std::string::npos) << error;
}

// Toggles carry no value of their own: each flips the switch from the state before it, beginning
// with --switch.
TEST(HostOptionsTest, TogglesAlternateFromTheStartingSwitchAndMergeWithChangesByTime)
{
    HostOptions options;
    std::string error;
    // The toggle times are given out of order on purpose. Starting from off, the one at 0.5 s
    // turns the switch on (1) and the one at 2 s turns it off (0): the flips follow time, not the
    // order typed.
    ASSERT_TRUE(ParseHostOptions(Split("--switch off --toggle-at 2,0.5 --set-at 1:PKEY_Upmix_Settings=3 "
                                       "--set-at 0.5:PKEY_LFX_Enable_Incoming_Capture=1 in.wav out.wav"),
                                 options, error))
        << error;
    const std::vector<SettingsChange> schedule = SettingsSchedule(options);
    // Two toggles and two --set-at changes, in one list sorted by time.
    ASSERT_EQ(schedule.size(), 4u);
    // Equal times keep the order: toggles first, then --set-at as given.
    EXPECT_EQ(schedule[0].seconds, 0.5);
    EXPECT_EQ(schedule[0].name, "PKEY_Virtualizer_Enabled");
    EXPECT_EQ(schedule[0].dword, 1u);
    EXPECT_EQ(schedule[1].name, "PKEY_LFX_Enable_Incoming_Capture");
    EXPECT_EQ(schedule[2].name, "PKEY_Upmix_Settings");
    EXPECT_EQ(schedule[3].seconds, 2.0);
    EXPECT_EQ(schedule[3].dword, 0u);
}

TEST(HostOptionsTest, BadArgumentsSayWhatWasExpected)
{
    // Several rows sit just past a limit: 384001 is one above the longest period, and 0x100000000
    // is one above the largest 32-bit number. Debug mode 0x1A (26) does not count as on for
    // --capture-dir, while the 27 in the first test does.
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"in.wav", "missing IN or OUT"},
        {"a b c", "too many arguments"},
        {"--bogus in.wav out.wav", "unknown option --bogus"},
        {"in.wav out.wav --period", "option --period needs a value"},
        {"--period 0 in.wav out.wav", "bad value '0' for --period (expected 1 to 384000 frames)"},
        {"--period 384001 in.wav out.wav", "bad value '384001' for --period"},
        {"--switch maybe in.wav out.wav", "expected on or off"},
        {"--upmix-word 0x100000000 in.wav out.wav", "bad value '0x100000000' for --upmix-word"},
        {"--debug-mode -1 in.wav out.wav", "bad value '-1' for --debug-mode"},
        {"--layout 0 in.wav out.wav", "expected a channel mask"},
        {"--toggle-at 1,,2 in.wav out.wav", "bad value '1,,2' for --toggle-at"},
        {"--toggle-at 1, in.wav out.wav", "bad value '1,' for --toggle-at"},
        {"--toggle-at -1 in.wav out.wav", "bad value '-1' for --toggle-at"},
        {"--set-at 1 in.wav out.wav", "expected SECONDS:NAME=VALUE"},
        {"--set-at x:PKEY_Upmix_Settings=1 in.wav out.wav", "a time in seconds"},
        {"--set-at 1:PKEY_Other=1 in.wav out.wav", "NAME one of PKEY_APO_DebugOutputPath, PKEY_Virtualizer_FilterFile, PKEY_Virtualizer_Enabled"},
        {"--set-at 1:PKEY_Other=- in.wav out.wav", "NAME one of"},
        {"--set-at 1:PKEY_Upmix_Settings=on in.wav out.wav", "VALUE a 32-bit number"},
        {"--capture-dir cap --debug-mode 0x1A in.wav out.wav", "--capture-dir needs debug mode on"},
        {"--demo a.wav b.wav", "--demo takes only OUT"},
        {"in.wav out.wav --stop-event", "option --stop-event needs a value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        HostOptions options;
        std::string error;
        EXPECT_FALSE(ParseHostOptions(Split(c.line), options, error));
        // A row may hold just the telling part of a message, such as the expected form, since any
        // position in the text will do.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(HostOptionsTest, UsageNamesEveryOption)
{
    const std::string usage = HostUsage();
    // The search is for plain text, so a name counts wherever it stands in the usage; a failure
    // prints the name that was not found.
    for (const char* option : {"--dll", "--no-register", "--keep-settings", "--switch", "--upmix-word",
                               "--debug-mode", "--capture-dir", "--toggle-at", "--set-at", "--layout",
                               "--period", "--in-place", "--real-time", "--stop-event", "--demo", "--help"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

}  // namespace
