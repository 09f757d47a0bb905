#include "core/upmix/UpmixWord.h"

#include "core/upmix/DecoderRecords.h"
#include "core/upmix/DecoderTables.h"

namespace upmix {

DecoderWords DecoderWordsFromUpmixWord(uint32_t word, uint32_t rateIndex)
{
    const UpmixSettingsWord w{word};
    const uint32_t mode = w.OutputConfiguration() + 16u * w.SubwooferPresent() +
                          32u * w.DecodingModeValue() + (rateIndex << kModeRateIndexShift);
    // Word bit 7, which no control sets, and the top bit of the center width
    // share flags bit 7, which the decoder does not read.
    const uint32_t unassignedBit7 = (word >> 7) & 1u;
    const uint32_t flags = w.AutobalanceDisabled() * kFlagAutobalanceOff | w.SurroundShelf() * kFlagShelf |
                           w.RightSurroundPolarityInverted() * kFlagRearPolarity |
                           w.Panorama() * kFlagPanorama |
                           ((w.CenterWidth() | (unassignedBit7 << 3)) << kFlagCenterWidthShift) |
                           (w.Dimension() << kFlagDimensionShift) | w.InvertedMatrix() * kFlagInvertedMatrix;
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
