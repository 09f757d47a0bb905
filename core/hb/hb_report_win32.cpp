// Inside the audio service nobody reads stderr, so the report also goes to an
// attached debugger.
#include "core/hb/hb_report.h"

#include <windows.h>

#include <cstdio>

void hb_emit_report(const char* text) noexcept
{
    std::fputs(text, stderr);
    OutputDebugStringA(text);
}
