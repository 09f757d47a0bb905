// What the shared logger needs of its platform: the clock, the debugger
// output, the stored configuration and file access. One back end per platform
// (LogBackendWin32.cpp, LogBackendPosix.cpp); everything else is shared.
#pragma once

#include <cstddef>

#ifdef _WIN32
using LogPathChar = wchar_t;
inline constexpr std::size_t kLogPathCapacity = 260;  // the Windows path limit
#else
using LogPathChar = char;  // the host's own (UTF-8) file names
inline constexpr std::size_t kLogPathCapacity = 4096;
#endif

struct LogTimestamp {
    int year, month, day, hour, minute, second, millisecond;
};

// Level and output as the configuration step leaves them.
struct LogSettings {
    int level;
    bool toFile;
};

void LogReadLocalTime(LogTimestamp& time) noexcept;
void LogWriteToDebugger(const wchar_t* line) noexcept;

// Updates `settings` from the process's stored configuration. Returns true when
// it has also chosen the log file path into `path` (empty: no file may be
// written), false when the current path stays.
bool LogReadConfiguration(LogSettings& settings, LogPathChar (&path)[kLogPathCapacity]) noexcept;

// The file's size in bytes, or -1 when it cannot be opened.
long LogFileSize(const LogPathChar* path) noexcept;
// Appends `length` bytes at the end of the file, creating it if needed, as one
// write that no other writer of the file (thread or process) can split or
// overwrite. False when the file cannot be opened or written.
bool LogAppendBytes(const LogPathChar* path, const char* bytes, std::size_t length) noexcept;
void LogDeleteFile(const LogPathChar* path) noexcept;

// Makes `path` the log file of every following line; false if it is too long
// for kLogPathCapacity or no slot is free (then nothing changes). For back ends
// whose host chooses the file itself.
bool LogPublishFilePath(const LogPathChar* path) noexcept;
