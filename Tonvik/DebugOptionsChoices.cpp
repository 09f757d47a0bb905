/*
 * Translates between the stored settings words and the entries and check boxes of the debug
 * options, working on values alone.
 */
#include "Tonvik/DebugOptionsChoices.h"

UpmixSettingsWord LoadedUpmixWord(std::uint32_t stored)
{
    const UpmixSettingsWord word{stored};
    return word.SettingsPresent() ? word : UpmixSettingsWord{};
}

namespace {

// With four entries, 3 selects the last one and 4 gives kNoEntry.
int EntryOf(std::uint32_t value, std::size_t entries)
{
    return value < entries ? static_cast<int>(value) : kNoEntry;
}

}  // namespace

UpmixChoices UpmixChoicesToShow(UpmixSettingsWord& word)
{
    // The caller's word is changed too, so it carries the movie mode that is shown.
    if (!word.SettingsPresent()) {
        word.SetDecodingMode(UpmixSettingsWord::kMovie);
    }
    const std::uint32_t mode = word.DecodingModeValue();
    // The two disable bits are shown inverted. A mode that is neither music nor custom shows as
    // entry 1, which DecodingModeOfEntry turns into movie.
    return UpmixChoices{
        .upmixEnabled = !word.UpmixDisabled(),
        .invertedMatrix = word.InvertedMatrix(),
        .panorama = word.Panorama(),
        .surroundShelf = word.SurroundShelf(),
        .autobalance = !word.AutobalanceDisabled(),
        .subwoofer = word.SubwooferPresent(),
        .decoderMode = mode == UpmixSettingsWord::kMusic ? 0 : mode == UpmixSettingsWord::kCustom ? 2 : 1,
        .dimension = EntryOf(word.Dimension(), std::size(kDimensionEntries)),
        .centerWidth = EntryOf(word.CenterWidth(), std::size(kCenterWidthEntries)),
    };
}

std::uint32_t DecodingModeOfEntry(int entry)
{
    switch (entry) {
    case 0:
        return UpmixSettingsWord::kMusic;
    case 1:
        return UpmixSettingsWord::kMovie;
    default:
        return UpmixSettingsWord::kCustom;
    }
}

DebugModeWord DebugWordForOutput(DebugModeWord current, bool logFile)
{
    return DebugModeWord::Compose(current.Level(), logFile);
}

// An index of -1 becomes 7 and so level 5; 9 becomes 1.
DebugModeWord DebugWordForLevelEntry(DebugModeWord current, int entry)
{
    // Only the low three bits of the index count; Compose takes 5 to 7 as 5.
    return DebugModeWord::Compose(entry & 7, current.Output() != 0);
}
