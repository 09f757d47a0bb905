/*
 * Turns a path, from a patch message, a saved state or the desktop's default place, into filters
 * handed to the virtualizer. On the audio thread ReadMessages only picks out matching messages and
 * schedules their bodies; the host's worker then calls Work, which ends in Load, as Restore and
 * LoadDefault do. Load and Save share `playing_` under one mutex, so a state names the set last
 * accepted rather than one that failed to load. Exceptions are caught here because the callers are
 * C entry points.
 */
#include "hosts/lv2/FilterParameter.h"

#include "hosts/shared/ListenerFilters.h"

#include <lv2/atom/util.h>
#include <lv2/patch/patch.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace orvane::lv2 {

namespace {

// Where `orvane-hrtf fit` is told to write the listener's filters for the
// desktop: hosts that never set the file parameter (PipeWire's filter-chain)
// play them from there.
std::string DefaultFilterFile()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // Only an absolute path counts. A relative or empty XDG_CONFIG_HOME is passed over for HOME,
    // and with neither usable the empty result means there is no default file.
    if (config != nullptr && *config == '/')
        return std::string(config) + "/orvane/head-filters.orvf";
    if (home != nullptr && *home == '/')
        return std::string(home) + "/.config/orvane/head-filters.orvf";
    return {};
}

// The host's state:mapPath and state:freePath, where it gives them.
struct StatePaths {
    const LV2_State_Map_Path* map = nullptr;
    const LV2_State_Free_Path* free = nullptr;
};

// The feature array ends in a null pointer, and the array itself may be null. A feature the host
// does not give leaves its member null, which callers test.
StatePaths FindStatePaths(const LV2_Feature* const* features)
{
    StatePaths paths;
    for (; features != nullptr && *features != nullptr; ++features) {
        if (std::strcmp((*features)->URI, LV2_STATE__mapPath) == 0)
            paths.map = static_cast<const LV2_State_Map_Path*>((*features)->data);
        else if (std::strcmp((*features)->URI, LV2_STATE__freePath) == 0)
            paths.free = static_cast<const LV2_State_Free_Path*>((*features)->data);
    }
    return paths;
}

// A path the host's map returned, given back as the host asks: with its
// freePath, else with free(), as hosts without it allocate with malloc.
class CHostPath {
public:
    CHostPath(const StatePaths& paths, char* path) noexcept : paths_(paths), path_(path) {}
    ~CHostPath()
    {
        // The map may have returned null, and then there is nothing to give back.
        if (path_ == nullptr)
            return;
        if (paths_.free != nullptr)
            paths_.free->free_path(paths_.free->handle, path_);
        else
            std::free(path_);
    }
    // One owner per path: a copy would release the same memory twice.
    CHostPath(const CHostPath&) = delete;
    CHostPath& operator=(const CHostPath&) = delete;

    const char* Get() const noexcept { return path_; }

private:
    StatePaths paths_;
    char* path_;
};

// A path atom's body (a message's or a state's) ends in its terminator; one
// without stops at its size.
std::string PathOfBody(const void* body, size_t size)
{
    std::string path(static_cast<const char*>(body), size);
    // Without a terminator, find returns npos and min keeps the full size. A 3-byte body of "/a"
    // and its terminator becomes the 2-character path "/a".
    path.resize(std::min(path.find('\0'), path.size()));
    return path;
}

constexpr const char* kNoMemory = "not enough memory to load the head-related filters";

}  // namespace

CFilterParameter::CFilterParameter(const LV2_URID_Map* map, const LV2_Worker_Schedule* schedule,
                                   const LV2_Log_Log* log) noexcept
    : map_(map), schedule_(schedule), log_(log)
{
    // Without a map the URIDs stay 0. The methods that compare or store them test `map_` first.
    if (map_ == nullptr)
        return;
    const auto urid = [this](const char* uri) { return map_->map(map_->handle, uri); };
    object_ = urid(LV2_ATOM__Object);
    set_ = urid(LV2_PATCH__Set);
    property_ = urid(LV2_PATCH__property);
    value_ = urid(LV2_PATCH__value);
    path_ = urid(LV2_ATOM__Path);
    urid_ = urid(LV2_ATOM__URID);
    parameter_ = urid(kFilterParameterUri);
    note_ = urid(LV2_LOG__Note);
    error_ = urid(LV2_LOG__Error);
}

void CFilterParameter::ReadMessages() noexcept
{
    // A null `control_` means that no message port is connected. Without a map or a schedule a
    // message could not be recognised or passed on.
    if (control_ == nullptr || map_ == nullptr || schedule_ == nullptr)
        return;
    LV2_ATOM_SEQUENCE_FOREACH(control_, event)
    {
        if (event->body.type != object_)
            continue;
        const auto* object = reinterpret_cast<const LV2_Atom_Object*>(&event->body);
        if (object->body.otype != set_)
            continue;
        const LV2_Atom* property = nullptr;
        const LV2_Atom* value = nullptr;
        // Both pointers start null and are set only for keys the object has, so a message lacking
        // either one is skipped below.
        lv2_atom_object_get(object, property_, &property, value_, &value, 0);
        if (property == nullptr || property->type != urid_ ||
            reinterpret_cast<const LV2_Atom_URID*>(property)->body != parameter_ || value == nullptr ||
            value->type != path_)
            continue;
        // Only the body is passed on, without the atom header; its size travels along, and
        // PathOfBody needs it to bound the read.
        schedule_->schedule_work(schedule_->handle, value->size, LV2_ATOM_BODY_CONST(value));
    }
}

