// The logger's back end on Windows: local time, OutputDebugStringW, and the
// configuration from the settings key (debug mode word and output folder).
#include "common/log/LogBackend.h"

#include "common/settings/SettingsKey.h"
#include "common/settings/SettingsWords.h"

#include <windows.h>
#include <shlwapi.h>

#include <cstdio>
#include <cwchar>

namespace {

constexpr const wchar_t* kDefaultLogFolder = L"C:\\HalvikLogs";
constexpr const wchar_t* kDefaultLogFile = L"C:\\HalvikLogs\\OrvaneAPO.log";
constexpr const wchar_t* kLogFileName = L"OrvaneAPO.log";

static_assert(kLogPathCapacity == kSettingsPathCapacity && kLogPathCapacity == MAX_PATH);

}  // namespace

void LogReadLocalTime(LogTimestamp& time) noexcept
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    time = {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
}

void LogWriteToDebugger(const wchar_t* line) noexcept { OutputDebugStringW(line); }

bool LogReadConfiguration(LogSettings& settings, LogPathChar (&path)[kLogPathCapacity]) noexcept
{
    path[0] = 0;
    CSettingsKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, kLoggerSettingsAccess) != ERROR_SUCCESS) {
        return true;
    }
    const DebugModeWord word{key.ReadDword(kDebugModeValue)};
    if (word.value != 0) {
        settings.level = word.Level();
        settings.toFile = word.Output() == 1;
    }
    if (!settings.toFile) {
        return true;
    }
    key.ReadPath(kDebugOutputPathValue, path);
    if (path[0] == 0) {
        CreateDirectoryW(kDefaultLogFolder, nullptr);
        std::wcscpy(path, kDefaultLogFile);
    } else if (!PathAppendW(path, kLogFileName)) {
        // No room for the file name: no line may go to a cut path.
        path[0] = 0;
    }
    return true;
}

std::FILE* LogOpenFile(const LogPathChar* path, LogFileMode mode) noexcept
{
    return _wfopen(path, mode == LogFileMode::ReadBytes ? L"rb" : L"ab");
}

void LogDeleteFile(const LogPathChar* path) noexcept { _wremove(path); }
