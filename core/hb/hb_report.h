// Where the engine's assertion reports go on this platform.
#pragma once

void hb_emit_report(const char* text) noexcept;
