/*
 * Supplies a LogWrite that keeps log calls in memory, so that tests can read them back. It expands
 * the format with its arguments and appends the result to the list inside LoggedLines(), which the
 * clearing and counting functions share. The list has no lock, so logging and reading must not
 * overlap between threads.
 */
#include "LogRecorder.h"

#include "common/log/Logger.h"

#include <cstdarg>
#include <cstdio>

std::vector<LoggedLine>& LoggedLines()
{
    // Built on first use, so a log call during static initialisation finds it ready.
    static std::vector<LoggedLine> lines;
    return lines;
}

void ClearLoggedLines() { LoggedLines().clear(); }

int CountLogged(const char* source, int line)
{
    int count = 0;
    for (const LoggedLine& logged : LoggedLines())
        count += logged.source == source && logged.line == line;
    return count;
}

namespace {
// `format` must agree with `isSigned`. A -1 arrives as 0xFFFFFFFF and the cast to int turns it
// back into -1.
void AppendNumber(std::wstring& text, const char* format, unsigned long long bits, bool isSigned)
{
    char number[32];
    if (isSigned)
        std::snprintf(number, sizeof number, format, static_cast<int>(bits));
    else
        std::snprintf(number, sizeof number, format, static_cast<unsigned>(bits));
    for (const char* c = number; *c; ++c)
        text += static_cast<wchar_t>(*c);
}
}  // namespace

// The conversions the code under test uses, with the logger's meaning:
// %s wide, %S narrow, %d %u %x.
void LogWrite(int level, const char* source, int line, const void* object, const wchar_t* format,
              ...) noexcept
{
    std::wstring text;
    va_list args;
    va_start(args, format);
    for (const wchar_t* at = format; *at; ++at) {
        // A lone % at the end is copied, which keeps the switch from stepping onto the terminator.
        if (*at != L'%' || at[1] == L'\0') {
            text += *at;
            continue;
        }
        switch (*++at) {
        case L's': text += va_arg(args, const wchar_t*); break;
        case L'S':
            for (const char* c = va_arg(args, const char*); *c; ++c)
                text += static_cast<wchar_t>(*c);
            break;
        case L'd': AppendNumber(text, "%d", static_cast<unsigned>(va_arg(args, int)), true); break;
        case L'u': AppendNumber(text, "%u", va_arg(args, unsigned), false); break;
        case L'x': AppendNumber(text, "%x", va_arg(args, unsigned), false); break;
        // Copied unchanged without taking an argument, so %% stays as two signs.
        default: text += L'%'; text += *at; break;
        }
    }
    va_end(args);
    LoggedLines().push_back({level, source, line, object, text});
}
