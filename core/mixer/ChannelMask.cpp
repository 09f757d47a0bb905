/*
 * Matches a mask exactly against the supported list, and picks a replacement layout from the
 * channel count and two hints in the requested mask.
 */
#include "core/mixer/ChannelMask.h"

#include <bit>

bool IsChannelMaskSupported(uint32_t mask)
{
    for (uint32_t supported : kSupportedChannelMasks)
        if (supported == mask)
            return true;
    return false;
}

uint32_t SuggestChannelMask(uint32_t channels, uint32_t requested)
{
    const bool lfe = (requested & SPEAKER_LOW_FREQUENCY) != 0;
    const bool side = (requested & (SPEAKER_SIDE_LEFT | SPEAKER_SIDE_RIGHT)) != 0;
    switch (channels) {
    case 1: return MASK_MONO;
    case 2: return MASK_STEREO;
    case 3: return lfe ? MASK_2POINT1 : MASK_3POINT0;
    case 4: return lfe ? MASK_3POINT1 : MASK_QUAD;
    case 5: return lfe ? MASK_4POINT1 : MASK_5POINT0;
    // Six channels asked for as 0x60C carry the LFE and side bits and get 0x60F; without LFE the
    // side bits change nothing.
    case 6: return lfe ? (side ? MASK_5POINT1_SIDE : MASK_5POINT1) : MASK_6POINT0;
    case 7: return lfe ? MASK_6POINT1 : (side ? MASK_7POINT0_SIDE : MASK_7POINT0);
    case 8: return side ? MASK_7POINT1_SIDE : MASK_7POINT1;
    default: return 0;
    }
}

uint32_t ChannelMaskPositions(uint32_t mask)
{
    return static_cast<uint32_t>(std::popcount(mask));
}
