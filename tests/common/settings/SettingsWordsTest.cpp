// The packed words decode and compose as the effect, the tray and the render
// tool expect.
#include "common/settings/SettingsWords.h"

#include <gtest/gtest.h>

namespace {

// Checks two packed 32-bit words without touching the registry: fixed words are decoded field by
// field, and composed or changed words are compared with exact values, so a field that moves or
// spills into its neighbour shows up. The two types treat bad input differently. DebugModeWord
// limits a level to 0 to 5, while the range-checked setters of UpmixSettingsWord return false and
// leave the word as it was.
TEST(DebugModeWord, DecodesLevelAndOutput)
{
    // Bit 0 is the switch, bits 1 to 3 the level, bits 4 and 5 the output. 0x0D holds level 6,
    // which reads as 5, and 0x21 holds 2 in the output bits, which reads as 1. Level and output
    // are decoded even with the switch off, as 0x1A shows.
    const struct {
        std::uint32_t word;
        bool debugOn;
        int level;
        int output;
    } cases[] = {
        {0x00, false, 0, 0}, {0x01, true, 0, 0}, {0x0F, true, 5, 0},   // level 7 reads as 5
        {0x0D, true, 5, 0},  {0x21, true, 0, 1}, {0x1B, true, 5, 1},
        {0x0B, true, 5, 0},  {0x1A, false, 5, 1}, {0xFFFFFFC1, true, 0, 0},  // reserved bits ignored
    };
    for (const auto& c : cases) {
        const DebugModeWord word{c.word};
        EXPECT_EQ(word.DebugOn(), c.debugOn) << std::hex << c.word;
        EXPECT_EQ(word.Level(), c.level) << std::hex << c.word;
        EXPECT_EQ(word.Output(), c.output) << std::hex << c.word;
    }
}

TEST(DebugModeWord, ComposesTheDialogsWord)
{
    EXPECT_EQ(DebugModeWord::Compose(0, false).value, 0x01u);
    // 1 for on, 4 shifted left by 1 and 1 shifted left by 4: 1 + 8 + 16 = 0x19.
    EXPECT_EQ(DebugModeWord::Compose(4, true).value, 0x19u);
    EXPECT_EQ(DebugModeWord::Compose(5, true).value, 0x1Bu);
    EXPECT_EQ(DebugModeWord::Compose(9, false).value, 0x0Bu);  // out of range: clamped, never another field
    // Shifted without the limit, a negative level would set all the high bits.
    EXPECT_EQ(DebugModeWord::Compose(-3, false).value, 0x01u);
    for (int level = 0; level <= 5; ++level) {
        for (bool file : {false, true}) {
            const DebugModeWord word = DebugModeWord::Compose(level, file);
            EXPECT_TRUE(word.DebugOn());
            EXPECT_EQ(word.Level(), level);
            EXPECT_EQ(word.Output(), file ? 1 : 0);
        }
    }
}

TEST(UpmixSettingsWord, DecodesEveryField)
{
    // Settings present, upmix disabled, movie mode, neutral dimension.
    const UpmixSettingsWord example{0x37000003};
    EXPECT_TRUE(example.SettingsPresent());
    EXPECT_TRUE(example.UpmixDisabled());
    EXPECT_FALSE(example.AutobalanceDisabled());
    EXPECT_EQ(example.CenterWidth(), 0u);
    EXPECT_EQ(example.Dimension(), UpmixSettingsWord::kNeutralDimension);
    EXPECT_EQ(example.DecodingModeValue(), UpmixSettingsWord::kMovie);

    // 0x17C sets bits 2 to 6 and bit 8, one for each of the six flags below, and leaves bits 0 and
    // 1 clear.
    const UpmixSettingsWord flags{0x0000017C};
    EXPECT_FALSE(flags.SettingsPresent());
    EXPECT_FALSE(flags.UpmixDisabled());
    EXPECT_TRUE(flags.InvertedMatrix());
    EXPECT_TRUE(flags.Panorama());
    EXPECT_TRUE(flags.RightSurroundPolarityInverted());
    EXPECT_TRUE(flags.SurroundShelf());
    EXPECT_TRUE(flags.SubwooferPresent());
    EXPECT_TRUE(flags.AutobalanceDisabled());

    // Each field has its own hex digit: A from bit 16, 5 from bit 20, E from bit 24 and 7 from bit
    // 28.
    const UpmixSettingsWord fields{0x7E5A0000};
    EXPECT_EQ(fields.OutputConfiguration(), 0xAu);
    EXPECT_EQ(fields.CenterWidth(), 0x5u);
    EXPECT_EQ(fields.Dimension(), 0xEu);
    EXPECT_EQ(fields.DecodingModeValue(), 7u);
}

TEST(UpmixSettingsWord, SettersChangeOnlyTheirFieldAndRejectOutOfRange)
{
    UpmixSettingsWord word{0x00000E90};  // bits without a control: kept
    word.SetSettingsPresent(true);
    word.SetPanorama(true);
    EXPECT_TRUE(word.SetDecodingMode(UpmixSettingsWord::kMovie));
    EXPECT_TRUE(word.SetDimension(0));
    EXPECT_TRUE(word.SetCenterWidth(7));
    // The old 0xE90 gains 1 for present and 8 for panorama; width 7 goes to bit 20 and mode 3 to
    // bit 28, while dimension 0 adds nothing.
    EXPECT_EQ(word.value, 0x30700E99u);
    word.SetPanorama(false);
    word.SetAutobalanceDisabled(true);
    // Clearing panorama turns 0x99 into 0x91, and autobalance adds 0x100, so E becomes F.
    EXPECT_EQ(word.value, 0x30700F91u);

    const struct {
        bool (UpmixSettingsWord::*set)(std::uint32_t);
        // Dimension 15 and mode 4 would fit into their bits, so the refusal rests on the allowed
        // range. An output configuration of 16 would run into the center width.
        std::uint32_t rejected;
    } cases[] = {
        {&UpmixSettingsWord::SetCenterWidth, 8},       {&UpmixSettingsWord::SetDimension, 15},
        {&UpmixSettingsWord::SetDecodingMode, 4},      {&UpmixSettingsWord::SetDecodingMode, 0},
        {&UpmixSettingsWord::SetOutputConfiguration, 16},
    };
    for (const auto& c : cases) {
        UpmixSettingsWord copy = word;
        EXPECT_FALSE((copy.*c.set)(c.rejected)) << c.rejected;
        EXPECT_EQ(copy.value, word.value);
    }
}

}  // namespace
