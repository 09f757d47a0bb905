// The plugin's file parameter: patch:Set messages on the control port name
// the listener's head-related filters (a filter file, or a SOFA file fitted
// there), which the host's worker loads off the audio thread and hands to the
// plugin. Without the host's URID map and worker schedule the parameter takes
// no message, and the desktop's filter file plays where there is one, else
// the built-in filters.
#pragma once

#include "hosts/lv2/HeadphonePlugin.h"

#include <lv2/atom/atom.h>
#include <lv2/log/log.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <cstdint>
#include <mutex>
#include <string>

namespace orvane::lv2 {

class CFilterParameter {
public:
    // Control thread, at instantiation.
    CFilterParameter(const LV2_URID_Map* map, const LV2_Worker_Schedule* schedule,
                     const LV2_Log_Log* log) noexcept;

    // Control thread, at instantiation: the listener's filter file of the
    // desktop ($XDG_CONFIG_HOME/orvane/head-filters.orvf), where it exists.
    void LoadDefault(CHeadphonePlugin& plugin) noexcept;

    void Connect(const void* data) noexcept { control_ = static_cast<const LV2_Atom_Sequence*>(data); }

    // Audio thread: schedules a load for each patch:Set of the parameter in
    // this run's messages; allocates nothing and logs nothing.
    void ReadMessages() noexcept;

    // The host's worker thread: loads the file a message named (an empty path:
    // the built-in set) and hands it to `plugin`, telling the host's log what
    // plays now or why the file cannot.
    LV2_Worker_Status Work(CHeadphonePlugin& plugin, uint32_t size, const void* data) noexcept;

    // The host's state, from its own thread (never the audio thread): the
    // path of the filters playing is kept, and a restored one loaded there.
    // A host that gives state:mapPath in `features` keeps the path in its
    // own form (relative to its session, say), so that a session can be
    // moved or bundled with its files; without it the path is kept as it is.
    LV2_State_Status Save(LV2_State_Store_Function store, LV2_State_Handle handle,
                          const LV2_Feature* const* features) noexcept;
    LV2_State_Status Restore(CHeadphonePlugin& plugin, LV2_State_Retrieve_Function retrieve,
                             LV2_State_Handle handle, const LV2_Feature* const* features) noexcept;

private:
    // Loads `path` (empty: the built-in set) into `plugin`. The worker and
    // a restore take turns, so the virtualizer has one supplier at a time.
    void Load(CHeadphonePlugin& plugin, const std::string& path) noexcept;
    void Log(LV2_URID type, const char* format, const char* name, const char* text) const noexcept;

    const LV2_URID_Map* map_;
    const LV2_Worker_Schedule* schedule_;
    const LV2_Log_Log* log_;
    const LV2_Atom_Sequence* control_ = nullptr;
    LV2_URID object_ = 0, set_ = 0, property_ = 0, value_ = 0, path_ = 0, urid_ = 0, parameter_ = 0;
    LV2_URID note_ = 0, error_ = 0;
    std::mutex loading_;
    std::string playing_;  // the path of the filters playing; empty: built-in
};

}  // namespace orvane::lv2
