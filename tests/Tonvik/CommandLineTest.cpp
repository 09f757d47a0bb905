/*
 * Checks that only the first five characters of the argument string decide, with no leading blank
 * skipped.
 */
#include "Tonvik/CommandLine.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandLineTest, ShowIsAskedForByTheFirstFiveCharactersInAnyCase)
{
    struct Case {
        const wchar_t* arguments;
        bool show;
    };
    const Case cases[] = {
        {L"-show", true},      {L"-SHOW", true},  {L"-ShOw", true},    {L"-showing", true}, {L"-show extra", true},
        {L"", false},          {L"-sho", false},  {L" -show", false},  {L"/show", false},   {L"show", false},
        {L"-shov", false},     {L"--show", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AsksToShow(c.arguments), c.show) << testing::PrintToString(std::wstring(c.arguments));
    }
    // Kept out of the table because the loop's failure message builds a std::wstring, which must
    // not be given null.
    EXPECT_FALSE(AsksToShow(nullptr));
}

}  // namespace
