/*
 * Checks that JoinPath puts exactly one separator between folder and file name, and that a result
 * which does not fit with its terminator is refused.
 */
#include "core/capture/PathJoin.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::wstring kSep(1, kPathSeparator);

TEST(PathJoinTest, AddsOneSeparatorWhereNeeded)
{
    struct Case {
        std::wstring folder;
        std::wstring expected;
    };
    // An empty folder gets no separator, which would turn the relative name into a path from the
    // root.
    const Case cases[] = {
        {L"logs", L"logs" + kSep + L"sound_in.wav"},
        {L"logs" + kSep, L"logs" + kSep + L"sound_in.wav"},
        {L"", L"sound_in.wav"},
    };
    for (const Case& c : cases) {
        wchar_t out[64];
        ASSERT_TRUE(JoinPath(c.folder, L"sound_in.wav", out, 64));
        EXPECT_EQ(std::wstring(out), c.expected);
    }
}

TEST(PathJoinTest, APathThatDoesNotFitIsRefusedNotTruncated)
{
    // "abc" + separator + "d.wav" is 9 characters, 10 with the terminator.
    wchar_t out[16];
    out[0] = L'x';
    EXPECT_TRUE(JoinPath(L"abc", L"d.wav", out, 10));
    EXPECT_EQ(std::wstring(out), L"abc" + kSep + L"d.wav");

    for (size_t capacity : {9u, 1u}) {
        out[0] = L'x';
        EXPECT_FALSE(JoinPath(L"abc", L"d.wav", out, capacity));
        EXPECT_EQ(out[0], L'\0');
    }
    // With capacity 0 not even a terminator may be written, so only the result is checked.
    EXPECT_FALSE(JoinPath(L"abc", L"d.wav", out, 0));
}

}  // namespace
