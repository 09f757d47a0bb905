#include "hosts/apo-host/CommandLine.h"

namespace {

// The runtime's rules: inside quotes, 2n backslashes before a quote are n
// backslashes and the quote ends the argument; 2n+1 are n and a literal
// quote; backslashes anywhere else are literal.
void AppendQuoted(const std::wstring& argument, std::wstring& line)
{
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(2 * backslashes, L'\\');
    line += L'"';
}

}  // namespace

std::wstring JoinCommandLine(const std::vector<std::wstring>& arguments)
{
    std::wstring line;
    for (const std::wstring& argument : arguments) {
        if (!line.empty())
            line += L' ';
        AppendQuoted(argument, line);
    }
    return line;
}
