// Stands in for the logger in tests: every LogWrite is kept, formatted, so a
// test can see which lines a call wrote.
#pragma once

#include <string>
#include <vector>

struct LoggedLine {
    int level;
    std::string source;
    int line;
    const void* object;
    std::wstring text;
};

// The lines written since the last Clear.
std::vector<LoggedLine>& LoggedLines();
void ClearLoggedLines();
// How many lines came from source:line.
int CountLogged(const char* source, int line);

// The last LogSetLevel and LogSetOutput arguments (-1 before any call, and
// after ClearLoggedLines).
int RecordedLogLevel();
int RecordedLogOutput();
