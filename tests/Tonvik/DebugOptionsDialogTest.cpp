// The debug options dialog through its real controls under Wine: what each
// control writes to the settings key and logs, what an opening shows, and the
// template the user sees.
#include "Tonvik/DebugOptionsChoices.h"
#include "Tonvik/DebugOptionsDialogIds.h"
#include "tests/Tonvik/DebugOptionsDialogFixture.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

// Runs the dialog on a thread of its own, uses its controls through window messages, and compares
// the registry, the log file and the controls with expected values. Tests that loop over stored
// settings reset the key before each row and open a DialogSession only afterwards, because the
// dialog reads its settings and sets up the logger while opening. Upmix words combine flag bits at
// the bottom with one hexadecimal digit each for center width, dimension and mode at the top.
// Debug words hold the level shifted left by one, with bit 4 for the log file.
constexpr int kUpmixControls[] = {IDC_INVERTED_MATRIX, IDC_PANORAMA,     IDC_SURROUND_SHELF, IDC_AUTOBALANCE,
                                  IDC_SUBWOOFER,       IDC_DECODER_MODE, IDC_DIMENSION,      IDC_CENTER_WIDTH};

// One use of one control.
struct Action {
    // Click and Select act through the control itself. Notify sends the dialog just the
    // WM_COMMAND, for uses such as gaining focus that leave the selection as it is.
    enum Kind { Click, Select, Notify } kind;
    int id;
    int argument = 0;  // the entry of a selection, the code of a notification

    // The session calls use SendMessageW, which returns only after the dialog's thread has handled
    // the message, so a caller can read the registry and the log right away without polling. Click
    // ignores the argument.
    void Apply(const DialogSession& session) const
    {
        switch (kind) {
        case Click:
            session.Click(id);
            break;
        case Select:
            session.Select(id, argument);
            break;
        case Notify:
            session.Notify(id, argument);
            break;
        }
    }
};

// One row of the two control tests. The log line is matched by its exact text, including the
// number printed after "DebugOptionsDialog:", so a change of that number in the dialog means
// changing the rows here.
struct ControlCase {
    const char* name;
    Action action;
    const wchar_t* value;  // the registry value the action writes
    DWORD written;
    int line;             // 0: the action logs nothing
    const char* message;  // the log line's message (UTF-8)
};

class DebugOptionsDialogTest : public DebugOptionsDialogFixture {
protected:
    // Opens the dialog over what the test stored, applies the action, and
    // checks the value written and the one line logged.
    void CheckControlCase(const ControlCase& c)
    {
        SCOPED_TRACE(c.name);
        DialogSession session;
        // A failed assertion leaves only this method, so the calling loop goes on with its next
        // row.
        ASSERT_NE(session.Window(), nullptr);
        // Opening logs lines too, two of them at level "Debug" with the decoder enabled. Counting
        // them first leaves just what the action adds.
        const std::size_t opened = LogLines().size();
        c.action.Apply(session);
        EXPECT_EQ(Stored(c.value), c.written) << std::hex << c.written;
        // An empty list is a check as well: the action must not add a line.
        ExpectLogged(session, opened, c.line == 0 ? Logged{} : Logged{{c.line, c.message}});
        EXPECT_EQ(session.Close(), 0);
    }
};

