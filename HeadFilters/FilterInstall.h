// What the listener's Windows program does, without Windows: it takes a
// chosen file (a filter file; a measured set it cannot fit, and says how to
// fit one), checks it strictly, installs it in the effect's folder and names
// it in the effect's settings, or goes back to the built-in filters.
#pragma once

#include <filesystem>
#include <string>

// Where the effect's setting is kept (the registry on Windows).
class IFilterSetting {
public:
    virtual ~IFilterSetting() = default;
    // Names `path` (a full path) as the listener's filter file; false with
    // the reason in `error`.
    virtual bool Store(const std::filesystem::path& path, std::string& error) = 0;
    // Back to the built-in filters.
    virtual bool Clear(std::string& error) = 0;
};

struct FilterChoice {
    bool done = false;
    std::string message;  // UTF-8, for the listener: what happened, or why not
    std::string report;   // the installed file's cue report
    std::filesystem::path installed;
};

// The installed copy's name in the effect's folder. A name of our own, so
// that nothing of the chosen file's name reaches the setting.
inline constexpr const char* kInstalledFilterName = "listener.orvf";

// Checks `chosen` and writes it anew as `folder`/listener.orvf (made if
// missing), then stores that path in `setting`. Nothing is stored unless the
// file was written whole; a bad file changes nothing.
FilterChoice InstallFilterFile(const std::filesystem::path& chosen, const std::filesystem::path& folder,
                               IFilterSetting& setting);

// Clears the setting; the installed copy stays, unused.
FilterChoice UseBuiltinFilters(IFilterSetting& setting);
