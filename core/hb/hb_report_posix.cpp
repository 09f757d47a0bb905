// On POSIX hosts the report goes to stderr only.
#include "core/hb/hb_report.h"

#include <cstdio>

void hb_emit_report(const char* text) noexcept
{
    std::fputs(text, stderr);
}
