// The lists of the debug options dialog and what each choice stores.
#include "Tonvik/DebugOptionsChoices.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the functions that translate between the stored 32-bit words and the dialog's list
// entries, without opening a window. Rows give a word or an entry and the exact result expected.
// In the upmix word bit 0 marks it as written, bits 20-23 hold the center width, 24-27 the
// dimension and 28-31 the decoder mode. In the debug word bits 1-3 hold the level, and bit 4
// selects the log file.
TEST(DebugOptionsDialogChoices, EveryDimensionLabelStoresItsOwnValue)
{
    // Index = stored value = 7 + the label's step, so the decoder reads what
    // the label says, "+5" included.
    const struct {
        const wchar_t* label;
        std::uint32_t stored;
    } cases[] = {
        {L"-7 (full fade to surrounds)", 0}, {L"-3 (most surround)", 4}, {L" 0 (neutral)", 7},
        {L"+3 (most center)", 10},           {L"+4", 11},                {L"+5", 12},
        {L"+6", 13},                         {L"+7 (full fade to front)", 14},
    };
    for (const auto& c : cases) {
        ASSERT_LT(c.stored, std::size(kDimensionEntries));
        EXPECT_EQ(std::wstring(kDimensionEntries[c.stored]), c.label);
        // The shift binds tighter than the OR: "+5" gives 12 << 24 with bit 0 added, 0x0C000001.
        UpmixSettingsWord word{1u | c.stored << 24};
        EXPECT_EQ(UpmixChoicesToShow(word).dimension, static_cast<int>(c.stored)) << c.stored;
    }
    for (std::size_t i = 1; i < std::size(kDimensionEntries); ++i) {
        const int step = static_cast<int>(i) - 7;
        // stoi skips the blank in " 0 (neutral)" and stops at the text behind the number.
        EXPECT_EQ(std::stoi(kDimensionEntries[i]), step) << i;
    }
}

TEST(DebugOptionsDialogChoices, StoredFieldsWithoutAnEntryShowNoSelection)
{
    // The two fields lose their selection independently: 0x0D800001 holds 13, a valid dimension,
    // but 8 as center width, which has no entry.
    const struct {
        std::uint32_t word;
        int dimension;
        int centerWidth;
    } cases[] = {
        {0x0E700001, 14, 7},           {0x0F000001, kNoEntry, 0},     {0x0D800001, 13, kNoEntry},
        {0x0CF00001, 12, kNoEntry},    {0xFFFFFFFF, kNoEntry, kNoEntry},
    };
    for (const auto& c : cases) {
        UpmixSettingsWord word{c.word};
        const UpmixChoices shown = UpmixChoicesToShow(word);
        EXPECT_EQ(shown.dimension, c.dimension) << std::hex << c.word;
        EXPECT_EQ(shown.centerWidth, c.centerWidth) << std::hex << c.word;
    }
}

TEST(DebugOptionsDialogChoices, DecoderModesShowAndStore)
{
    // Only 2, 3 and 7 have an entry of their own; the other modes listed fall back to entry 1.
    const struct {
        std::uint32_t mode;
        int entry;
    } shown[] = {{2, 0}, {3, 1}, {7, 2}, {0, 1}, {1, 1}, {5, 1}, {8, 1}, {15, 1}};
    for (const auto& c : shown) {
        UpmixSettingsWord word{1u | c.mode << 28};
        EXPECT_EQ(UpmixChoicesToShow(word).decoderMode, c.entry) << c.mode;
        EXPECT_EQ(word.DecodingModeValue(), c.mode) << "a written word keeps its mode while shown";
    }
    const struct {
        int entry;
        std::uint32_t mode;
    } stored[] = {{0, 2}, {1, 3}, {2, 7}, {3, 7}, {-1, 7}};
    for (const auto& c : stored) {
        EXPECT_EQ(DecodingModeOfEntry(c.entry), c.mode) << c.entry;
    }
}

TEST(DebugOptionsDialogChoices, NeverWrittenWordShowsTheDialogsDefaultsAndTakesMovieMode)
{
    for (std::uint32_t stored : {0x00000000u, 0x7D25A2F4u}) {  // without bit 0 the rest does not count
        // Loading leaves bit 0 clear: 3 << 28 is 0x30000000, mode 3 with the other fields zero.
        // Dimension 0 is therefore the entry "-7", not the neutral one.
        UpmixSettingsWord word = LoadedUpmixWord(stored);
        const UpmixChoices shown = UpmixChoicesToShow(word);
        EXPECT_TRUE(shown.upmixEnabled);
        EXPECT_FALSE(shown.invertedMatrix || shown.panorama || shown.surroundShelf || shown.subwoofer);
        EXPECT_TRUE(shown.autobalance);
        EXPECT_EQ(shown.decoderMode, 1);
        EXPECT_EQ(shown.dimension, 0);
        EXPECT_EQ(shown.centerWidth, 0);
        EXPECT_EQ(word.value, 0x30000000u) << std::hex << stored;
    }
    EXPECT_EQ(LoadedUpmixWord(0x7D25A2F5).value, 0x7D25A2F5u);
}

TEST(DebugOptionsDialogChoices, LogControlsComposeTheDebugWord)
{
    // Entry 4 over 0x11 gives 0x10 | 4 << 1 | 1 = 0x19. Entries 5 to 7 store 5, and bit 5 of 0x21
    // comes back as bit 4.
    const struct {
        std::uint32_t current;
        int entry;  // of the level list
        std::uint32_t written;
    } levels[] = {
        {0x00, 0, 0x01}, {0x00, 4, 0x09}, {0x11, 4, 0x19}, {0x21, 3, 0x17},  // either output bit keeps the file
        {0x01, 5, 0x0B}, {0x01, 6, 0x0B}, {0x01, 7, 0x0B}, {0x11, -1, 0x1B},  // no selection: 7, read as "Trace"
        {0x19, 8, 0x11},                                                      // only the low three bits count
    };
    for (const auto& c : levels) {
        EXPECT_EQ(DebugWordForLevelEntry(DebugModeWord{c.current}, c.entry).value, c.written)
            << std::hex << c.current << " entry " << std::dec << c.entry;
    }
    // A change of output keeps the level but caps it at 5: 0x0F holds level 7 and becomes 0x10 | 5
    // << 1 | 1 = 0x1B.
    const struct {
        std::uint32_t current;
        bool logFile;
        std::uint32_t written;
    } outputs[] = {
        {0x00, false, 0x01}, {0x00, true, 0x11}, {0x09, true, 0x19}, {0x0F, true, 0x1B}, {0x2B, false, 0x0B},
    };
    for (const auto& c : outputs) {
        EXPECT_EQ(DebugWordForOutput(DebugModeWord{c.current}, c.logFile).value, c.written) << std::hex << c.current;
    }
}

}  // namespace
