// The logger's own printf: one implementation, so that every build writes the
// same characters for the same call. Portable, real-time safe.
#pragma once

#include <cstdarg>
#include <cstddef>

// Formats `format` into `out` (capacity in wide characters, terminator
// included) with the Windows wide-printf meaning of the conversions:
//   %s wide string, %S narrow string (each byte one character), %c wide
//   character, %C narrow character, %d %i %u %x %X integers, %p a pointer in
//   upper-case hexadecimal zero-padded to the pointer width, %% a percent sign;
//   flags - + space # 0, width and precision (also as *), length modifiers
//   h l ll z I I32 I64 (and hs/ls, hc/lc to force narrow/wide).
// A conversion this formatter does not know (such as %f) is copied literally
// and consumes no argument beyond its '*' counts. Output that does not fit is cut at the end of `out`; the result
// is always terminated (if capacity > 0). Returns the number of characters
// written, terminator excluded.
std::size_t LogFormatV(wchar_t* out, std::size_t capacity, const wchar_t* format, std::va_list args) noexcept;
std::size_t LogFormat(wchar_t* out, std::size_t capacity, const wchar_t* format, ...) noexcept;
