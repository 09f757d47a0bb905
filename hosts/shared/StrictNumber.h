// Numbers on the hosts' command lines, read strictly and alike in every host,
// since their outputs are compared: what a user types is what the tool takes,
// or an error. The C library's readers accept too much for that (leading
// blanks, a second "0x", octal for a leading zero).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// Decimal digits, or "0x"/"0X" and hexadecimal digits; nothing else, at most
// `max`. Leading zeros of a decimal number are just zeros ("010" is ten).
std::optional<uint64_t> ParseDecimalOrHex(std::string_view text, uint64_t max);

// An optional sign and decimal digits, within [min, max].
std::optional<int64_t> ParseSignedDecimal(std::string_view text, int64_t min, int64_t max);

// A decimal number ("-3", "+1.5", "2e-3") within [min, max]; no blanks
// around it.
std::optional<double> ParseDecimalNumber(std::string_view text, double min, double max);

// A time in seconds: a decimal number, not negative.
std::optional<double> ParseSeconds(std::string_view text);

// Times as ParseSeconds reads them, comma-separated: at least one, and no
// empty one, also none after a last comma.
std::optional<std::vector<double>> ParseSecondsList(std::string_view list);
