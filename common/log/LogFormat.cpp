/*
 * Formats a printf-style wide line into the caller's buffer, with the same meaning of each
 * conversion on every platform. LogFormatV walks the format: plain text goes straight to a Sink,
 * and each % sequence is parsed into flags, width, precision and length before its argument is
 * fetched and handed to one of the Put functions. They all write through the Sink, which cuts the
 * output at the capacity, so none of them checks the bounds of the output itself. Arguments must
 * be fetched in format order and with the exact promoted type, or the later ones are misread.
 */
#include "common/log/LogFormat.h"

#include <cstdint>

namespace {

// Appends characters until the buffer is full; the last place is kept for the
// terminator.
class Sink {
public:
    Sink(wchar_t* out, std::size_t capacity) : out_(out), capacity_(capacity) {}

    // Adding to the length instead of subtracting from the capacity keeps a capacity of 0 from
    // wrapping round; with 0 or 1 the sink is full from the start.
    bool Full() const { return length_ + 1 >= capacity_; }
    void Put(wchar_t c)
    {
        if (!Full()) {
            out_[length_++] = c;
        }
    }
    void Repeat(wchar_t c, int count)
    {
        // Stopping at a full buffer bounds the work: a width of 2147483647 costs no more than the
        // room left.
        for (int i = 0; i < count && !Full(); ++i) {
            Put(c);
        }
    }
    std::size_t Finish()
    {
        if (capacity_ > 0) {
            out_[length_] = L'\0';
        }
        return length_;
    }

private:
    wchar_t* out_;
    std::size_t capacity_;
    std::size_t length_ = 0;
};

struct Conversion {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alternate = false;
    bool zero = false;
    int width = 0;
    int precision = -1;  // -1: none given
};

enum class Length { Default, Short, Long, LongLong, Size, Narrow, Wide };

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Reads a decimal count or '*'; counts saturate instead of overflowing.
int ReadCount(const wchar_t*& p, std::va_list& args, bool& fromArgument)
{
    fromArgument = false;
    if (*p == L'*') {
        ++p;
        fromArgument = true;
        return va_arg(args, int);
    }
    int value = 0;
    while (IsDigit(*p)) {
        // From six digits on, further ones are skipped but still consumed, so 1234567 reads as
        // 123456 and the largest count is 999999.
        if (value < 100000) {
            value = value * 10 + (*p - L'0');
        }
        ++p;
    }
    return value;
}

template <typename Char>
void PutString(Sink& sink, const Conversion& conv, const Char* text)
{
    static constexpr char kNull[] = "(null)";
    // Width and precision apply to the replacement text too: a null with %.3s prints "(nu".
    if (text == nullptr) {
        PutString(sink, conv, kNull);
        return;
    }
    int length = 0;
    while (text[length] != 0 && (conv.precision < 0 || length < conv.precision)) {
        ++length;
    }
    const int pad = conv.width > length ? conv.width - length : 0;
    if (!conv.left) {
        sink.Repeat(L' ', pad);
    }
    for (int i = 0; i < length; ++i) {
        // A narrow byte becomes the character of the same value.
        if constexpr (sizeof(Char) == 1) {
            sink.Put(static_cast<wchar_t>(static_cast<unsigned char>(text[i])));
        } else {
            sink.Put(text[i]);
        }
    }
    if (conv.left) {
        sink.Repeat(L' ', pad);
    }
}

void PutCharacter(Sink& sink, const Conversion& conv, wchar_t c)
{
    const int pad = conv.width > 1 ? conv.width - 1 : 0;
    if (!conv.left) {
        sink.Repeat(L' ', pad);
    }
    sink.Put(c);
    if (conv.left) {
        sink.Repeat(L' ', pad);
    }
}

// `minimumDigits` is the precision, or for %p the pointer width.
void PutInteger(Sink& sink, const Conversion& conv, std::uint64_t magnitude, unsigned base,
                bool upper, const wchar_t* prefix, int minimumDigits)
{
    // Filled from the lowest digit up and printed backwards below. The longest case, a 64-bit
    // value in base 10, takes 20 places.
    wchar_t digits[24];
    int count = 0;
    const wchar_t* table = upper ? L"0123456789ABCDEF" : L"0123456789abcdef";
    while (magnitude != 0) {
        digits[count++] = table[magnitude % base];
        magnitude /= base;
    }
    // Zero leaves no digits in the loop above, so its "0" comes from a minimum of 1; an explicit
    // precision of 0 prints nothing for it.
    const int precision = conv.precision >= 0 ? conv.precision : minimumDigits;
    const int zeros = precision > count ? precision - count : 0;
    int prefixLength = 0;
    while (prefix[prefixLength] != 0) {
        ++prefixLength;
    }
    const int body = prefixLength + zeros + count;
    const int pad = conv.width > body ? conv.width - body : 0;
    // Zero padding fills the width only without precision and left alignment.
    const bool zeroFill = conv.zero && !conv.left && conv.precision < 0;
    // Spaces go before the prefix but zeros after it: -42 has a body of 3, so %5d gives "  -42"
    // and %05d gives "-0042".
    if (!conv.left && !zeroFill) {
        sink.Repeat(L' ', pad);
    }
    for (int i = 0; i < prefixLength; ++i) {
        sink.Put(prefix[i]);
    }
    if (zeroFill) {
        sink.Repeat(L'0', pad);
    }
    sink.Repeat(L'0', zeros);
    while (count > 0) {
        sink.Put(digits[--count]);
    }
    if (conv.left) {
        sink.Repeat(L' ', pad);
    }
}

std::int64_t SignedArgument(Length length, std::va_list& args)
{
    // Types shorter than int arrive promoted, so a short is fetched as int and then cut back: %hd
    // with 65535 prints -1. The size of long differs between Windows and 64-bit Linux, so it needs
    // its own case.
    switch (length) {
    case Length::Short: return static_cast<short>(va_arg(args, int));
    case Length::Long: return va_arg(args, long);
    case Length::LongLong: return va_arg(args, long long);
    case Length::Size: return va_arg(args, std::ptrdiff_t);
    default: return va_arg(args, int);
    }
}

std::uint64_t UnsignedArgument(Length length, std::va_list& args)
{
    switch (length) {
    case Length::Short: return static_cast<unsigned short>(va_arg(args, unsigned));
    case Length::Long: return va_arg(args, unsigned long);
    case Length::LongLong: return va_arg(args, unsigned long long);
    case Length::Size: return va_arg(args, std::size_t);
    default: return va_arg(args, unsigned);
    }
}

Length ReadLength(const wchar_t*& p)
{
    switch (*p) {
    case L'h': ++p; return Length::Short;
    case L'w': ++p; return Length::Wide;
    case L'z': ++p; return Length::Size;
    case L'l':
        ++p;
        if (*p == L'l') {
            ++p;
            return Length::LongLong;
        }
        return Length::Long;
    case L'I':
        // The tests run left to right and stop at the first mismatch, so looking ahead never
        // passes the format's terminator.
        if (p[1] == L'6' && p[2] == L'4') {
            p += 3;
            return Length::LongLong;
        }
        if (p[1] == L'3' && p[2] == L'2') {
            p += 3;
            return Length::Default;
        }
        ++p;
        return Length::Size;
    default: return Length::Default;
    }
}

}  // namespace