// The rows start from debug word 0x19, level 4 to the log file. Panorama gives 0x30000000 | 1 | 8
// = 0x30000009, and dimension "+5" gives 0x30000001 | 12 << 24 = 0x3C000001. Bits 1 and 8 mean
// off, so unticking the decoder or autobalance sets a bit instead of clearing one.
TEST_F(DebugOptionsDialogTest, EachControlWritesAndLogsFromANeverWrittenWord)
{
    // A never-written upmix word is shown as movie/standard mode, and the first
    // write stores that with bit 0.
    const ControlCase cases[] = {
        {"incoming capture", {Action::Click, IDC_INCOMING_CAPTURE}, kIncomingCaptureValue, 1, 184,
         "Incoming capture option set to : ENABLED"},
        {"outgoing capture", {Action::Click, IDC_OUTGOING_CAPTURE}, kOutgoingCaptureValue, 1, 192,
         "Outgoing capture option set to : ENABLED"},
        {"upmix off", {Action::Click, IDC_UPMIX_ENABLE}, kUpmixSettingsValue, 0x30000003, 33,
         "Upmix decoder is : DISABLED"},
        {"inverted matrix", {Action::Click, IDC_INVERTED_MATRIX}, kUpmixSettingsValue, 0x30000005, 285,
         "Inverted Matrix : ENABLED"},
        {"panorama", {Action::Click, IDC_PANORAMA}, kUpmixSettingsValue, 0x30000009, 293, "Panorama : ENABLED"},
        {"shelf filter", {Action::Click, IDC_SURROUND_SHELF}, kUpmixSettingsValue, 0x30000021, 301,
         "Surround Shelf Filter : ENABLED"},
        {"autobalance off", {Action::Click, IDC_AUTOBALANCE}, kUpmixSettingsValue, 0x30000101, 277,
         "Autobalance : DISABLED"},
        {"subwoofer", {Action::Click, IDC_SUBWOOFER}, kUpmixSettingsValue, 0x30000041, 309,
         "Subwoofer present : YES"},
        {"music", {Action::Select, IDC_DECODER_MODE, 0}, kUpmixSettingsValue, 0x20000001, 321,
         "Selected Mode : MUSIC"},
        {"movie", {Action::Select, IDC_DECODER_MODE, 1}, kUpmixSettingsValue, 0x30000001, 325,
         "Selected Mode : MOVIE/STANDARD MODE"},
        {"custom", {Action::Select, IDC_DECODER_MODE, 2}, kUpmixSettingsValue, 0x70000001, 330,
         "Selected Mode : CUSTOM"},
        {"dimension +5", {Action::Select, IDC_DIMENSION, 12}, kUpmixSettingsValue, 0x3C000001, 348,
         "Dimension set to : +5"},
        {"dimension +7", {Action::Select, IDC_DIMENSION, 14}, kUpmixSettingsValue, 0x3E000001, 348,
         "Dimension set to : +7 (full fade to front)"},
        {"center width", {Action::Select, IDC_CENTER_WIDTH, 7}, kUpmixSettingsValue, 0x30700001, 361,
         "Center Width set to : 90\xC2\xB0 (Phantom Center)"},
        {"log to debugger", {Action::Click, IDC_LOG_TO_DEBUGGER}, kDebugModeValue, 0x09, 0, ""},
        {"log file", {Action::Click, IDC_LOG_TO_FILE}, kDebugModeValue, 0x19, 0, ""},
        {"log level", {Action::Select, IDC_LOG_LEVEL, 5}, kDebugModeValue, 0x1B, 0, ""},
    };
    for (const ControlCase& c : cases) {
        // Without this a row would start from what the last one stored: after "upmix off" the
        // inverted matrix row would open with its button disabled.
        SettingsKeyFixture::DeleteKey();
        StoreLogToFile();
        std::filesystem::remove(logFolder_ / L"OrvaneAPO.log");
        CheckControlCase(c);
    }
}

TEST_F(DebugOptionsDialogTest, EachControlChangesOnlyItsOwnBitsOfAStoredWord)
{
    // Custom mode, dimension "+6" (13), center width 2, output
    // configuration 5, and the bits no control owns (4, 7, 9, 13, 15) set.
    constexpr DWORD kStored = 0x7D25A2F5;
    // A selection replaces one hexadecimal digit: music turns the leading 7 into 2 (0x2D25A2F5),
    // and center width 0 turns the 2 in bits 20-23 into 0 (0x7D05A2F5). A box flips one bit, so
    // the bits without a control must come back as stored. The log rows start from 0x19: level
    // entry 2 gives 0x10 | 2 << 1 | 1 = 0x15.
    const ControlCase cases[] = {
        {"incoming capture", {Action::Click, IDC_INCOMING_CAPTURE}, kIncomingCaptureValue, 0, 184,
         "Incoming capture option set to : DISABLED"},
        {"outgoing capture", {Action::Click, IDC_OUTGOING_CAPTURE}, kOutgoingCaptureValue, 0, 192,
         "Outgoing capture option set to : DISABLED"},
        {"upmix off", {Action::Click, IDC_UPMIX_ENABLE}, kUpmixSettingsValue, kStored | 0x2, 33,
         "Upmix decoder is : DISABLED"},
        {"inverted matrix off", {Action::Click, IDC_INVERTED_MATRIX}, kUpmixSettingsValue, kStored & ~0x4u, 285,
         "Inverted Matrix : DISABLED"},
        {"panorama", {Action::Click, IDC_PANORAMA}, kUpmixSettingsValue, kStored | 0x8, 293, "Panorama : ENABLED"},
        {"shelf filter off", {Action::Click, IDC_SURROUND_SHELF}, kUpmixSettingsValue, kStored & ~0x20u, 301,
         "Surround Shelf Filter : DISABLED"},
        {"autobalance off", {Action::Click, IDC_AUTOBALANCE}, kUpmixSettingsValue, kStored | 0x100, 277,
         "Autobalance : DISABLED"},
        {"subwoofer off", {Action::Click, IDC_SUBWOOFER}, kUpmixSettingsValue, kStored & ~0x40u, 309,
         "Subwoofer present : NO"},
        {"music", {Action::Select, IDC_DECODER_MODE, 0}, kUpmixSettingsValue, 0x2D25A2F5, 321,
         "Selected Mode : MUSIC"},
        {"dimension neutral", {Action::Select, IDC_DIMENSION, 7}, kUpmixSettingsValue, 0x7725A2F5, 348,
         "Dimension set to :  0 (neutral)"},
        {"center width 0", {Action::Select, IDC_CENTER_WIDTH, 0}, kUpmixSettingsValue, 0x7D05A2F5, 361,
         "Center Width set to : 0\xC2\xB0 (no center width spreading)"},
        {"log level warn", {Action::Select, IDC_LOG_LEVEL, 2}, kDebugModeValue, 0x15, 0, ""},
        {"log to debugger", {Action::Click, IDC_LOG_TO_DEBUGGER}, kDebugModeValue, 0x09, 0, ""},
    };
    for (const ControlCase& c : cases) {
        SettingsKeyFixture::DeleteKey();
        StoreLogToFile();
        StoreDword(kUpmixSettingsValue, kStored);
        // Both captures start on, so the clicks go in the opposite direction to those of the test
        // above.
        StoreDword(kIncomingCaptureValue, 1);
        StoreDword(kOutgoingCaptureValue, 1);
        std::filesystem::remove(logFolder_ / L"OrvaneAPO.log");
        CheckControlCase(c);
    }
}

