// The logger's own printf: the same characters for the same call in every build.
#include "common/log/LogFormat.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

namespace {

// Passes wide format strings and arguments to LogFormat and compares the resulting text exactly,
// from plain numbers to output that is cut. Most tests go through Format, which owns a
// 256-character buffer and checks on each call that the returned length equals the number of
// characters before the terminator. The truncation test calls LogFormat directly, because it has
// to choose the capacity itself and look at the buffer afterwards.
template <typename... Args>
std::wstring Format(const wchar_t* format, Args... args)
{
    wchar_t buffer[256];
    const std::size_t length = LogFormat(buffer, 256, format, args...);
    EXPECT_EQ(length, std::wstring(buffer).size());
    return buffer;
}

TEST(LogFormat, IntegersWithFlagsWidthAndPrecision)
{
    EXPECT_EQ(Format(L"%d|%i|%u", -42, 7, 4000000000u), L"-42|7|4000000000");
    EXPECT_EQ(Format(L"[%5d][%-5d][%05d][%+d][% d]", 42, 42, -42, 42, 42), L"[   42][42   ][-0042][+42][ 42]");
    // A precision sets the least number of digits and switches the 0 flag off, so %08.3d of 7
    // gives five spaces and 007. Precision 0 with the value 0 gives no characters.
    EXPECT_EQ(Format(L"[%.3d][%8.3d][%08.3d][%.0d]", 7, -7, 7, 0), L"[007][    -007][     007][]");
    EXPECT_EQ(Format(L"%x %X %#x %#X %#x", 0xBEEFu, 0xBEEFu, 255u, 255u, 0u), L"beef BEEF 0xff 0XFF 0");
    EXPECT_EQ(Format(L"[%*d][%-*d][%.*d]", 4, 1, 4, 2, 3, 3), L"[   1][2   ][003]");
    // A negative width argument means left alignment in its absolute value, so -4 puts three
    // spaces after the 1.
    EXPECT_EQ(Format(L"[%*d]", -4, 1), L"[1   ]");
    // INT_MIN has no positive counterpart in int, so negating it as an int would overflow.
    EXPECT_EQ(Format(L"%d", INT_MIN), L"-2147483648");
}

TEST(LogFormat, LengthModifiersReadTheArgumentOfTheirSize)
{
    // A wrong size would shift every later argument.
    EXPECT_EQ(Format(L"%lld %d", -9000000000LL, 5), L"-9000000000 5");
    EXPECT_EQ(Format(L"%I64u %d", 18446744073709551615ULL, 5), L"18446744073709551615 5");
    EXPECT_EQ(Format(L"%I64X %I32d", 0x123456789ABCDEF0ULL, -3), L"123456789ABCDEF0 -3");
    EXPECT_EQ(Format(L"%zu %d", static_cast<std::size_t>(SIZE_MAX), 5), std::to_wstring(SIZE_MAX) + L" 5");
    EXPECT_EQ(Format(L"%Iu %d", static_cast<std::size_t>(12), 5), L"12 5");
    EXPECT_EQ(Format(L"%ld %lu", -5L, 6UL), L"-5 6");
    // 70000 is 0x11170; the h modifier keeps the low 16 bits, 0x1170, which is 4464.
    EXPECT_EQ(Format(L"%hd %hu", 70000, 70000), L"4464 4464");
}

TEST(LogFormat, StringsAndCharactersFollowWindowsWidePrintf)
{
    EXPECT_EQ(Format(L"%s|%S|%ls|%hs|%ws", L"wide", "narrow", L"l", "h", L"w"), L"wide|narrow|l|h|w");
    EXPECT_EQ(Format(L"[%6s][%-6S][%.2s]", L"ab", "cd", L"xyz"), L"[    ab][cd    ][xy]");
    EXPECT_EQ(Format(L"%c%C%lc%hc", L'w', 'n', L'l', 'h'), L"wnlh");
    EXPECT_EQ(Format(L"%s %S", static_cast<const wchar_t*>(nullptr), static_cast<const char*>(nullptr)),
              L"(null) (null)");
    EXPECT_EQ(Format(L"%S", "\xE9"), L"\u00E9");  // a narrow byte is the character of that value
    EXPECT_EQ(Format(L"%s", L"\u00FC\u20AC"), L"\u00FC\u20AC");
}

TEST(LogFormat, PercentSignsInArgumentsAreWrittenLiterally)
{
    // If the inserted text were scanned again as a format, its %d and %s would ask for arguments
    // that nobody passed.
    EXPECT_EQ(Format(L"%s: %d%%", L"C:\\logs\\%d%s", 5), L"C:\\logs\\%d%s: 5%");
    EXPECT_EQ(Format(L"%S", "%S%p"), L"%S%p");
}

TEST(LogFormat, PointerIsUpperCaseHexOfThePointerWidth)
{
    const void* p = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(0x13A2F40));
    const std::wstring expected = sizeof(void*) == 8 ? L"00000000013A2F40" : L"013A2F40";
    EXPECT_EQ(Format(L"%p", p), expected);
    // Width and the 0 flag change nothing, since the digits already fill the whole pointer width.
    EXPECT_EQ(Format(L"%08p", p), expected);
    EXPECT_EQ(Format(L"%p", static_cast<const void*>(nullptr)), std::wstring(2 * sizeof(void*), L'0'));
}

TEST(LogFormat, UnknownConversionsStayAsWrittenAndConsumeNoArgument)
{
    // The %d after the skipped %f still receives 7, and the 8 is left over.
    EXPECT_EQ(Format(L"%f %d %q%", 7, 8), L"%f 7 %q%");
    EXPECT_EQ(Format(L"%-8.3f|%d", 9), L"%-8.3f|9");
}

TEST(LogFormat, OutputIsCutAtTheBufferAndAlwaysTerminated)
{
    wchar_t buffer[8];
    EXPECT_EQ(LogFormat(buffer, 8, L"%s", L"0123456789"), 7u);
    EXPECT_EQ(std::wstring(buffer), L"0123456");
    // %10d puts nine spaces before the 5; only four of them fit after abc, so the digit is lost.
    EXPECT_EQ(LogFormat(buffer, 8, L"abc%10d", 5), 7u);
    EXPECT_EQ(std::wstring(buffer), L"abc    ");
    EXPECT_EQ(LogFormat(buffer, 1, L"abc"), 0u);
    EXPECT_EQ(buffer[0], L'\0');
    buffer[0] = L'x';
    EXPECT_EQ(LogFormat(buffer, 0, L"abc"), 0u);
    EXPECT_EQ(buffer[0], L'x');  // nothing written, not even a terminator
    EXPECT_EQ(LogFormat(buffer, 8, nullptr), 0u);
    EXPECT_EQ(LogFormat(buffer, 8, L"%9999999999d", 1), 7u);  // huge widths stop at the buffer
}

}  // namespace
