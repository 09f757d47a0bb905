#include "APO/FilterLoaderWin32.h"

#include "common/log/Logger.h"
#include "common/text/Utf16Win32.h"
#include "core/hrtf/FilterFile.h"

#include <cwchar>
#include <filesystem>
#include <string>

namespace {

constexpr const char* kSource = "FilterLoader";
constexpr DWORD kWatchFilter = REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET;

FILETIME LastWrite(const wchar_t* path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (path[0] == L'\0' || !GetFileAttributesExW(path, GetFileExInfoStandard, &data))
        return FILETIME{};
    return data.ftLastWriteTime;
}

}  // namespace

void CFilterLoader::Start(std::shared_ptr<CVirtualizerMixer> virtualizer) noexcept
{
    Stop();
    virtualizer_ = std::move(virtualizer);
    if (!virtualizer_)
        return;
    LoadNamed();
    stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (stop_ == nullptr) {
        LogWrite(LOG_ERROR, kSource, 32, this, L"Error in CreateEvent: (%d)", static_cast<int>(GetLastError()));
        return;
    }
    thread_ = CreateThread(nullptr, 0, &CFilterLoader::Watch, this, 0, nullptr);
    if (thread_ == nullptr)
        LogWrite(LOG_ERROR, kSource, 30, this, L"Error in CreateThread: (%d)", static_cast<int>(GetLastError()));
}

void CFilterLoader::Stop() noexcept
{
    if (thread_ != nullptr) {
        SetEvent(stop_);
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
        thread_ = nullptr;
    }
    if (stop_ != nullptr) {
        CloseHandle(stop_);
        stop_ = nullptr;
    }
    virtualizer_.reset();
    current_[0] = L'\0';
    currentWrite_ = FILETIME{};
    pathTooLong_ = false;
}

DWORD WINAPI CFilterLoader::Watch(void* self) noexcept
{
    auto* loader = static_cast<CFilterLoader*>(self);
    HKEY key = nullptr;
    const LONG opened = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettingsSubkey, 0, kEffectSettingsWatchAccess, &key);
    HANDLE changed = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (opened != ERROR_SUCCESS) {
        LogWrite(LOG_ERROR, kSource, 70, loader, L"Error in RegOpenKeyEx: (%d)", static_cast<int>(opened));
    } else if (changed == nullptr) {
        LogWrite(LOG_ERROR, kSource, 72, loader, L"Error in CreateEvent: (%d)", static_cast<int>(GetLastError()));
    } else {
        // Armed again before the value is read, so that a change between
        // the two is read now and signalled again, not lost; and a deleted
        // key (an uninstall, which signals it) fails here, before its
        // missing value could read as a switch to the built-in filters.
        LONG armed = RegNotifyChangeKeyValue(key, TRUE, kWatchFilter, changed, TRUE);
        const HANDLE events[2] = {loader->stop_, changed};
        while (armed == ERROR_SUCCESS && WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
            armed = RegNotifyChangeKeyValue(key, TRUE, kWatchFilter, changed, TRUE);
            if (armed == ERROR_SUCCESS)
                loader->LoadNamed();
        }
        if (armed != ERROR_SUCCESS) {
            // ERROR_KEY_DELETED after an uninstall: the filters playing
            // play on until the effect is initialised again.
            LogWrite(LOG_ERROR, kSource, 80, loader,
                     L"Error in RegNotifyChangeKeyValue: (%d); the filter file is no longer watched",
                     static_cast<int>(armed));
        }
    }
    if (changed != nullptr)
        CloseHandle(changed);
    if (key != nullptr)
        RegCloseKey(key);
    return 0;
}

void CFilterLoader::LoadNamed() noexcept
{
    wchar_t path[kSettingsPathCapacity];
    if (ReadSettingsPath(HKEY_LOCAL_MACHINE, kEffectSettingsReadAccess, kFilterFileValue, path) ==
        PathRead::TooLong) {
        // Read as empty it would name the built-in filters, which no one chose.
        if (!pathTooLong_)
            LogWrite(LOG_ERROR, kSource, 97, this,
                     L"The filter file's path does not fit in %d characters: ignored, the filters playing play on",
                     static_cast<int>(kSettingsPathCapacity - 1));
        pathTooLong_ = true;
        return;
    }
    pathTooLong_ = false;
    const FILETIME written = LastWrite(path);
    if (std::wcscmp(path, current_) == 0 && CompareFileTime(&written, &currentWrite_) == 0)
        return;
    std::wcscpy(current_, path);
    currentWrite_ = written;
    try {
        FilterFileContents contents;
        if (path[0] == L'\0') {
            hb_builtin_filter_set(&contents.filters);
        } else {
            std::string error;
            if (!ReadFilterFile(std::filesystem::path(path), contents, error)) {
                LogWrite(LOG_ERROR, kSource, 110, this, L"Filter file not used, the filters playing play on: %s",
                         WideFromUtf8(error).c_str());
                return;
            }
        }
        if (!virtualizer_->SetFilters(contents.filters))
            return;
        LogWrite(LOG_INFO, kSource, 118, this, L"Head-related filters: %s",
                 path[0] == L'\0' ? L"built-in" : path);
    } catch (...) {
        LogWrite(LOG_ERROR, kSource, 121, this, L"Filter file not used, the filters playing play on: %s: "
                 L"out of memory", path);
    }
}
