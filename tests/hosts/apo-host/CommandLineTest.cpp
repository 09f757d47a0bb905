/*
 * Checks JoinCommandLine against one table of argument lists in two ways: by the exact line
 * expected, and on Windows by having CommandLineToArgvW split the joined line again.
 */
#include "hosts/apo-host/CommandLine.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

namespace {

// Arguments that a naive join would split, merge or unquote.
const struct {
    std::vector<std::wstring> arguments;
    // Backslashes double only before a quote: the two in a\\"b become four plus a fifth that
    // escapes the quote, while those in C:\no\space stay single.
    std::wstring line;
} kCases[] = {
    {{L"reg", L"add", L"/f"}, L"reg add /f"},
    {{L"reg", L"HKLM\\SOFTWARE\\Orvane\\Halvik Surround Headset"}, L"reg \"HKLM\\SOFTWARE\\Orvane\\Halvik Surround Headset\""},
    {{L"p", L""}, L"p \"\""},
    {{L"p", L"C:\\logs dir\\"}, L"p \"C:\\logs dir\\\\\""},
    {{L"p", L"say \"hi\""}, L"p \"say \\\"hi\\\"\""},
    {{L"p", L"a\\\\\"b"}, L"p \"a\\\\\\\\\\\"b\""},
    {{L"p", L"x\" /f \"y"}, L"p \"x\\\" /f \\\"y\""},
    {{L"p", L"tab\there"}, L"p \"tab\there\""},
    {{L"p", L"C:\\no\\space"}, L"p C:\\no\\space"},
};

TEST(CommandLineTest, EachArgumentIsQuotedByTheRuntimesRules)
{
    for (const auto& c : kCases)
        EXPECT_EQ(JoinCommandLine(c.arguments), c.line);
}

#ifdef _WIN32
// The system's own splitter gives back exactly the arguments joined.
TEST(CommandLineTest, TheSystemSplitsTheLineIntoTheSameArguments)
{
    for (const auto& c : kCases) {
        int count = 0;
        wchar_t** split = CommandLineToArgvW(JoinCommandLine(c.arguments).c_str(), &count);
        ASSERT_NE(split, nullptr);
        // The strings live in the single block that CommandLineToArgvW allocated, so they are
        // copied out before LocalFree releases it.
        std::vector<std::wstring> back(split, split + count);
        LocalFree(split);
        EXPECT_EQ(back, c.arguments) << JoinCommandLine(c.arguments).size();
    }
}
#endif

}  // namespace
