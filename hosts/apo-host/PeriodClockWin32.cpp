/*
 * Paces a stream against the performance counter and watches an optional named stop event. Open
 * comes first, then Start for each source, then WaitForPeriod before each period; without real
 * time the wait is zero and only the event is checked.
 */
#include "hosts/apo-host/PeriodClockWin32.h"

#include "hosts/apo-host/SystemProgramWin32.h"

CPeriodClock::~CPeriodClock()
{
    if (stop_)
        CloseHandle(stop_);
}

bool CPeriodClock::Open(bool realTime, const std::string& stopEvent, std::string& error)
{
    realTime_ = realTime;
    QueryPerformanceFrequency(&ticksPerSecond_);
    if (stopEvent.empty())
        return true;
    // Created here when the stopping side has not made it yet, so that
    // either may start first.
    stop_ = CreateEventW(nullptr, TRUE, FALSE, WideFromUtf8(stopEvent).c_str());
    if (!stop_) {
        error = "cannot open the stop event " + stopEvent + " (error " +
                std::to_string(GetLastError()) + ")";
        return false;
    }
    return true;
}

void CPeriodClock::Start(uint32_t rate)
{
    rate_ = rate;
    QueryPerformanceCounter(&start_);
}

bool CPeriodClock::WaitForPeriod(uint64_t framesPlayed)
{
    DWORD wait = 0;
    if (realTime_) {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        // Due times are counted from Start, not from the previous period, so delays do not add up.
        // At 48000 Hz, 4800 frames are due at 0.1 s; if 0.04 s have passed, the wait is about 60
        // ms.
        const double due = static_cast<double>(framesPlayed) / rate_;
        const double elapsed =
            static_cast<double>(now.QuadPart - start_.QuadPart) / ticksPerSecond_.QuadPart;
        if (due > elapsed)
            wait = static_cast<DWORD>((due - elapsed) * 1000.0);
    }
    if (stop_)
        return WaitForSingleObject(stop_, wait) == WAIT_TIMEOUT;
    if (wait)
        Sleep(wait);
    return true;
}
