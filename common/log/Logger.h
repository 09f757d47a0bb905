// The diagnostic logger shared by the effect and the tray program.
#pragma once

enum LogLevel : int {
    LOG_FATAL = 0,
    LOG_ERROR = 1,
    LOG_WARN = 2,
    LOG_INFO = 3,
    LOG_DEBUG = 4,
    LOG_TRACE = 5,
};

enum LogOutput : int {
    LOG_TO_DEBUGGER = 0,
    LOG_TO_FILE = 1,
};

// Formats and, if `level` passes the threshold, writes one line
// "YYYY-MM-DD hh:mm:ss.mmm <object> (<source>:<line>): <message>".
// `format` follows the Windows wide-printf conventions on every platform:
// %s is a wide string, %S a narrow one, plus %d %i %u %x %X %c %p %% with the
// usual flags, width, precision and length modifiers.
// Safe on the real-time thread: takes no lock, allocates nothing, never throws.
void LogWrite(int level, const char* source, int line, const void* object, const wchar_t* format,
              ...) noexcept;

void LogSetLevel(int level) noexcept;
void LogSetOutput(int output) noexcept;
