// The command lines of the hosts as tables: each option one row that names
// it, says what argument it takes, how --help describes it and what it does.
// One reader and one --help layout serve every tool, so that they agree on
// their messages and on what a value, an unknown option or a file name is.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Takes the option's value (empty for an option without argument); on a bad
// value gives false with what was expected in `expected`.
using OptionHandler = std::function<bool(const std::string& value, std::string& expected)>;

struct OptionRow {
    std::string name;      // "--switch"
    std::string argument;  // "on|off"; empty: the option takes no value
    // Lines of the description in --help, broken by '\n'. std::nullopt: not
    // listed (the usage lines describe it); empty: listed on one line with
    // the row after it, which gives the description for both.
    std::optional<std::string> help;
    OptionHandler handler;
};

// Handlers of the values more than one host takes, so that each takes them
// and words what it expected alike.
// A flag: sets `flag` to `to`.
OptionHandler SetFlag(bool& flag, bool to = true);
// "on" or "off".
OptionHandler OnOffInto(bool& on);
// Any text but an empty one, which lacks what `expected` names.
OptionHandler TextInto(std::string& text, std::string expected);
// Times in seconds as ParseSecondsList reads them, added to `seconds`.
OptionHandler SecondsInto(std::vector<double>& seconds);
// Frames of an engine period, 1 to 384000.
OptionHandler PeriodInto(std::optional<uint32_t>& frames);

// Runs the handler of each option of `args` in order, "-h" standing for
// "--help"; every other argument ("-" included) goes to `positional`. On an
// unknown option, a missing value or a bad one, gives false with a message
// for the user in `error`.
bool ParseOptionTable(const std::vector<OptionRow>& table, const std::vector<std::string>& args,
                      std::vector<std::string>& positional, std::string& error);

// The options part of --help: each listed row, its description from column 26.
std::string OptionTableHelp(const std::vector<OptionRow>& table);

// `text` broken at spaces into lines ('\n' between them) of at most `width`
// columns, for a description that is built at run time.
std::string WrapWords(const std::string& text, size_t width);
