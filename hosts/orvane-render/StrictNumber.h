// Numbers on orvane-render's command line, read strictly: what a user types is
// what the tool takes, or an error. The C library's readers accept too much
// for that (leading blanks, a second "0x", octal for a leading zero).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Decimal digits, or "0x"/"0X" and hexadecimal digits; nothing else, at most
// `max`. Leading zeros of a decimal number are just zeros ("010" is ten).
std::optional<uint64_t> ParseDecimalOrHex(std::string_view text, uint64_t max);

// An optional sign and decimal digits, within [min, max].
std::optional<int64_t> ParseSignedDecimal(std::string_view text, int64_t min, int64_t max);