std::size_t LogFormatV(wchar_t* out, std::size_t capacity, const wchar_t* format, std::va_list args) noexcept
{
    Sink sink(out, capacity);
    std::va_list ap;
    // Works on a copy, so the caller's list stays where it was and remains the caller's to end.
    va_copy(ap, args);
    const wchar_t* p = format != nullptr ? format : L"";
    while (*p != 0 && !sink.Full()) {
        if (*p != L'%') {
            sink.Put(*p++);
            continue;
        }
        const wchar_t* start = p++;
        Conversion conv;
        // Flags may come in any order and repeat. A 0 counts as a flag only here, before the
        // width: %08d gives zero fill and width 8.
        for (;; ++p) {
            if (*p == L'-') conv.left = true;
            else if (*p == L'+') conv.plus = true;
            else if (*p == L' ') conv.space = true;
            else if (*p == L'#') conv.alternate = true;
            else if (*p == L'0') conv.zero = true;
            else break;
        }
        bool fromArgument = false;
        conv.width = ReadCount(p, ap, fromArgument);
        if (conv.width < 0) {  // a negative '*' width means left alignment
            conv.left = true;
            // The lowest int has no positive counterpart, so it becomes the highest one instead of
            // overflowing.
            conv.width = conv.width == -2147483647 - 1 ? 2147483647 : -conv.width;
        }
        if (*p == L'.') {
            ++p;
            conv.precision = ReadCount(p, ap, fromArgument);
            if (conv.precision < 0) {
                // A negative precision from '*' counts as none given, while a point without digits
                // already reads as 0, so %.s prints an empty string.
                conv.precision = fromArgument ? -1 : 0;
            }
        }
        const Length length = ReadLength(p);
        const wchar_t conversion = *p;
        // At the end of the format p must stay on the terminator, or the outer loop would read
        // past it. A lone % at the end is then printed as text by the default case.
        if (conversion != 0) {
            ++p;
        }
        switch (conversion) {
        case L'%': sink.Put(L'%'); break;
        case L's':
        case L'S': {
            // Microsoft's wide-format rule, kept on every platform: %s takes a wide string and %S
            // a narrow one, while h forces narrow and l or w forces wide.
            const bool narrow = length == Length::Short || (conversion == L'S' && length != Length::Long &&
                                                            length != Length::Wide);
            if (narrow) {
                PutString(sink, conv, va_arg(ap, const char*));
            } else {
                PutString(sink, conv, va_arg(ap, const wchar_t*));
            }
            break;
        }
        case L'c':
        case L'C': {
            const bool narrow = length == Length::Short || (conversion == L'C' && length != Length::Long &&
                                                            length != Length::Wide);
            const int value = va_arg(ap, int);
            PutCharacter(sink, conv, narrow ? static_cast<wchar_t>(static_cast<unsigned char>(value))
                                            : static_cast<wchar_t>(value));
            break;
        }
        case L'd':
        case L'i': {
            const std::int64_t value = SignedArgument(length, ap);
            const bool negative = value < 0;
            // Negating in unsigned arithmetic also holds for the lowest 64-bit value, whose
            // magnitude does not fit the signed type.
            const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value)
                                                     : static_cast<std::uint64_t>(value);
            const wchar_t* sign = negative ? L"-" : conv.plus ? L"+" : conv.space ? L" " : L"";
            PutInteger(sink, conv, magnitude, 10, false, sign, 1);
            break;
        }
        case L'u': PutInteger(sink, conv, UnsignedArgument(length, ap), 10, false, L"", 1); break;
        case L'x':
        case L'X': {
            const std::uint64_t value = UnsignedArgument(length, ap);
            const bool upper = conversion == L'X';
            const wchar_t* prefix = conv.alternate && value != 0 ? (upper ? L"0X" : L"0x") : L"";
            PutInteger(sink, conv, value, 16, upper, prefix, 1);
            break;
        }
        case L'p': {
            const auto value = reinterpret_cast<std::uintptr_t>(va_arg(ap, const void*));
            // Always the full pointer width in capitals without 0x: 16 digits in a 64-bit build,
            // so the 8 in %08p adds nothing there.
            PutInteger(sink, conv, value, 16, true, L"", static_cast<int>(2 * sizeof(void*)));
            break;
        }
        // No argument is fetched for the unknown letter itself. That includes %f, which comes out
        // as the text "%f"; a new conversion needs a case that takes its argument.
        default:
            // Unknown: keep the text as written, so that nothing is guessed.
            for (const wchar_t* q = start; q < p; ++q) {
                sink.Put(*q);
            }
            break;
        }
    }
    va_end(ap);
    return sink.Finish();
}

// Returns the characters stored, not the length the full text would need as snprintf does:
// "abcdef" with capacity 4 stores "abc" and returns 3.
std::size_t LogFormat(wchar_t* out, std::size_t capacity, const wchar_t* format, ...) noexcept
{
    std::va_list args;
    va_start(args, format);
    const std::size_t length = LogFormatV(out, capacity, format, args);
    va_end(args);
    return length;
}
