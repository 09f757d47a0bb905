// The logger's back end on Windows: local time, OutputDebugStringW, and the
// configuration from the settings key (debug mode word and output folder).
#include "common/log/LogBackend.h"

#include "common/settings/SettingsKeyWin32.h"
#include "common/settings/SettingsWords.h"

#include <windows.h>
#include <shlwapi.h>

#include <climits>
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
    if (key.ReadPath(kDebugOutputPathValue, path) == PathRead::TooLong) {
        // Read as unset, as a stored path too long always has; the line says why.
        LogWriteToDebugger(L"OrvaneAPO log: the debug output path does not fit; the default folder is used\n");
    }
    if (path[0] == 0) {
        CreateDirectoryW(kDefaultLogFolder, nullptr);
        std::wcscpy(path, kDefaultLogFile);
    } else if (!PathAppendW(path, kLogFileName)) {
        // No room for the file name: no line may go to a cut path.
        path[0] = 0;
    }
    return true;
}

long LogFileSize(const LogPathChar* path) noexcept
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data)) {
        return -1;
    }
    const ULONGLONG size = (ULONGLONG{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    return size > LONG_MAX ? LONG_MAX : static_cast<long>(size);
}

bool LogAppendBytes(const LogPathChar* path, const char* bytes, std::size_t length) noexcept
{
    // The effect and the tray program append to this file at once, each with
    // its own handle. Moving to the end and writing are two steps here, so
    // every writer holds the lock of one byte far past any end the file can
    // reach while it takes them; a lock there blocks no reader of the lines.
    const HANDLE file = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    OVERLAPPED lockByte{};
    lockByte.OffsetHigh = 0x7FFFFFFF;
    const bool locked = LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &lockByte) != 0;
    DWORD written = 0;
    const LARGE_INTEGER none{};
    const bool ok = SetFilePointerEx(file, none, nullptr, FILE_END) &&
                    WriteFile(file, bytes, static_cast<DWORD>(length), &written, nullptr) && written == length;
    if (locked) {
        UnlockFileEx(file, 0, 1, 0, &lockByte);
    }
    return CloseHandle(file) && ok;
}

void LogDeleteFile(const LogPathChar* path) noexcept { _wremove(path); }
