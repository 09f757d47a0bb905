// Windows only. The listener's head-related filters as the effect takes them:
// the filter file that PKEY_Virtualizer_FilterFile names (a full path; empty
// or absent, the built-in set), never read on the real-time thread. Start
// loads the named file before the first period plays; a thread of its own
// then watches the settings key, waiting on its change notification, and
// loads each newly named (or rewritten) file, handing the ready filters to
// the virtualizer, which takes them lock-free and fades over. A file that
// cannot be used gets one log line naming it and the reason, and the filters
// playing play on.
#pragma once

#include "common/settings/SettingsKeyWin32.h"
#include "core/hb/VirtualizerMixer.h"

#include <windows.h>

#include <memory>

class CFilterLoader {
public:
    CFilterLoader() = default;
    ~CFilterLoader() { Stop(); }
    CFilterLoader(const CFilterLoader&) = delete;
    CFilterLoader& operator=(const CFilterLoader&) = delete;

    // Control thread. Without a virtualizer there is nothing to load into.
    void Start(std::shared_ptr<CVirtualizerMixer> virtualizer) noexcept;
    // Control thread: ends the watch and waits for the thread.
    void Stop() noexcept;

private:
    static DWORD WINAPI Watch(void* self) noexcept;
    void LoadNamed() noexcept;

    std::shared_ptr<CVirtualizerMixer> virtualizer_;
    HANDLE stop_ = nullptr;
    HANDLE thread_ = nullptr;
    // What was last taken up, so that a change of another value loads
    // nothing again and a bad file is logged once.
    wchar_t current_[kSettingsPathCapacity] = {};
    FILETIME currentWrite_{};
    // The stored path did not fit at the last look: said once, not at every
    // change of another value.
    bool pathTooLong_ = false;
};
