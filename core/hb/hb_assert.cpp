/*
 * Formats a failed check into a fixed stack buffer, cutting overlong text, and passes it on.
 */
#include "core/hb/hb_assert.h"

#include "core/hb/hb_report.h"

#include <cstdio>

void hb_report_assertion(const char* expression, int line) noexcept
{
    char text[256];
    std::snprintf(text, sizeof text, "Assertion failed: %s, file hb\\hb, line %d\n", expression,
                  line);
    hb_emit_report(text);
}
