// When apo-host may start its next period: at once, or at the wall-clock time
// the engine's own clock would give it; and whether the stream was asked to
// stop in the meantime.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

class CPeriodClock {
public:
    CPeriodClock() = default;
    ~CPeriodClock();
    CPeriodClock(const CPeriodClock&) = delete;
    CPeriodClock& operator=(const CPeriodClock&) = delete;

    // Opens (or creates, unset) the stop event `stopEvent` if one is named.
    bool Open(bool realTime, const std::string& stopEvent, std::string& error);
    // Starts counting wall-clock time from now, for a stream of `rate` Hz.
    void Start(uint32_t rate);
    // Waits until the period that starts `framesPlayed` frames into the
    // stream is due; false once the stop event is set.
    bool WaitForPeriod(uint64_t framesPlayed);

private:
    bool realTime_ = false;
    HANDLE stop_ = nullptr;
    uint32_t rate_ = 1;
    LARGE_INTEGER start_{};
    LARGE_INTEGER ticksPerSecond_{};
};
