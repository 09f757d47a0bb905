// Precondition checks of the engine's entry points. They guard against calling
// mistakes only, never against audio data.
//
// A failed check is reported as "Assertion failed: <expr>, file hb\hb, line N"
// on stderr (and, on Windows, to the debugger) in every build, and the entry
// point then returns without acting. It never aborts: the engine runs inside
// the audio service's process, which must outlive a caller's mistake.
#pragma once

void hb_report_assertion(const char* expression, int line) noexcept;

// True when `expr` holds; otherwise reports it and yields false.
#define HB_CHECK(expr) ((expr) ? true : (hb_report_assertion(#expr, __LINE__), false))
