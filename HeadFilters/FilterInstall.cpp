/*
 * Installs a chosen filter file as the headset's own copy, or clears the setting to go back to the
 * built-in filters. The chosen file is read, written anew beside the installed copy, named in the
 * setting and only then renamed into place; a step that fails ends the installation there. Each
 * outcome comes back as a FilterChoice, whose done flag tells success from a refusal with its
 * reason.
 */
#include "HeadFilters/FilterInstall.h"

#include "core/hrtf/FilterFile.h"
#include "core/hrtf/ListenerFileKind.h"

namespace {

std::string Utf8(const std::filesystem::path& path)
{
    // u8string gives UTF-8 whatever the system's code page; its char8_t units are copied one by
    // one because they do not convert to std::string.
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

FilterChoice Refused(std::string message)
{
    FilterChoice choice;
    choice.message = std::move(message);
    return choice;
}

}  // namespace

FilterChoice InstallFilterFile(const std::filesystem::path& chosen, const std::filesystem::path& folder,
                               IFilterSetting& setting)
{
    switch (KindOfListenerFile(chosen)) {
    case ListenerFileKind::kMeasuredSet:
        return Refused(Utf8(chosen.filename()) +
                       " is a measured set (a SOFA file). This program cannot fit one: fit it first with\r\n"
                       "    orvane-hrtf fit " + Utf8(chosen.filename()) + " -o listener.orvf\r\n"
                       "on Linux, then open the filter file (.orvf) here.");
    case ListenerFileKind::kOther:
        return Refused(Utf8(chosen) + ": not a filter file (.orvf)");
    default:
        break;
    }
    FilterFileContents contents;
    std::string error;
    if (!ReadFilterFile(chosen, contents, error))
        return Refused(error);
    std::error_code ec;
    // A folder that already exists is no error here.
    std::filesystem::create_directories(folder, ec);
    if (ec)
        return Refused(Utf8(folder) + ": cannot make the folder: " + ec.message());
    // The effect reloads the installed file whenever it changes, so the new
    // one takes its place only once the setting that names it is stored: a
    // refused setting leaves the filters playing as they were.
    const std::filesystem::path installed = folder / kInstalledFilterName;
    std::filesystem::path incoming = installed;
    // The suffix goes after the full name, giving listener.orvf.new in the same folder, so the
    // later rename stays within one directory.
    incoming += ".new";
    if (!WriteFilterFile(incoming, contents, error))
        return Refused(error);
    if (!setting.Store(installed, error)) {
        // The listener is told Store's reason, not the outcome of this removal.
        std::filesystem::remove(incoming, ec);
        return Refused(error);
    }
    std::filesystem::rename(incoming, installed, ec);
    if (ec) {
        std::filesystem::remove(incoming, ec);
        return Refused(Utf8(installed) + ": cannot be replaced: " + ec.message());
    }
    FilterChoice choice;
    choice.done = true;
    choice.installed = installed;
    choice.report = contents.report;
    choice.message = "The headset plays the filters of " +
                     (contents.source.empty() ? Utf8(chosen.filename()) : contents.source) + " (installed as " +
                     Utf8(installed) + ").";
    return choice;
}

FilterChoice UseBuiltinFilters(IFilterSetting& setting)
{
    std::string error;
    if (!setting.Clear(error))
        return Refused(error);
    FilterChoice choice;
    choice.done = true;
    choice.message = "The headset plays its built-in filters.";
    return choice;
}
