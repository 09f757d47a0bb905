// The shared part of the logger: level test, line format, lazy configuration
// and the choice of output. The platform parts are in the back ends.
//
// The state is shared by every thread of the process, and the real-time thread
// logs too, so it is kept without a lock: level, output, "configured" and the
// index of the current file path live in one atomic word, and the paths in a
// few preallocated slots. A writer fills a slot that no reader holds and then
// publishes it with one compare-and-swap; a reader counts itself into the
// current slot and checks that it is still current before using it.
#include "common/log/Logger.h"

#include "common/log/LogBackend.h"
#include "common/log/LogFile.h"
#include "common/log/LogFormat.h"

#include <atomic>
#include <cstdarg>
#include <cstdint>

namespace {

constexpr unsigned kSlotCount = 8;

struct PathSlot {
    std::atomic<int> readers{0};
    std::atomic<bool> claimed{false};  // a writer owns it
    LogPathChar path[kLogPathCapacity] = {};
};
PathSlot g_slots[kSlotCount];

// The state word: bits 0-2 the threshold plus one (0: no line passes), bit 3
// file output, bit 4 configured, bits 5-7 the current path slot, bits 8-31 a
// generation that makes every change a new value.
constexpr std::uint32_t kLevelMask = 0x7;
constexpr std::uint32_t kToFileBit = 1u << 3;
constexpr std::uint32_t kConfiguredBit = 1u << 4;
constexpr unsigned kSlotShift = 5;
constexpr std::uint32_t kSlotMask = 0x7u << kSlotShift;
constexpr std::uint32_t kGenerationStep = 1u << 8;

constexpr std::uint32_t LevelField(int level)
{
    if (level < LOG_FATAL) {
        return 0;
    }
    return static_cast<std::uint32_t>(level > LOG_TRACE ? LOG_TRACE : level) + 1;
}

// A fresh process writes level-0 lines to the debugger output, unconfigured.
std::atomic<std::uint32_t> g_state{LevelField(LOG_FATAL)};

int Threshold(std::uint32_t state) { return static_cast<int>(state & kLevelMask) - 1; }
bool ToFile(std::uint32_t state) { return (state & kToFileBit) != 0; }
unsigned SlotOf(std::uint32_t state) { return (state & kSlotMask) >> kSlotShift; }

std::uint32_t NextState(std::uint32_t old, std::uint32_t levelField, bool toFile, bool configured, unsigned slot)
{
    return ((old & ~(kGenerationStep - 1)) + kGenerationStep) | levelField | (toFile ? kToFileBit : 0) |
           (configured ? kConfiguredBit : 0) | (slot << kSlotShift);
}

// Returns a slot that is neither current nor read, owned by the caller until
// ReleaseClaim, or -1 if every slot is in use.
int ClaimFreeSlot()
{
    for (unsigned i = 0; i < kSlotCount; ++i) {
        if (g_slots[i].claimed.exchange(true)) {
            continue;
        }
        if (SlotOf(g_state.load()) != i && g_slots[i].readers.load() == 0) {
            return static_cast<int>(i);
        }
        g_slots[i].claimed.store(false);
    }
    return -1;
}

void ReleaseClaim(int slot) { g_slots[slot].claimed.store(false); }

// Holds the current slot against reuse; `state` is the state it belongs to.
class CurrentPath {
public:
    CurrentPath()
    {
        for (;;) {
            slot_ = SlotOf(g_state.load());
            g_slots[slot_].readers.fetch_add(1);
            state_ = g_state.load();
            if (SlotOf(state_) == slot_) {
                return;
            }
            g_slots[slot_].readers.fetch_sub(1);
        }
    }
    ~CurrentPath() { g_slots[slot_].readers.fetch_sub(1); }
    CurrentPath(const CurrentPath&) = delete;
    CurrentPath& operator=(const CurrentPath&) = delete;

    std::uint32_t State() const { return state_; }
    const LogPathChar* Path() const { return g_slots[slot_].path; }

private:
    unsigned slot_;
    std::uint32_t state_;
};

// Reads the stored configuration and publishes it, unless the state changed
// meanwhile; then the next line configures again.
void Configure(std::uint32_t observed)
{
    const int slot = ClaimFreeSlot();
    if (slot < 0) {
        return;
    }
    LogSettings settings{Threshold(observed), ToFile(observed)};
    g_slots[slot].path[0] = 0;
    const bool newPath = LogReadConfiguration(settings, g_slots[slot].path);
    const unsigned pathSlot = newPath ? static_cast<unsigned>(slot) : SlotOf(observed);
    g_state.compare_exchange_strong(
        observed, NextState(observed, LevelField(settings.level), settings.toFile, true, pathSlot));
    ReleaseClaim(slot);
}

// Applies a setter's change and clears "configured", so that the next line
// that passes reads the stored configuration again.
template <typename Change>
void ChangeSettings(Change change)
{
    std::uint32_t old = g_state.load();
    for (;;) {
        std::uint32_t levelField = old & kLevelMask;
        bool toFile = ToFile(old);
        change(levelField, toFile);
        if (g_state.compare_exchange_weak(old, NextState(old, levelField, toFile, false, SlotOf(old)))) {
            return;
        }
    }
}

}  // namespace

void LogWrite(int level, const char* source, int line, const void* object, const wchar_t* format, ...) noexcept
{
    if (level < LOG_FATAL || level > LOG_TRACE) {
        return;
    }
    // The level test comes first: a filtered line costs one atomic load.
    const std::uint32_t state = g_state.load(std::memory_order_relaxed);
    if (level > Threshold(state)) {
        return;
    }

    LogTimestamp time;
    LogReadLocalTime(time);
    wchar_t text[kLogLineCapacity];
    const std::size_t prefix =
        LogFormat(text, kLogLineCapacity, L"%04d-%02d-%02d %02d:%02d:%02d.%03d %08p (%S:%d): ", time.year,
                  time.month, time.day, time.hour, time.minute, time.second, time.millisecond, object, source,
                  line);
    std::va_list args;
    va_start(args, format);
    LogFormatV(text + prefix, kLogLineCapacity - prefix, format, args);
    va_end(args);

    if ((state & kConfiguredBit) == 0) {
        Configure(state);
    }
    const CurrentPath current;
    if (ToFile(current.State())) {
        LogAppendToFile(current.Path(), text);
    } else {
        LogWriteToDebugger(text);
    }
}

void LogSetLevel(int level) noexcept
{
    ChangeSettings([level](std::uint32_t& levelField, bool&) { levelField = LevelField(level); });
}

void LogSetOutput(int output) noexcept
{
    ChangeSettings([output](std::uint32_t&, bool& toFile) { toFile = output == LOG_TO_FILE; });
}

bool LogPublishFilePath(const LogPathChar* path) noexcept
{
    std::size_t length = 0;
    while (path[length] != 0) {
        if (++length >= kLogPathCapacity) {
            return false;
        }
    }
    const int slot = ClaimFreeSlot();
    if (slot < 0) {
        return false;
    }
    for (std::size_t i = 0; i <= length; ++i) {
        g_slots[slot].path[i] = path[i];
    }
    std::uint32_t old = g_state.load();
    while (!g_state.compare_exchange_weak(old, NextState(old, old & kLevelMask, ToFile(old),
                                                         (old & kConfiguredBit) != 0, static_cast<unsigned>(slot)))) {
    }
    ReleaseClaim(slot);
    return true;
}
