#include "hosts/shared/StrictNumber.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

int DigitValue(char c, unsigned base)
{
    int value = -1;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    return value >= 0 && static_cast<unsigned>(value) < base ? value : -1;
}

std::optional<uint64_t> ParseDigits(std::string_view digits, unsigned base, uint64_t max)
{
    if (digits.empty())
        return std::nullopt;
    uint64_t value = 0;
    for (char c : digits) {
        const int digit = DigitValue(c, base);
        if (digit < 0 || value > (max - static_cast<uint64_t>(digit)) / base)
            return std::nullopt;
        value = value * base + static_cast<uint64_t>(digit);
    }
    return value;
}

}  // namespace

std::optional<uint64_t> ParseDecimalOrHex(std::string_view text, uint64_t max)
{
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return ParseDigits(text.substr(2), 16, max);
    return ParseDigits(text, 10, max);
}

std::optional<int64_t> ParseSignedDecimal(std::string_view text, int64_t min, int64_t max)
{
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+'))
        text.remove_prefix(1);
    // Magnitudes up to 2^63 cover every int64_t, including the most negative.
    const auto magnitude = ParseDigits(text, 10, uint64_t{1} << 63);
    if (!magnitude)
        return std::nullopt;
    if (!negative && *magnitude > static_cast<uint64_t>(INT64_MAX))
        return std::nullopt;
    const int64_t value = negative ? static_cast<int64_t>(0 - *magnitude) : static_cast<int64_t>(*magnitude);
    if (value < min || value > max)
        return std::nullopt;
    return value;
}

std::optional<double> ParseDecimalNumber(std::string_view text, double min, double max)
{
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
        return std::nullopt;
    const std::string terminated(text);
    char* end = nullptr;
    const double value = std::strtod(terminated.c_str(), &end);
    if (*end != '\0' || !std::isfinite(value) || value < min || value > max)
        return std::nullopt;
    return value;
}

std::optional<double> ParseSeconds(std::string_view text)
{
    return ParseDecimalNumber(text, 0.0, std::numeric_limits<double>::max());
}

std::optional<std::vector<double>> ParseSecondsList(std::string_view list)
{
    std::vector<double> times;
    for (;;) {
        const size_t comma = list.find(',');
        const auto seconds = ParseSeconds(list.substr(0, comma));
        if (!seconds)
            return std::nullopt;
        times.push_back(*seconds);
        if (comma == std::string_view::npos)
            return times;
        list.remove_prefix(comma + 1);
    }
}
