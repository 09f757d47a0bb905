#include "hosts/shared/OptionTable.h"

#include "hosts/shared/StrictNumber.h"

#include <algorithm>

namespace {

constexpr size_t kHelpColumn = 26;
constexpr const char* kIndent = "  ";

const OptionRow* FindRow(const std::vector<OptionRow>& table, const std::string& name)
{
    const std::string wanted = name == "-h" ? "--help" : name;
    const auto row = std::find_if(table.begin(), table.end(),
                                  [&](const OptionRow& r) { return r.name == wanted; });
    return row == table.end() ? nullptr : &*row;
}

std::string Synopsis(const OptionRow& row)
{
    return row.argument.empty() ? row.name : row.name + " " + row.argument;
}

constexpr int64_t kMaxPeriodFrames = 384000;

}  // namespace

OptionHandler SetFlag(bool& flag, bool to)
{
    return [&flag, to](const std::string&, std::string&) {
        flag = to;
        return true;
    };
}

OptionHandler OnOffInto(bool& on)
{
    return [&on](const std::string& v, std::string& expected) {
        if (v != "on" && v != "off")
            return expected = "on or off", false;
        on = v == "on";
        return true;
    };
}

OptionHandler TextInto(std::string& text, std::string expected)
{
    return [&text, expected = std::move(expected)](const std::string& v, std::string& wanted) {
        if (v.empty())
            return wanted = expected, false;
        text = v;
        return true;
    };
}

OptionHandler SecondsInto(std::vector<double>& seconds)
{
    return [&seconds](const std::string& v, std::string& expected) {
        const auto read = ParseSecondsList(v);
        if (!read)
            return expected = "seconds, comma-separated, not negative", false;
        seconds.insert(seconds.end(), read->begin(), read->end());
        return true;
    };
}

OptionHandler PeriodInto(std::optional<uint32_t>& frames)
{
    return [&frames](const std::string& v, std::string& expected) {
        const auto read = ParseSignedDecimal(v, 1, kMaxPeriodFrames);
        if (!read)
            return expected = "1 to 384000 frames", false;
        frames = static_cast<uint32_t>(*read);
        return true;
    };
}

bool ParseOptionTable(const std::vector<OptionRow>& table, const std::vector<std::string>& args,
                      std::vector<std::string>& positional, std::string& error)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.size() < 2 || arg[0] != '-') {
            positional.push_back(arg);
            continue;
        }
        const OptionRow* row = FindRow(table, arg);
        if (!row) {
            error = "unknown option " + arg;
            return false;
        }
        std::string value;
        if (!row->argument.empty()) {
            if (i + 1 >= args.size()) {
                error = "option " + arg + " needs a value";
                return false;
            }
            value = args[++i];
        }
        std::string expected;
        if (!row->handler(value, expected)) {
            error = "bad value '" + value + "' for " + arg + " (expected " + expected + ")";
            return false;
        }
    }
    return true;
}

std::string OptionTableHelp(const std::vector<OptionRow>& table)
{
    std::string text, synopsis;
    for (const OptionRow& row : table) {
        if (!row.help)
            continue;
        synopsis += (synopsis.empty() ? "" : ", ") + Synopsis(row);
        if (row.help->empty())
            continue;
        text += kIndent + synopsis;
        const size_t used = std::char_traits<char>::length(kIndent) + synopsis.size();
        if (used < kHelpColumn)
            text += std::string(kHelpColumn - used, ' ');
        else
            text += "\n" + std::string(kHelpColumn, ' ');
        for (const char c : *row.help)
            text += c == '\n' ? "\n" + std::string(kHelpColumn, ' ') : std::string(1, c);
        text += "\n";
        synopsis.clear();
    }
    return text;
}

std::string WrapWords(const std::string& text, size_t width)
{
    std::string lines, line;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(start, end - start);
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        start = end + 1;
    }
    return lines + line;
}
