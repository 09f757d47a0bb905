// The bundle's binary: LV2's C entry points over CHeadphonePlugin. Only
// lv2_descriptor leaves the library.
#include "common/log/Logger.h"
#include "hosts/lv2/FilterParameter.h"
#include "hosts/lv2/HeadphonePlugin.h"
#include "hosts/lv2/PluginPorts.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>
#include <lv2/state/state.h>
#include <lv2/worker/worker.h>

#include <array>
#include <cstdarg>
#include <cstring>
#include <new>

namespace {

using orvane::lv2::CFilterParameter;
using orvane::lv2::CHeadphonePlugin;
using orvane::lv2::CreateFailure;
using orvane::lv2::PluginInfo;

// What the host offered at instantiation. A null member means the feature was not given, and the
// code using it does without.
struct HostFeatures {
    const LV2_URID_Map* map = nullptr;
    const LV2_Options_Option* options = nullptr;
    const LV2_Log_Log* log = nullptr;
    const LV2_Worker_Schedule* schedule = nullptr;
};

// What a handle points to: the plugin and its file parameter.
struct Instance {
    // The plugin is declared first and so destroyed last, after the file parameter that supplies
    // its filters.
    std::unique_ptr<CHeadphonePlugin> plugin;
    CFilterParameter filters;
};

// Unknown features are passed over, and the scan ends at the null pointer that closes the array.
HostFeatures FindFeatures(const LV2_Feature* const* features)
{
    HostFeatures found;
    for (; features != nullptr && *features != nullptr; ++features) {
        const LV2_Feature& feature = **features;
        if (std::strcmp(feature.URI, LV2_URID__map) == 0)
            found.map = static_cast<const LV2_URID_Map*>(feature.data);
        else if (std::strcmp(feature.URI, LV2_OPTIONS__options) == 0)
            found.options = static_cast<const LV2_Options_Option*>(feature.data);
        else if (std::strcmp(feature.URI, LV2_LOG__log) == 0)
            found.log = static_cast<const LV2_Log_Log*>(feature.data);
        else if (std::strcmp(feature.URI, LV2_WORKER__schedule) == 0)
            found.schedule = static_cast<const LV2_Worker_Schedule*>(feature.data);
    }
    return found;
}

// The host's maxBlockLength option, 0 when it names none.
uint32_t MaxBlockLength(const HostFeatures& host)
{
    // Option keys and types are URIDs, so without the map there is nothing to compare them with.
    if (host.map == nullptr || host.options == nullptr)
        return 0;
    const LV2_URID key = host.map->map(host.map->handle, LV2_BUF_SIZE__maxBlockLength);
    const LV2_URID intType = host.map->map(host.map->handle, LV2_ATOM__Int);
    // The list ends at an entry whose key and value are both zero. An option counts only if key,
    // type and size all match, which makes the int32_t read below valid.
    for (const LV2_Options_Option* o = host.options; o->key != 0 || o->value != nullptr; ++o) {
        if (o->key == key && o->type == intType && o->size == sizeof(int32_t) && o->value != nullptr) {
            const int32_t frames = *static_cast<const int32_t*>(o->value);
            // A zero or negative length is treated as unknown, so Create falls back to its default
            // capacity of 8192 frames; 1024 would give a capacity of 1024.
            return frames > 0 ? static_cast<uint32_t>(frames) : 0;
        }
    }
    return 0;
}

// Takes printf arguments and hands them to the host's vprintf. The message type is a URID too, so
// logging needs the map as well as the log.
void HostLog(const HostFeatures& host, const char* typeUri, const char* format, ...)
{
    if (host.log == nullptr || host.map == nullptr)
        return;
    const LV2_URID type = host.map->map(host.map->handle, typeUri);
    va_list args;
    va_start(args, format);
    host.log->vprintf(host.log->handle, type, format, args);
    va_end(args);
}

// Builds the plugin first, tells the host about a failure or a limit of this rate, and only then
// wraps the plugin in an Instance. A null return tells the host that instantiation failed.
LV2_Handle Instantiate(const LV2_Descriptor* descriptor, double rate, const char*,
                       const LV2_Feature* const* features)
{
    // The pipeline's own logger writes to standard error by default; inside
    // a host's process it stays silent, and what the host should know is
    // told through its log here, never on the audio thread.
    LogSetLevel(-1);
    const PluginInfo* plugin = orvane::lv2::FindPlugin(descriptor->URI);
    if (plugin == nullptr)
        return nullptr;
    const HostFeatures host = FindFeatures(features);
    CreateFailure failure;
    std::unique_ptr<CHeadphonePlugin> instance =
        CHeadphonePlugin::Create(*plugin, rate, MaxBlockLength(host), failure);
    // Both failures come with a null instance. The last branch is reached only with a working
    // plugin, so its notes describe limits and not refusals.
    if (failure == CreateFailure::kRate) {
        HostLog(host, LV2_LOG__Error, "%s: %.0f Hz is outside the rates it runs at (%.0f to %.0f Hz)\n",
                plugin->name, rate, CHeadphonePlugin::kMinRate, CHeadphonePlugin::kMaxRate);
    } else if (failure == CreateFailure::kMemory) {
        HostLog(host, LV2_LOG__Error, "%s: not enough memory\n", plugin->name);
    } else {
        const orvane::lv2::RateSupport support = orvane::lv2::DescribeRate(rate);
        if (!support.virtualizerListed)
            HostLog(host, LV2_LOG__Note, "%s: %.0f Hz has no headphone filters of its own; it plays with the 48000 Hz ones\n",
                    plugin->name, rate);
        // Plugins with only the common controls have no upmix settings, so the note would mean
        // nothing for them.
        if (!support.upmixListed && plugin->controlCount > orvane::lv2::kCommonControls)
            HostLog(host, LV2_LOG__Note, "%s: the upmix decoder does not run at %.0f Hz; the input is virtualized as it is\n",
                    plugin->name, rate);
    }
    if (!instance)
        return nullptr;
    // The file parameter holds a mutex and cannot be moved, so it is constructed in place within
    // the aggregate. If the allocation fails the initializers do not run, and the local unique_ptr
    // still owns the plugin and frees it.
    auto* created = new (std::nothrow) Instance{std::move(instance), CFilterParameter(host.map, host.schedule, host.log)};
    // Done before the handle is returned, so the desktop's filters are handed over before the
    // host's first run and before it can restore a state.
    if (created != nullptr && plugin->filterParameter)
        created->filters.LoadDefault(*created->plugin);
    return created;
}

// The handle is the Instance pointer that Instantiate returned, and it stays valid until Cleanup.
Instance* Of(LV2_Handle handle) { return static_cast<Instance*>(handle); }

void ConnectPort(LV2_Handle handle, uint32_t port, void* data)
{
    const PluginInfo& plugin = Of(handle)->plugin->Plugin();
    // The message port has to be caught here: the plugin's own ConnectPort handles only the ports
    // below it and would drop the pointer.
    if (plugin.filterParameter && port == plugin.FilterPort())
        Of(handle)->filters.Connect(data);
    else
        Of(handle)->plugin->ConnectPort(port, data);
}
void Activate(LV2_Handle handle) { Of(handle)->plugin->Activate(); }
void Run(LV2_Handle handle, uint32_t frames)
{
    // For a plugin without the message port the sequence pointer stays null and this returns at
    // once.
    Of(handle)->filters.ReadMessages();
    Of(handle)->plugin->Run(frames);
}
// Deletes the plugin and its file parameter together; the handle must not be used afterwards.
void Cleanup(LV2_Handle handle) { delete Of(handle); }

LV2_Worker_Status Work(LV2_Handle handle, LV2_Worker_Respond_Function, LV2_Worker_Respond_Handle, uint32_t size,
                       const void* data)
{
    return Of(handle)->filters.Work(*Of(handle)->plugin, size, data);
}
// Work never calls the respond function, so no response is expected here; the interface still
// needs the entry.
LV2_Worker_Status WorkResponse(LV2_Handle, uint32_t, const void*) { return LV2_WORKER_SUCCESS; }

LV2_State_Status Save(LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state, uint32_t,
                      const LV2_Feature* const* features)
{
    return Of(handle)->filters.Save(store, state, features);
}
LV2_State_Status Restore(LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state, uint32_t,
                         const LV2_Feature* const* features)
{
    return Of(handle)->filters.Restore(*Of(handle)->plugin, retrieve, state, features);
}

const void* ExtensionData(const char* uri)
{
    // Static, because the host keeps the returned pointer and calls through it later. The null
    // entry is the optional end_run callback.
    static const LV2_Worker_Interface kWorker = {Work, WorkResponse, nullptr};
    static const LV2_State_Interface kState = {Save, Restore};
    if (std::strcmp(uri, LV2_WORKER__interface) == 0)
        return &kWorker;
    return std::strcmp(uri, LV2_STATE__interface) == 0 ? &kState : nullptr;
}

}  // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
    // Built once, on the first call, and kept for the library's lifetime, so the pointers handed
    // out stay valid. The null among the entry points is the optional deactivate.
    static const auto kDescriptors = [] {
        std::array<LV2_Descriptor, orvane::lv2::kPluginCount> all{};
        for (size_t i = 0; i < all.size(); ++i)
            all[i] = {orvane::lv2::Plugins()[i].uri, Instantiate, ConnectPort, Activate, Run, nullptr, Cleanup,
                      ExtensionData};
        return all;
    }();
    // Hosts count up from 0 until they get null, so an index past the end is the normal finish.
    return index < kDescriptors.size() ? &kDescriptors[index] : nullptr;
}