LV2_Worker_Status CFilterParameter::Work(CHeadphonePlugin& plugin, uint32_t size, const void* data) noexcept
{
    // Building the string can throw, and an exception leaving a noexcept method would end the
    // host's process. A failed load is reported through the log alone; the status stays success.
    try {
        Load(plugin, PathOfBody(data, size));
    } catch (...) {
        Log(error_, "%s: %s\n", plugin.Plugin().name, kNoMemory);
    }
    return LV2_WORKER_SUCCESS;
}

LV2_State_Status CFilterParameter::Save(LV2_State_Store_Function store, LV2_State_Handle handle,
                                        const LV2_Feature* const* features) noexcept
{
    if (map_ == nullptr)
        return LV2_STATE_ERR_NO_FEATURE;
    // Held until the store has returned, so a load on the worker cannot change the path while its
    // characters are being read.
    const std::lock_guard<std::mutex> lock(loading_);
    // Storing nothing stands for the built-in set: Restore reads a missing value as an empty path.
    if (playing_.empty())
        return LV2_STATE_SUCCESS;
    const StatePaths paths = FindStatePaths(features);
    if (paths.map == nullptr)
        return store(handle, parameter_, playing_.c_str(), playing_.size() + 1, path_, LV2_STATE_IS_POD);
    // Lives until the store call below has returned, then releases the host's string. The size
    // stored counts the terminator.
    const CHostPath kept(paths, paths.map->abstract_path(paths.map->handle, playing_.c_str()));
    if (kept.Get() == nullptr)
        return LV2_STATE_ERR_UNKNOWN;
    return store(handle, parameter_, kept.Get(), std::strlen(kept.Get()) + 1, path_, LV2_STATE_IS_POD);
}

LV2_State_Status CFilterParameter::Restore(CHeadphonePlugin& plugin, LV2_State_Retrieve_Function retrieve,
                                           LV2_State_Handle handle, const LV2_Feature* const* features) noexcept
{
    if (map_ == nullptr)
        return LV2_STATE_ERR_NO_FEATURE;
    size_t size = 0;
    uint32_t type = 0, flags = 0;
    const void* value = retrieve(handle, parameter_, &size, &type, &flags);
    // The type is tested only when there is a value, since a missing one is a valid state.
    if (value != nullptr && type != path_)
        return LV2_STATE_ERR_BAD_TYPE;
    try {
        // No value: the built-in set, as a state saved without filters had.
        const std::string kept = value != nullptr ? PathOfBody(value, size) : std::string();
        const StatePaths paths = FindStatePaths(features);
        // An empty path must not go through the host's mapping, which could turn it into a
        // directory; it goes to Load as it is and selects the built-in set.
        if (kept.empty() || paths.map == nullptr) {
            Load(plugin, kept);
            return LV2_STATE_SUCCESS;
        }
        const CHostPath path(paths, paths.map->absolute_path(paths.map->handle, kept.c_str()));
        if (path.Get() == nullptr)
            return LV2_STATE_ERR_UNKNOWN;
        Load(plugin, path.Get());
    } catch (...) {
        Log(error_, "%s: %s\n", plugin.Plugin().name, kNoMemory);
    }
    return LV2_STATE_SUCCESS;
}

void CFilterParameter::LoadDefault(CHeadphonePlugin& plugin) noexcept
{
    try {
        const std::string path = DefaultFilterFile();
        std::error_code error;
        // A missing file is the ordinary case and passes without a log line. The error_code
        // overload makes an unreadable directory count as missing instead of throwing.
        if (!path.empty() && std::filesystem::exists(path, error))
            Load(plugin, path);
    } catch (...) {
        Log(error_, "%s: %s\n", plugin.Plugin().name, kNoMemory);
    }
}

// Nothing reaches the plugin until the whole set has been read, and `playing_` changes only after
// the virtualizer has taken it. On either early return the earlier filters and their path
// therefore still belong together.
void CFilterParameter::Load(CHeadphonePlugin& plugin, const std::string& path) noexcept
{
    const std::lock_guard<std::mutex> lock(loading_);
    try {
        FilterFileContents contents;
        std::string error;
        if (path.empty()) {
            hb_builtin_filter_set(&contents.filters);
        } else if (!LoadListenerFilters(path, {}, contents, error)) {
            Log(error_, "%s: %s; the filters playing play on\n", plugin.Plugin().name, error.c_str());
            return;
        }
        if (!plugin.UseFilters(contents.filters)) {
            Log(error_, "%s: %s: the virtualizer cannot take these filters\n", plugin.Plugin().name, path.c_str());
            return;
        }
        playing_ = path;
        Log(note_, "%s: head-related filters: %s\n", plugin.Plugin().name, path.empty() ? "built-in" : path.c_str());
    } catch (...) {
        Log(error_, "%s: %s\n", plugin.Plugin().name, kNoMemory);
    }
}

// Each format must take exactly two strings, the plugin's name and then the text, as both are
// always passed.
void CFilterParameter::Log(LV2_URID type, const char* format, const char* name, const char* text) const noexcept
{
    if (log_ != nullptr && map_ != nullptr)
        log_->printf(log_->handle, type, format, name, text);
}

}  // namespace orvane::lv2
