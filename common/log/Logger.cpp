// Interim logger: the level test and the setters, so that callers link while
// the full logger is written.
#include "common/log/Logger.h"

#include <atomic>

namespace {
std::atomic<int> g_level{LOG_FATAL};
std::atomic<int> g_output{LOG_TO_DEBUGGER};
}  // namespace

void LogWrite(int level, const char*, int, const void*, const wchar_t*, ...) noexcept
{
    if (level < LOG_FATAL || level > LOG_TRACE || level > g_level.load(std::memory_order_relaxed)) {
        return;
    }
}

void LogSetLevel(int level) noexcept { g_level.store(level, std::memory_order_relaxed); }
void LogSetOutput(int output) noexcept { g_output.store(output, std::memory_order_relaxed); }
