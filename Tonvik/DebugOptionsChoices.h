// The debug options dialog's four lists and how a choice in each maps onto the
// two settings words. Portable; the dialog window itself is the Win32 part.
#pragma once

#include "common/settings/SettingsWords.h"

#include <cstddef>
#include <iterator>
#include <cstdint>

// The index of a list entry, or kNoEntry for a stored value that has none.
inline constexpr int kNoEntry = -1;

// Log level list: the entry index is the level.
inline constexpr const wchar_t* kLogLevelEntries[] = {L"Fatal", L"Error", L"Warn", L"Info", L"Debug", L"Trace"};

// Decoder mode list: music (2), movie/standard (3), custom (7).
inline constexpr const wchar_t* kDecoderModeEntries[] = {L"Music mode", L"Movie/Standard mode", L"Custom mode"};

// Dimension list: every value the decoder reads, 0 to 14 with 7 neutral, has
// its own entry, and the entry index is the stored value.
inline constexpr const wchar_t* kDimensionEntries[] = {
    L"-7 (full fade to surrounds)", L"-6", L"-5", L"-4", L"-3 (most surround)", L"-2", L"-1", L" 0 (neutral)",
    L"+1", L"+2", L"+3 (most center)", L"+4", L"+5", L"+6", L"+7 (full fade to front)"};
static_assert(std::size(kDimensionEntries) == UpmixSettingsWord::kMaxDimension + 1);

// Center width list: the entry index is the stored index, 0 to 7.
inline constexpr const wchar_t* kCenterWidthEntries[] = {
    L"0\u00B0 (no center width spreading)", L"20.8\u00B0", L"28\u00B0", L"36\u00B0", L"54\u00B0", L"62\u00B0",
    L"69.2\u00B0", L"90\u00B0 (Phantom Center)"};
static_assert(std::size(kCenterWidthEntries) == UpmixSettingsWord::kMaxCenterWidth + 1);

// The dialog's working copy of a stored upmix word: a word without its
// "settings present" bit counts as never written, 0.
UpmixSettingsWord LoadedUpmixWord(std::uint32_t stored);

// What the upmix group shows for a word.
struct UpmixChoices {
    bool upmixEnabled;
    bool invertedMatrix;
    bool panorama;
    bool surroundShelf;
    bool autobalance;
    bool subwoofer;
    int decoderMode;  // entries of kDecoderModeEntries
    int dimension;    // kNoEntry for 15
    int centerWidth;  // kNoEntry for 8 to 15
};

// The choices `word` shows. A never-written word shows movie/standard mode,
// and takes that mode into the copy, so that its first write stores it.
UpmixChoices UpmixChoicesToShow(UpmixSettingsWord& word);

// The decoding mode an entry of the decoder mode list stores; anything past
// the first two entries is custom.
std::uint32_t DecodingModeOfEntry(int entry);

// The debug word after choosing the log output, keeping the current level.
DebugModeWord DebugWordForOutput(DebugModeWord current, bool logFile);
// The debug word after any use of the log level list with `entry` selected,
// keeping the current output. Every value above "Debug" counts as "Trace".
DebugModeWord DebugWordForLevelEntry(DebugModeWord current, int entry);
