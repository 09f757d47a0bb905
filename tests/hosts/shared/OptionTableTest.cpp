// The reader and the --help layout that every host's command line shares.
#include "hosts/shared/OptionTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A small tool: a flag, an option with a value that may look like an option,
// a checked value, two flags listed together and one not listed at all.
struct Fixture {
    std::vector<std::string> seen;  // "name=value" in the order handled
    // The handlers hold a pointer to this object, so a Fixture must not be copied or moved: the
    // copy's rows would still write to the first object's `seen`.
    std::vector<OptionRow> table;

    Fixture()
    {
        // Builds a handler that accepts whatever it is given and logs it. The inner lambda copies
        // `name`, since the outer call has returned by the time an option is handled.
        const auto record = [this](const char* name) {
            return [this, name](const std::string& v, std::string&) {
                seen.push_back(std::string(name) + "=" + v);
                return true;
            };
        };
        // Each row holds the name, the value's synopsis, the help text and the handler. An empty
        // synopsis makes the option a flag that takes no argument. A help text of nullopt keeps
        // the row out of the help, while an empty one lists the option together with the next row.
        table = {
            {"--hidden", "", std::nullopt, record("--hidden")},
            {"--level", "-9..+9", "how loud\nsecond line", record("--level")},
            {"--mode", "on|off|automatic-choice", "long synopsis",
             [this](const std::string& v, std::string& expected) {
                 // The comma expression fills in `expected` and then returns false. That text
                 // becomes the "(expected on or off)" part of the error, and nothing is logged for
                 // a refused value.
                 if (v != "on" && v != "off")
                     return expected = "on or off", false;
                 seen.push_back("--mode=" + v);
                 return true;
             }},
            {"--a", "", "", record("--a")},
            {"--b", "", "either switch", record("--b")},
            {"--help", "", "this text", record("--help")},
        };
    }
};

TEST(OptionTableTest, OptionsRunInOrderAndEverythingElseIsPositional)
{
    Fixture tool;
    std::vector<std::string> positional;
    std::string error;
    // The argument after --level is taken as its value even though "-3" begins with a dash. A lone
    // "-" is positional, and "-h" runs the --help row without having a row of its own.
    ASSERT_TRUE(ParseOptionTable(tool.table,
                                 {"in", "--level", "-3", "-", "--hidden", "-h", "--mode", "off", "out"},
                                 positional, error))
        << error;
    // A flag's handler is called with an empty value, hence "--hidden=" with nothing after the
    // sign.
    EXPECT_EQ(tool.seen, (std::vector<std::string>{"--level=-3", "--hidden=", "--help=", "--mode=off"}));
    EXPECT_EQ(positional, (std::vector<std::string>{"in", "-", "out"}));
}

TEST(OptionTableTest, ErrorsNameTheOptionAndWhatWasExpected)
{
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"-x"}, "unknown option -x"},
        {{"--mode"}, "option --mode needs a value"},
        {{"--mode", "maybe"}, "bad value 'maybe' for --mode (expected on or off)"},
        {{"--mode", ""}, "bad value '' for --mode (expected on or off)"},
        // An option's name is matched whole, not by its beginning.
        {{"--lev", "1"}, "unknown option --lev"},
        {{"--level=1"}, "unknown option --level=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        // A new table for each case, so nothing handled in one case carries over to the next.
        Fixture tool;
        std::vector<std::string> positional;
        std::string error;
        EXPECT_FALSE(ParseOptionTable(tool.table, c.args, positional, error));
        EXPECT_EQ(error, c.error);
    }
}

TEST(OptionTableTest, HandlingStopsAtTheFirstBadOption)
{
    Fixture tool;
    std::vector<std::string> positional;
    std::string error;
    // Handlers run while the arguments are being read. --a has therefore taken effect before "x"
    // is refused, and it is not undone; --b is never reached.
    EXPECT_FALSE(ParseOptionTable(tool.table, {"--a", "--mode", "x", "--b"}, positional, error));
    EXPECT_EQ(tool.seen, std::vector<std::string>{"--a="});
}

// The handlers the hosts share: what each takes, and what it says it expected.
TEST(OptionTableTest, SharedHandlersTakeTheirValuesAndNameWhatTheyExpect)
{
    bool flag = false, on = false;
    std::string text = "kept";
    // Starts with an entry to show that SecondsInto appends: "2,0.5" turns {9} into {9, 2, 0.5},
    // in the order given and unsorted.
    std::vector<double> seconds = {9.0};
    std::optional<uint32_t> period;
    // The handlers write straight into the locals above, which therefore have to outlive the
    // table.
    const std::vector<OptionRow> table = {
        {"--flag", "", "", SetFlag(flag)},
        {"--switch", "on|off", "", OnOffInto(on)},
        {"--text", "T", "", TextInto(text, "a folder")},
        {"--at", "S", "", SecondsInto(seconds)},
        {"--period", "N", "", PeriodInto(period)},
    };
    std::vector<std::string> positional;
    std::string error;
    ASSERT_TRUE(ParseOptionTable(table,
                                 {"--flag", "--switch", "on", "--text", "dir", "--at", "2,0.5", "--period",
                                  "384000"},
                                 positional, error))
        << error;
    EXPECT_TRUE(flag);
    EXPECT_TRUE(on);
    EXPECT_EQ(text, "dir");
    EXPECT_EQ(seconds, (std::vector<double>{9.0, 2.0, 0.5}));
    // 384000 is the largest period accepted; 384001 is refused below.
    EXPECT_EQ(period, 384000u);

    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--switch", "On"}, "bad value 'On' for --switch (expected on or off)"},
        {{"--text", ""}, "bad value '' for --text (expected a folder)"},
        {{"--at", "1,"}, "bad value '1,' for --at (expected seconds, comma-separated, not negative)"},
        {{"--period", "0"}, "bad value '0' for --period (expected 1 to 384000 frames)"},
        {{"--period", "384001"}, "bad value '384001' for --period (expected 1 to 384000 frames)"},
    };
    // `error` is reused from case to case and compared whole, so each failure must replace the
    // previous message and not add to it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_FALSE(ParseOptionTable(table, c.args, positional, error));
        EXPECT_EQ(error, c.error);
    }
    // A bad value changes nothing.
    EXPECT_EQ(text, "dir");
    EXPECT_EQ(period, 384000u);
}

TEST(OptionTableTest, HelpListsRowsInOrderWithDescriptionsFromColumn26)
{
    // "  --level -9..+9" is 16 characters long and is padded with 10 spaces to reach column 26.
    // The --mode row is already 32 long, so its description moves to a line of its own. --hidden
    // does not appear, and --a shares the line and text of --b.
    EXPECT_EQ(OptionTableHelp(Fixture().table),
              "  --level -9..+9          how loud\n"
              "                          second line\n"
              "  --mode on|off|automatic-choice\n"
              "                          long synopsis\n"
              "  --a, --b                either switch\n"
              "  --help                  this text\n");
}

TEST(OptionTableTest, WordsWrapAtTheWidthAndNeverSplit)
{
    // The width is inclusive: "a b" fills 3 exactly, and "a b c" fits in 5. A word longer than the
    // width, such as "longword" at 4, stays whole on its own line. The line break replaces the
    // space, and none follows the last line.
    const struct {
        const char* text;
        size_t width;
        const char* lines;
    } cases[] = {
        {"a b c", 3, "a b\nc"},
        {"a b c", 5, "a b c"},
        {"longword b", 4, "longword\nb"},
        {"", 10, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WrapWords(c.text, c.width), c.lines) << c.text << " at " << c.width;
}

}  // namespace