// In each row the word ends with bit 0 set, even where the list only gains focus or drops down.
TEST_F(DebugOptionsDialogTest, LogControlsSwitchDebugModeOnFromAnyUse)
{
    // 0x2F holds level 7 and bit 5: choosing the debugger drops bit 5 and stores the level as 5,
    // giving 5 << 1 | 1 = 0x0B. In 0x23 bit 5 alone stands for the log file, and the write
    // replaces it with bit 4: 0x10 | 3 << 1 | 1 = 0x17.
    const struct {
        const char* name;
        bool stored;
        DWORD before;
        Action action;
        DWORD written;
    } cases[] = {
        {"log file, never written", false, 0, {Action::Click, IDC_LOG_TO_FILE}, 0x11},
        {"debugger, never written", false, 0, {Action::Click, IDC_LOG_TO_DEBUGGER}, 0x01},
        {"level, never written", false, 0, {Action::Select, IDC_LOG_LEVEL, 4}, 0x09},
        {"focus only", false, 0, {Action::Notify, IDC_LOG_LEVEL, CBN_SETFOCUS}, 0x01},
        {"drop-down only", true, 0x1B, {Action::Notify, IDC_LOG_LEVEL, CBN_DROPDOWN}, 0x1B},
        {"log file at Debug", true, 0x09, {Action::Click, IDC_LOG_TO_FILE}, 0x19},
        {"level 7 kept as Trace", true, 0x2F, {Action::Click, IDC_LOG_TO_DEBUGGER}, 0x0B},
        {"bit 5 counts as the file", true, 0x23, {Action::Select, IDC_LOG_LEVEL, 3}, 0x17},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsKeyFixture::DeleteKey();
        CreateKey();
        if (c.stored) {
            StoreDword(kDebugModeValue, c.before);
        }
        DialogSession session;
        // Can fail only for the never-written rows; in the others the value is there before the
        // dialog opens.
        EXPECT_FALSE(IsStored(kDebugModeValue) && !c.stored) << "opening wrote the word";
        c.action.Apply(session);
        EXPECT_EQ(Stored(kDebugModeValue), c.written);
        EXPECT_EQ(session.Close(), 0);
    }
}

TEST_F(DebugOptionsDialogTest, ChoosingTheLogFileSendsTheNextLineThere)
{
    // The folder is stored from the start, so from here on a change of the word alone redirects
    // the logger.
    StoreLogToFile(0x09);  // "Debug" to the debugger
    DialogSession session;
    session.Click(IDC_INCOMING_CAPTURE);
    // Covers the lines of the opening as well as the first click.
    EXPECT_TRUE(LogLines().empty());
    session.Click(IDC_LOG_TO_FILE);
    session.Click(IDC_INCOMING_CAPTURE);
    // The first click stored 1 without reaching the file, so the second one, logged here, switches
    // capture off.
    ExpectLogged(session, 0, {{184, "Incoming capture option set to : DISABLED"}});
    // And back: the logger follows the word at once.
    session.Click(IDC_LOG_TO_DEBUGGER);
    session.Click(IDC_INCOMING_CAPTURE);
    // Still the single line from before: the last click no longer reached the file.
    EXPECT_EQ(LogLines().size(), 1u);
}

// What the dialog shows, read from its controls.
struct Shown {
    // The rows of the opening test and the initializer in Of fill these members by position, so a
    // new or moved member means changing both.
    bool incoming, outgoing, upmix, inverted, panorama, shelf, autobalance, subwoofer;
    // List positions, -1 when nothing is selected.
    int mode, dimension, centerWidth;
    bool logFile;
    int level;
    bool upmixControlsEnabled;
    std::wstring path;

