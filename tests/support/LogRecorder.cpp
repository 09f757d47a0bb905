#include "tests/support/LogRecorder.h"

#include "common/log/LogFormat.h"
#include "common/log/Logger.h"

#include <cstdarg>

std::vector<LoggedLine>& LoggedLines()
{
    static std::vector<LoggedLine> lines;
    return lines;
}

namespace {

int g_level = -1;
int g_output = -1;

}  // namespace

void ClearLoggedLines()
{
    LoggedLines().clear();
    g_level = -1;
    g_output = -1;
}

int RecordedLogLevel() { return g_level; }
int RecordedLogOutput() { return g_output; }

// These take the place of the logger's setters too: a program linking the
// recorder has no logger of its own to configure.
void LogSetLevel(int level) noexcept { g_level = level; }
void LogSetOutput(int output) noexcept { g_output = output; }

int CountLogged(const char* source, int line)
{
    int count = 0;
    for (const LoggedLine& logged : LoggedLines())
        count += logged.source == source && logged.line == line;
    return count;
}

// Takes the place of the logger's own LogWrite in the test program that links
// this file, and keeps the message as the logger would format it.
void LogWrite(int level, const char* source, int line, const void* object, const wchar_t* format,
              ...) noexcept
{
    wchar_t text[1024];
    va_list args;
    va_start(args, format);
    LogFormatV(text, sizeof text / sizeof text[0], format, args);
    va_end(args);
    LoggedLines().push_back({level, source, line, object, text});
}
