/*
 * Turns one wide log line into UTF-8 bytes and appends them to the log file. LogAppendToFile
 * checks the file's size, encodes the whole line into one stack buffer and passes it to
 * LogAppendBytes in a single call, because the back end keeps lines from several writers whole
 * only within one call.
 */
#include "common/log/LogFile.h"

#include <cstdint>

namespace {

std::size_t PutUtf8(std::uint32_t code, char* out)
{
    if (code >= 0xD800 && code <= 0xDFFF) {
        code = 0xFFFD;
    } else if (code > 0x10FFFF) {
        code = 0xFFFD;
    }
    if (code < 0x80) {
        out[0] = static_cast<char>(code);
        return 1;
    }
    if (code < 0x800) {
        out[0] = static_cast<char>(0xC0 | (code >> 6));
        out[1] = static_cast<char>(0x80 | (code & 0x3F));
        return 2;
    }
    if (code < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (code >> 12));
        out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (code & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (code >> 18));
    out[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (code & 0x3F));
    return 4;
}

}  // namespace

std::size_t LogEncodeLine(const wchar_t* line, char (&out)[kLogEncodedLineCapacity]) noexcept
{
    constexpr std::size_t maxCharacters = kLogLineCapacity - 1;
    std::size_t n = 0;
    for (std::size_t i = 0; i < maxCharacters && line[i] != 0; ++i) {
        std::uint32_t code = static_cast<std::uint32_t>(line[i]);
        if (code == L'\n') {
            out[n++] = '\r';
            out[n++] = '\n';
            continue;
        }
        // Only a 16-bit wchar_t splits a character above U+FFFF in two: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600. A half without its partner goes on to PutUtf8 and
        // becomes U+FFFD.
        if constexpr (sizeof(wchar_t) == 2) {
            const std::uint32_t next = i + 1 < maxCharacters ? static_cast<std::uint32_t>(line[i + 1]) : 0;
            if (code >= 0xD800 && code <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
                code = 0x10000 + ((code - 0xD800) << 10) + (next - 0xDC00);
                ++i;
            }
        }
        n += PutUtf8(code, out + n);
    }
    out[n++] = '\r';
    out[n++] = '\n';
    return n;
}

void LogAppendToFile(const LogPathChar* path, const wchar_t* line) noexcept
{
    if (path[0] == 0) {
        return;
    }
    // A missing file reports -1 and is left to the append to create. The check precedes the
    // append, so a file may stand past the limit until the next line.
    if (LogFileSize(path) > kLogFileSizeLimit) {
        LogDeleteFile(path);
    }
    char bytes[kLogEncodedLineCapacity];
    const std::size_t length = LogEncodeLine(line, bytes);
    LogAppendBytes(path, bytes, length);
}