    // Takes a snapshot of the dialog and also checks two rules that hold whatever is stored: the
    // upmix controls are enabled or disabled together, and exactly one of the two output buttons
    // is ticked.
    static Shown Of(const DialogSession& s)
    {
        bool enabled = true;
        bool disabled = true;
        // An enabled control clears "disabled" and a disabled one clears "enabled". A mixture
        // clears both, which the check below reports.
        for (int id : kUpmixControls) {
            (IsWindowEnabled(s.Control(id)) ? disabled : enabled) = false;
        }
        EXPECT_TRUE(enabled || disabled) << "the eight upmix controls differ";
        EXPECT_NE(s.Ticked(IDC_LOG_TO_FILE), s.Ticked(IDC_LOG_TO_DEBUGGER));
        return Shown{s.Ticked(IDC_INCOMING_CAPTURE), s.Ticked(IDC_OUTGOING_CAPTURE), s.Ticked(IDC_UPMIX_ENABLE),
                     s.Ticked(IDC_INVERTED_MATRIX),  s.Ticked(IDC_PANORAMA),         s.Ticked(IDC_SURROUND_SHELF),
                     s.Ticked(IDC_AUTOBALANCE),      s.Ticked(IDC_SUBWOOFER),        s.Selected(IDC_DECODER_MODE),
                     s.Selected(IDC_DIMENSION),      s.Selected(IDC_CENTER_WIDTH),   s.Ticked(IDC_LOG_TO_FILE),
                     s.Selected(IDC_LOG_LEVEL),      enabled,                        s.Text(IDC_OUTPUT_PATH)};
    }
    bool operator==(const Shown&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Shown.
// The path is narrowed one character at a time, which is enough for the ASCII paths used here.
void PrintTo(const Shown& s, std::ostream* out)
{
    *out << "capture " << s.incoming << s.outgoing << " boxes " << s.upmix << s.inverted << s.panorama << s.shelf
         << s.autobalance << s.subwoofer << " lists " << s.mode << ' ' << s.dimension << ' ' << s.centerWidth
         << " log " << s.logFile << ' ' << s.level << " enabled " << s.upmixControlsEnabled << " path "
         << std::string(s.path.begin(), s.path.end());
}

TEST_F(DebugOptionsDialogTest, OpeningShowsWhatIsStored)
{
    const std::wstring path = L"D:\\diag\\halvik";
    // Expected values follow the member order of Shown. 0x7D25A2F5 splits into mode 7 (entry 2),
    // dimension 13 and center width 2. Its low byte 0xF5 has the bits for inverted matrix (2),
    // shelf (5) and subwoofer (6) but not panorama (3). Debug word 0x2D carries bit 5, shown as
    // the log file, and level 6, shown as entry 5.
    const struct {
        const char* name;
        bool key;
        DWORD upmix;  // 0: not stored
        DWORD debug;  // 0: not stored
        bool captures;
        Shown shown;
    } cases[] = {
        {"key missing", false, 0, 0, false,
         {false, false, true, false, false, false, true, false, 1, 0, 0, false, 0, true, L""}},
        {"nothing stored", true, 0, 0, false,
         {false, false, true, false, false, false, true, false, 1, 0, 0, false, 0, true, L""}},
        {"all stored", true, 0x7D25A2F5, 0x19, true,
         {true, true, true, true, false, true, true, true, 2, 13, 2, true, 4, true, path}},
        {"without bit 0 the word counts as never written", true, 0x7D25A2F4, 0x0F, false,
         {false, false, true, false, false, false, true, false, 1, 0, 0, false, 5, true, path}},
        {"upmix disabled: the group stays empty", true, 0x7D25A2F7, 0x2D, false,
         {false, false, false, false, false, false, false, false, -1, -1, -1, true, 5, false, path}},
        {"dimension 14 is +7", true, 0x2E000001, 0x01, false,
         {false, false, true, false, false, false, true, false, 0, 14, 0, false, 0, true, path}},
        {"dimension 15 and center width 8 have no entry", true, 0x3F800101, 0x01, false,
         {false, false, true, false, false, false, false, false, 1, -1, -1, false, 0, true, path}},
        {"an old +7 (13) reads as +6", true, 0x3D000001, 0x01, false,
         {false, false, true, false, false, false, true, false, 1, 13, 0, false, 0, true, path}},
        {"mode 9 shows movie/standard", true, 0x9C000001, 0x01, false,
         {false, false, true, false, false, false, true, false, 1, 12, 0, false, 0, true, path}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsKeyFixture::DeleteKey();
        if (c.key) {
            CreateKey();
            // An empty path in the expectation also stands for a value that is not stored.
            if (!c.shown.path.empty()) {
                StoreString(kDebugOutputPathValue, c.shown.path);
            }
            if (c.upmix != 0) {
                StoreDword(kUpmixSettingsValue, c.upmix);
            }
            if (c.debug != 0) {
                StoreDword(kDebugModeValue, c.debug);
            }
            if (c.captures) {
                StoreDword(kIncomingCaptureValue, 7);  // any value but 0 is on
                StoreDword(kOutgoingCaptureValue, 1);
            }
        }
        DialogSession session;
        EXPECT_EQ(Shown::Of(session), c.shown);
        EXPECT_EQ(session.Close(), 0);
        // Opening writes nothing.
        EXPECT_EQ(Stored(kUpmixSettingsValue), c.upmix);
        EXPECT_EQ(Stored(kDebugModeValue), c.debug);
    }
}

TEST_F(DebugOptionsDialogTest, OpeningLogsAtTheStoredLevel)
{
    // 0x17 is level 3 to the log file and 0x19 is level 4. The rows thus pin the level of each
    // line: the first passes at "Info", the second needs "Debug".
    const struct {
        const char* name;
        DWORD debug;  // 0: not stored
        Logged lines;
    } cases[] = {
        // The logger was at "Trace" to this folder, but opening takes the
        // stored level first: nothing passes "Fatal".
        {"never written", 0, {}},
        {"Info", 0x17, {{155, "Debug options dialog loaded"}}},
        {"Debug", 0x19, {{155, "Debug options dialog loaded"}, {33, "Upmix decoder is : ENABLED"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsKeyFixture::DeleteKey();
        // StoreLogToFile would store the word as well, so this row writes the folder alone.
        if (c.debug == 0) {
            CreateKey();
            StoreString(kDebugOutputPathValue, logFolder_.wstring());
        } else {
            StoreLogToFile(c.debug);
        }
        std::filesystem::remove(logFolder_ / L"OrvaneAPO.log");
        // The logger's state outlives a session, so it is set again before each row. Had opening
        // kept "Trace", the row without a stored word would find lines in the file.
        LogSetLevel(LOG_TRACE);
        LogSetOutput(LOG_TO_FILE);
        DialogSession session;
        ExpectLogged(session, 0, c.lines);
        EXPECT_EQ(session.Close(), 0);
    }
}

TEST_F(DebugOptionsDialogTest, MissingKeyShowsDefaultsAndNothingCreatesIt)
{
    // No key is created here, so the dialog opens and runs without one.
    DialogSession session;
    // The decoder is unticked before panorama is clicked, so that click meets a disabled button.
    // The list selections below still send their notification.
    for (int id : {IDC_INCOMING_CAPTURE, IDC_OUTGOING_CAPTURE, IDC_UPMIX_ENABLE, IDC_PANORAMA, IDC_LOG_TO_FILE}) {
        session.Click(id);
    }
    session.Select(IDC_DIMENSION, 3);
    session.Select(IDC_LOG_LEVEL, 5);
    // Every write failed; the dialog shows the new state all the same.
    EXPECT_FALSE(KeyExists());
    // Looks in the 64-bit registry view too, where a key created by mistake could otherwise go
    // unnoticed.
    EXPECT_FALSE(KeyExists(KEY_WOW64_64KEY));
    EXPECT_TRUE(session.Ticked(IDC_INCOMING_CAPTURE));
    EXPECT_TRUE(session.Ticked(IDC_LOG_TO_FILE));
    EXPECT_FALSE(IsWindowEnabled(session.Control(IDC_PANORAMA)));
    EXPECT_EQ(session.Close(), 0);
}

// Follows one word through off and on: the default 0x30000000 gains bits 0 and 1 with the first
// click (0x30000003) and loses bit 1 with the second (0x30000001).
TEST_F(DebugOptionsDialogTest, UntickingTheDecoderDisablesTheEightControlsAndTickingShowsTheWord)
{
    StoreLogToFile();
    DialogSession session;
    const std::size_t opened = LogLines().size();
    session.Click(IDC_UPMIX_ENABLE);
    EXPECT_EQ(Stored(kUpmixSettingsValue), 0x30000003u);
    EXPECT_FALSE(session.Ticked(IDC_UPMIX_ENABLE));
    for (int id : kUpmixControls) {
        EXPECT_FALSE(IsWindowEnabled(session.Control(id))) << id;
    }
    // The stored word changes behind the dialog's back; the dialog keeps its
    // own copy and shows that when the group comes back.
    StoreDword(kUpmixSettingsValue, 0x7D25A2F5);
    session.Click(IDC_UPMIX_ENABLE);
    // A dialog that took the word from the registry again would keep the digits 7D25 at the top
    // and show entry 2 in the mode list. This check and the one on the mode list rule that out.
    EXPECT_EQ(Stored(kUpmixSettingsValue), 0x30000001u);
    for (int id : kUpmixControls) {
        EXPECT_TRUE(IsWindowEnabled(session.Control(id))) << id;
    }
    EXPECT_TRUE(session.Ticked(IDC_UPMIX_ENABLE));
    EXPECT_TRUE(session.Ticked(IDC_AUTOBALANCE));
    EXPECT_EQ(session.Selected(IDC_DECODER_MODE), 1);
    // Both lines carry the number 33, so only their text tells the two directions apart.
    ExpectLogged(session, opened, {{33, "Upmix decoder is : DISABLED"}, {33, "Upmix decoder is : ENABLED"}});
    EXPECT_EQ(session.Close(), 0);
}

// While the decoder is off the group is blank, so the list starts without a selection. The click
// clears bit 1, which turns 0x7D25A2F7 into 0x7D25A2F5, and the controls must then show the fields
// of that word rather than the defaults.
TEST_F(DebugOptionsDialogTest, EnablingAStoredDisabledDecoderShowsItsWord)
{
    CreateKey();
    StoreDword(kUpmixSettingsValue, 0x7D25A2F7);
    DialogSession session;
    EXPECT_EQ(session.Selected(IDC_DIMENSION), CB_ERR);
    session.Click(IDC_UPMIX_ENABLE);
    EXPECT_EQ(Stored(kUpmixSettingsValue), 0x7D25A2F5u);
    EXPECT_TRUE(session.Ticked(IDC_UPMIX_ENABLE));
    EXPECT_TRUE(session.Ticked(IDC_INVERTED_MATRIX));
    EXPECT_FALSE(session.Ticked(IDC_PANORAMA));
    EXPECT_EQ(session.Selected(IDC_DECODER_MODE), 2);
    EXPECT_EQ(session.Selected(IDC_DIMENSION), 13);
    EXPECT_EQ(session.Selected(IDC_CENTER_WIDTH), 2);
    EXPECT_EQ(session.Close(), 0);
}

TEST_F(DebugOptionsDialogTest, CaptureClickedTwiceReturnsToItsFirstState)
{
    StoreLogToFile();
    DialogSession session;
    const std::size_t opened = LogLines().size();
    // A missing value counts as 0, so the first click stores 1 and the second 0.
    for (DWORD expected : {1u, 0u}) {
        session.Click(IDC_INCOMING_CAPTURE);
        EXPECT_EQ(Stored(kIncomingCaptureValue), expected);
        EXPECT_EQ(session.Ticked(IDC_INCOMING_CAPTURE), expected == 1);
    }
    ExpectLogged(session, opened,
                 {{184, "Incoming capture option set to : ENABLED"}, {184, "Incoming capture option set to : DISABLED"}});
    EXPECT_EQ(session.Close(), 0);
}

TEST_F(DebugOptionsDialogTest, CaptureClickFlipsTheStoredValueNotTheBox)
{
    // Another writer switched capture on while the dialog was open.
    CreateKey();
    DialogSession session;
    // The capture values differ from the upmix word, of which the dialog keeps a copy: here the
    // click starts from what the registry holds now. The box was empty at opening, yet 1 becomes 0
    // and the box stays empty.
    StoreDword(kOutgoingCaptureValue, 1);
    session.Click(IDC_OUTGOING_CAPTURE);
    EXPECT_EQ(Stored(kOutgoingCaptureValue), 0u);
    EXPECT_FALSE(session.Ticked(IDC_OUTGOING_CAPTURE));
    EXPECT_EQ(session.Close(), 0);
}

TEST_F(DebugOptionsDialogTest, EnterAndEscapeCommandsDoNotCloseIt)
{
    CreateKey();
    DialogSession session;
    // The dialog manager turns Enter into a command with IDOK and Escape into one with IDCANCEL.
    // Sending the commands directly tests their handling without needing keyboard focus.
    for (int id : {IDOK, IDCANCEL}) {
        session.Notify(id, BN_CLICKED);
        // A sent message is handled after everything posted before it.
        SendMessageW(session.Window(), WM_NULL, 0, 0);
        EXPECT_FALSE(session.Finished()) << id;
        EXPECT_TRUE(IsWindow(session.Window())) << id;
    }
    EXPECT_FALSE(IsStored(kDebugModeValue) || IsStored(kUpmixSettingsValue));
    EXPECT_EQ(session.Close(), 0);
}

TEST_F(DebugOptionsDialogTest, ListsHoldTheirEntriesAndEachDimensionEntryStoresItsIndex)
{
    CreateKey();
    DialogSession session;
    const struct {
        int id;
        const wchar_t* const* entries;
        std::size_t count;
    } lists[] = {
        {IDC_LOG_LEVEL, kLogLevelEntries, std::size(kLogLevelEntries)},
        {IDC_DECODER_MODE, kDecoderModeEntries, std::size(kDecoderModeEntries)},
        {IDC_DIMENSION, kDimensionEntries, std::size(kDimensionEntries)},
        {IDC_CENTER_WIDTH, kCenterWidthEntries, std::size(kCenterWidthEntries)},
    };
    for (const auto& list : lists) {
        ASSERT_EQ(SendMessageW(session.Control(list.id), CB_GETCOUNT, 0, 0), static_cast<LRESULT>(list.count));
        for (std::size_t i = 0; i < list.count; ++i) {
            wchar_t text[128] = {};
            // CB_GETLBTEXT takes no buffer size, so the length is checked first; 127 characters
            // and the terminator fit.
            ASSERT_LT(SendMessageW(session.Control(list.id), CB_GETLBTEXTLEN, i, 0), 128);
            SendMessageW(session.Control(list.id), CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
            EXPECT_EQ(std::wstring(text), list.entries[i]) << list.id << " entry " << i;
        }
    }
    // "+4", "+5", "+6" and "+7 (full fade to front)" are the last four.
    EXPECT_EQ(std::wstring(kDimensionEntries[12]), L"+5");
    for (int entry = 0; entry < 15; ++entry) {
        session.Select(IDC_DIMENSION, entry);
        // Each selection must replace the one before: entry 8 after entry 7 has to give
        // 0x38000001, with no bit left over from the 7.
        EXPECT_EQ(Stored(kUpmixSettingsValue), 0x30000001u | static_cast<DWORD>(entry) << 24) << entry;
    }
    EXPECT_EQ(session.Close(), 0);
}

// The template as the dialog manager built it, control by control in Z order
// (which is template and tab order). Positions in dialog units.
struct TemplateControl {
    // -1 for labels and group boxes, which are told apart by their position in the table.
    int id;
    const wchar_t* className;
    const wchar_t* text;
    DWORD kind;  // BS_TYPEMASK, SS_TYPEMASK or the combo box kind
    DWORD styles;  // WS_TABSTOP, WS_GROUP and the class's own flags checked here
    RECT units;    // left, top, width, height
};

// These bits have this meaning for edit fields only; other classes define the same low bits
// differently. The comparison masks them for every control, so the rows for buttons, lists and
// labels also state that the bits are clear there.
constexpr DWORD kEditStyles = ES_READONLY | ES_AUTOHSCROLL;

// Compared with the child windows in lockstep, so a row has to stand where its control comes in
// the template. A control added or moved there without its row puts the rows after it out of step.
const TemplateControl kTemplate[] = {
    {IDC_OUTPUT_PATH, L"Edit", L"", 0, WS_TABSTOP | kEditStyles, {18, 26, 108, 14}},
    {IDC_BROWSE_OUTPUT_PATH, L"Button", L"...", BS_PUSHBUTTON, WS_TABSTOP, {126, 26, 17, 14}},
    {IDC_INCOMING_CAPTURE, L"Button", L"Enable &incoming capture", BS_AUTOCHECKBOX, WS_TABSTOP, {24, 64, 93, 10}},
    {IDC_OUTGOING_CAPTURE, L"Button", L"Enable &outgoing capture", BS_AUTOCHECKBOX, WS_TABSTOP, {24, 80, 94, 10}},
    {-1, L"Button", L"Stream capturing", BS_GROUPBOX, 0, {16, 48, 127, 52}},
    {-1, L"Static", L"Debug output path:", SS_LEFT, WS_GROUP, {21, 15, 64, 8}},
    {-1, L"Button", L"Upmix decoder settings", BS_GROUPBOX, 0, {150, 48, 272, 105}},
    {IDC_UPMIX_ENABLE, L"Button", L"Enable &Upmix decoder", BS_AUTOCHECKBOX, WS_TABSTOP, {154, 27, 95, 11}},
    {IDC_INVERTED_MATRIX, L"Button", L"Inverted &Matrix", BS_AUTOCHECKBOX, WS_TABSTOP, {161, 66, 66, 10}},
    {IDC_PANORAMA, L"Button", L"&Panorama", BS_AUTOCHECKBOX, WS_TABSTOP, {161, 83, 48, 10}},
    {IDC_SURROUND_SHELF, L"Button", L"Surround Shelf &Filter", BS_AUTOCHECKBOX, WS_TABSTOP, {161, 100, 81, 10}},
    {IDC_AUTOBALANCE, L"Button", L"Auto &Balance", BS_AUTOCHECKBOX, WS_TABSTOP, {161, 117, 58, 10}},
    {IDC_SUBWOOFER, L"Button", L"&Subwoofer present", BS_AUTOCHECKBOX, WS_TABSTOP, {161, 134, 77, 10}},
    {IDC_DECODER_MODE, L"ComboBox", L"", CBS_DROPDOWNLIST, WS_TABSTOP | WS_VSCROLL, {332, 64, 78, 30}},
    {-1, L"Static", L"Decoder Mode Select:", SS_LEFT, WS_GROUP, {257, 66, 71, 8}},
    {-1, L"Static", L"Dimension:", SS_LEFT, WS_GROUP, {257, 83, 73, 8}},
    {-1, L"Static", L"Center width:", SS_LEFT, WS_GROUP, {257, 100, 74, 8}},
    {IDC_DIMENSION, L"ComboBox", L"", CBS_DROPDOWNLIST, WS_TABSTOP | WS_VSCROLL, {332, 81, 78, 30}},
    {IDC_CENTER_WIDTH, L"ComboBox", L"", CBS_DROPDOWNLIST, WS_TABSTOP | WS_VSCROLL, {332, 98, 78, 30}},
    {-1, L"Button", L"Logs", BS_GROUPBOX, 0, {16, 106, 127, 47}},
    {IDC_LOG_TO_DEBUGGER, L"Button", L"Debug output", BS_AUTORADIOBUTTON, WS_GROUP, {21, 118, 60, 10}},
    {IDC_LOG_TO_FILE, L"Button", L"Log file", BS_AUTORADIOBUTTON, 0, {96, 118, 39, 10}},
    {IDC_LOG_LEVEL, L"ComboBox", L"", CBS_DROPDOWNLIST, WS_TABSTOP | WS_VSCROLL, {74, 134, 56, 30}},
    {-1, L"Static", L"Log level:", SS_LEFT, WS_GROUP, {32, 136, 32, 8}},
};

// Reduces a style to the part that tells the kinds of one class apart. The masks differ because
// the low style bits are defined per class: in a combo box the lowest two hold the kind, with
// CBS_DROPDOWNLIST as 3. An edit field gives 0, as its row expects.
DWORD KindOf(const std::wstring& className, DWORD style)
{
    if (className == L"Button") {
        return style & BS_TYPEMASK;
    }
    if (className == L"Static") {
        return style & SS_TYPEMASK;
    }
    if (className == L"ComboBox") {
        return style & 3;
    }
    return 0;
}

TEST_F(DebugOptionsDialogTest, TemplateHasEveryControlWhereItBelongs)
{
    DialogSession session;
    const HWND dialog = session.Window();
    const DWORD style = static_cast<DWORD>(GetWindowLongW(dialog, GWL_STYLE));
    // WS_CAPTION consists of two bits, so the result is compared with the whole flag instead of
    // being tested for non-zero. The DWORD braces give the list a single type.
    for (DWORD flag : {DWORD{WS_POPUP}, DWORD{WS_CAPTION}, DWORD{WS_SYSMENU}, DWORD{DS_MODALFRAME}}) {
        EXPECT_EQ(style & flag, flag) << std::hex << flag;
    }
    wchar_t title[64] = {};
    GetWindowTextW(dialog, title, 64);
    EXPECT_EQ(std::wstring(title), L"Debug options");
    // The client size in dialog units. MapDialogRect converts it with the dialog's own font, so
    // the expected pixels follow the font in use.
    RECT size{0, 0, 437, 174};
    MapDialogRect(dialog, &size);
    RECT client{};
    GetClientRect(dialog, &client);
    EXPECT_EQ(client.right, size.right);
    EXPECT_EQ(client.bottom, size.bottom);
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0)), sizeof font, &font);
    EXPECT_EQ(std::wstring(font.lfFaceName), L"MS Shell Dlg");
    HDC screen = GetDC(nullptr);
    // A negative height asks for a character height rather than a cell height. At 96 dots per
    // inch, 8 * 96 / 72 is 10.67, which MulDiv rounds to 11, so -11 is expected.
    EXPECT_EQ(font.lfHeight, -MulDiv(8, GetDeviceCaps(screen, LOGPIXELSY), 72));
    ReleaseDC(nullptr, screen);

    // GW_CHILD gives the child at the top of the Z order, and GW_HWNDNEXT at the end of the loop
    // steps down from there.
    HWND child = GetWindow(dialog, GW_CHILD);
    for (const TemplateControl& expected : kTemplate) {
        SCOPED_TRACE(std::string(expected.text, expected.text + std::wcslen(expected.text)) + " / " +
                     std::to_string(expected.id));
        // Ends the test when the dialog has fewer controls than the table, since the calls below
        // need a window.
        ASSERT_NE(child, nullptr);
        wchar_t className[32] = {};
        GetClassNameW(child, className, 32);
        EXPECT_EQ(GetDlgCtrlID(child), expected.id);
        EXPECT_EQ(std::wstring(className), expected.className);
        // A copy that is adjusted for two kinds of control before it is compared: radio buttons
        // lose a bit, and combo boxes may gain one.
        DWORD childStyle = static_cast<DWORD>(GetWindowLongW(child, GWL_STYLE));
        EXPECT_EQ(KindOf(className, childStyle), expected.kind);
        const bool combo = std::wstring(className) == L"ComboBox";
        if (std::wstring(className) == L"Button" && expected.kind == BS_AUTORADIOBUTTON) {
            // The button system makes the ticked radio button the group's tab
            // stop.
            EXPECT_EQ((childStyle & WS_TABSTOP) != 0, SendMessageW(child, BM_GETCHECK, 0, 0) == BST_CHECKED);
            // Cleared once checked: which of the two buttons has it depends on the stored word,
            // and the table lists it for neither.
            childStyle &= ~WS_TABSTOP;
        }
        if (combo) {
            // A combo box hands its scroll bar to its list.
            COMBOBOXINFO parts{};
            parts.cbSize = sizeof parts;
            ASSERT_TRUE(SendMessageW(child, CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(&parts)));
            childStyle |= static_cast<DWORD>(GetWindowLongW(parts.hwndList, GWL_STYLE)) & WS_VSCROLL;
        }
        if (expected.id == IDC_OUTPUT_PATH) {
            // A bordered edit in a dialog wears its border as a sunken edge.
            EXPECT_TRUE((childStyle & WS_BORDER) || (GetWindowLongW(child, GWL_EXSTYLE) & WS_EX_CLIENTEDGE));
        }
        // The masked bits must match exactly, so a style the table does not list fails just as a
        // missing one does.
        EXPECT_EQ(childStyle & (WS_TABSTOP | WS_GROUP | WS_VSCROLL | kEditStyles), expected.styles) << std::hex
                                                                                                     << childStyle;
        EXPECT_TRUE(childStyle & WS_VISIBLE);
        // The text of a combo box is its selected entry, which comes from the settings and not
        // from the template.
        if (!combo) {
            wchar_t text[64] = {};
            GetWindowTextW(child, text, 64);
            EXPECT_EQ(std::wstring(text), expected.text);
        }
        // Position and size convert from dialog units separately.
        RECT units = expected.units;
        // Width and height travel in right and bottom. The conversion only scales, horizontally
        // and vertically by separate factors, and adds no offset, so it is valid for sizes as well
        // as positions.
        MapDialogRect(dialog, &units);
        RECT placed{};
        GetWindowRect(child, &placed);
        // Treats the rectangle as two points and moves both from screen to client coordinates, the
        // system the template's positions use.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&placed), 2);
        EXPECT_EQ(placed.left, units.left);
        EXPECT_EQ(placed.top, units.top);
        EXPECT_EQ(placed.right - placed.left, units.right);
        if (!combo) {  // a closed list is as high as its field
            EXPECT_EQ(placed.bottom - placed.top, units.bottom);
        }
        child = GetWindow(child, GW_HWNDNEXT);
    }
    EXPECT_EQ(child, nullptr) << "more controls than the template has";
    EXPECT_EQ(session.Close(), 0);
}

}  // namespace
