// The log file's rules, the same in every build.
#pragma once

#include "common/log/LogBackend.h"

// A file larger than this is deleted by the next line, which starts it anew.
inline constexpr long kLogFileSizeLimit = 5242880;

// Appends `line` and CR LF to the file at `path`, opening and closing it;
// deletes the file first when it has grown past the limit. The line is written
// as UTF-8, every newline inside it as CR LF. An empty path or a file that
// cannot be opened loses the line silently.
void LogAppendToFile(const LogPathChar* path, const wchar_t* line) noexcept;

// One line: at most this many wide characters, terminator included.
inline constexpr std::size_t kLogLineCapacity = 1024;

// Encodes at most kLogLineCapacity - 1 characters of `line` as UTF-8 with CR LF
// newlines and a final CR LF; returns the byte count. Every character takes at
// most 4 bytes (so does a surrogate pair of two), a newline 2. Characters that
// are no Unicode scalar value become U+FFFD.
inline constexpr std::size_t kLogEncodedLineCapacity = 4 * (kLogLineCapacity - 1) + 2;
std::size_t LogEncodeLine(const wchar_t* line, char (&out)[kLogEncodedLineCapacity]) noexcept;
