// How the upmix settings word of the registry becomes the decoder's mode and
// flags words.
#pragma once

#include "common/settings/SettingsWords.h"

#include <cstdint>

namespace upmix {

// Movie mode, dimension 7, center width 3, seven outputs, subwoofer bit:
// what the mixer decodes with while the word carries no settings.
inline constexpr uint32_t kDefaultUpmixWord = 0x37390040;
// The output configuration the mixer always asks for: L, C, R, Ls, Rs, Lb, Rb.
inline constexpr uint32_t kUpmixOutputConfiguration = 9;

// The word with its output configuration forced to the mixer's own.
constexpr uint32_t NormaliseUpmixWord(uint32_t word)
{
    UpmixSettingsWord normalised{word};
    normalised.SetOutputConfiguration(kUpmixOutputConfiguration);
    return normalised.value;
}

struct DecoderWords {
    uint16_t modeWord;
    uint16_t flagsWord;
};

// `rateIndex` 0..7 goes into modeWord bits 12-14.
DecoderWords DecoderWordsFromUpmixWord(uint32_t word, uint32_t rateIndex);

// The rate index of a frame rate, or -1 for a rate the decoder has no
// coefficients for.
int DecoderRateIndex(uint32_t framesPerSecond);

}  // namespace upmix
