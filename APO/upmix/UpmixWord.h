// How the upmix settings word of the registry becomes the decoder's mode and
// flags words.
#pragma once

#include <cstdint>

namespace upmix {

// Movie mode, dimension 7, center width 3, seven outputs, subwoofer bit:
// what the mixer decodes with while the word carries no settings.
inline constexpr uint32_t kDefaultUpmixWord = 0x37390040;
inline constexpr uint32_t kUpmixSettingsPresent = 0x1;
inline constexpr uint32_t kMovieMode = 3;

// Forces the output configuration (bits 16-19) to 9: L, C, R, Ls, Rs, Lb, Rb.
inline constexpr uint32_t NormaliseUpmixWord(uint32_t word) { return (word & ~0x000F0000u) | 0x00090000u; }

inline constexpr uint32_t UpmixDecodingMode(uint32_t word) { return word >> 28; }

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
