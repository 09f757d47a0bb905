/*
 * Repacks the fields of the 32-bit settings word into the decoder's 16-bit mode and flags words,
 * and finds the rate index that the mode word carries. DecoderRateIndex comes first: its -1 has to
 * be turned away before the index is passed on as the unsigned rateIndex.
 */
#include "APO/upmix/UpmixWord.h"

#include "APO/upmix/DecoderRecords.h"
#include "APO/upmix/DecoderTables.h"

namespace upmix {

namespace {

uint32_t Bit(uint32_t word, int bit) { return (word >> bit) & 1u; }
uint32_t Field(uint32_t word, int shift) { return (word >> shift) & 0xFu; }

}  // namespace

DecoderWords DecoderWordsFromUpmixWord(uint32_t word, uint32_t rateIndex)
{
    // The default word 0x37390040 gives 9 + 16 + 32 * 3 = 121 before the rate index is added.
    const uint32_t mode = Field(word, 16) + 16u * Bit(word, 6) + 32u * Field(word, 28) +
                          (rateIndex << kModeRateIndexShift);
    // Word bit 7 and the top bit of the center width share flags bit 7, which
    // the decoder does not read.
    const uint32_t flags = Bit(word, 8) * kFlagAutobalanceOff | Bit(word, 5) * kFlagShelf |
                           Bit(word, 4) * kFlagRearPolarity | Bit(word, 3) * kFlagPanorama |
                           ((Field(word, 20) | (Bit(word, 7) << 3)) << kFlagCenterWidthShift) |
                           (Field(word, 24) << kFlagDimensionShift) | Bit(word, 2) * kFlagInvertedMatrix;
    return {static_cast<uint16_t>(mode), static_cast<uint16_t>(flags)};
}

int DecoderRateIndex(uint32_t framesPerSecond)
{
    for (int i = 0; i < kRateCount; ++i) {
        if (kRateFrequencies[i] == framesPerSecond)
            return i;
    }
    return -1;
}

}  // namespace upmix
