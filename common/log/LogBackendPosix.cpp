// The logger's back end for the Linux hosts: no registry, the host chooses
// level, output and file itself; debugger output goes to standard error.
#include "common/log/LogBackend.h"
#include "common/log/LogFile.h"
#include "common/log/LoggerHostPosix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

void LogReadLocalTime(LogTimestamp& time) noexcept
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    time = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
            local.tm_min,         local.tm_sec,     static_cast<int>(now.tv_nsec / 1000000)};
}

void LogWriteToDebugger(const wchar_t* line) noexcept
{
    char bytes[kLogEncodedLineCapacity];
    const std::size_t length = LogEncodeLine(line, bytes);
    std::fwrite(bytes, 1, length, stderr);
}

bool LogReadConfiguration(LogSettings&, LogPathChar (&)[kLogPathCapacity]) noexcept { return false; }

long LogFileSize(const LogPathChar* path) noexcept
{
    struct stat status {};
    return stat(path, &status) == 0 ? static_cast<long>(status.st_size) : -1;
}

bool LogAppendBytes(const LogPathChar* path, const char* bytes, std::size_t length) noexcept
{
    // O_APPEND moves to the end and writes as one step for every writer.
    const int file = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (file < 0) {
        return false;
    }
    const bool written = write(file, bytes, length) == static_cast<ssize_t>(length);
    return close(file) == 0 && written;
}

void LogDeleteFile(const LogPathChar* path) noexcept { std::remove(path); }

bool LogSetFilePath(const char* path) noexcept { return path != nullptr && LogPublishFilePath(path); }
