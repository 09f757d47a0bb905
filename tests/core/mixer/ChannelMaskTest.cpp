/*
 * Checks which channel masks count as supported and which mask is suggested for a channel count
 * and a requested mask. The support check is compared with the table of supported masks, and the
 * suggestions with fixed examples. A final sweep ties the two together: any suggestion for one to
 * eight channels must itself be supported and have that many positions.
 */
#include "core/mixer/ChannelMask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>

TEST(ChannelMask, ExactlyTheSeventeenLayoutsAreSupported)
{
    int supported = 0;
    for (uint32_t mask = 0; mask < 0x800; ++mask) {
        const bool listed = std::find(std::begin(kSupportedChannelMasks),
                                      std::end(kSupportedChannelMasks),
                                      mask) != std::end(kSupportedChannelMasks);
        EXPECT_EQ(IsChannelMaskSupported(mask), listed) << std::hex << mask;
        supported += listed;
    }
    EXPECT_EQ(supported, 17);
    // Extra bits must not be ignored: these are 0x3 with the top bit added and 0x3F with 0x100
    // added.
    EXPECT_FALSE(IsChannelMaskSupported(0x80000003));
    EXPECT_FALSE(IsChannelMaskSupported(0x13F));
}

TEST(ChannelMask, SuggestionTable)
{
    struct Case {
        uint32_t channels, requested, expected;
    };
    // The request steers the choice: three channels give 0x7, but 0xB when bit 0x8 is asked for.
    // Counts of 0 or above 8 give 0, whatever the mask.
    const Case cases[] = {
        {1, 0x0, 0x4},    {1, 0x8, 0x4},     {2, 0x0, 0x3},     {2, 0x8, 0x3},
        {3, 0x0, 0x7},    {3, 0x8, 0xB},     {4, 0x0, 0x33},    {4, 0x8, 0xF},
        {5, 0x0, 0x37},   {5, 0x8, 0x3B},    {6, 0x8, 0x3F},    {6, 0x208, 0x60F},
        {6, 0x408, 0x60F}, {6, 0x207, 0x707}, {6, 0x0, 0x707},   {7, 0x8, 0x70F},
        {7, 0x608, 0x70F}, {7, 0x0, 0xF7},    {7, 0x600, 0x637}, {7, 0x200, 0x637},
        {8, 0x7, 0xFF},   {8, 0x8, 0xFF},    {8, 0x600, 0x63F}, {8, 0x608, 0x63F},
        {0, 0x3, 0},      {9, 0x3, 0},       {9, 0x63F, 0},     {0xFFFFFFFF, 0x8, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SuggestChannelMask(c.channels, c.requested), c.expected)
            << c.channels << " channels, mask 0x" << std::hex << c.requested;
}

TEST(ChannelMask, EverySuggestionIsSupportedWithItsChannelCount)
{
    for (uint32_t channels = 1; channels <= 8; ++channels)
        for (uint32_t requested = 0; requested < 0x800; ++requested) {
            const uint32_t suggested = SuggestChannelMask(channels, requested);
            ASSERT_TRUE(IsChannelMaskSupported(suggested));
            ASSERT_EQ(ChannelMaskPositions(suggested), channels);
        }
}
