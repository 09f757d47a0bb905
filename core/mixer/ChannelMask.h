// Speaker positions, the 17 supported layouts and the mask checks of format
// negotiation.
#pragma once

#include <cstdint>

// The standard Windows speaker-position bits.
enum SpeakerPosition : uint32_t {
    SPEAKER_FRONT_LEFT = 0x1,
    SPEAKER_FRONT_RIGHT = 0x2,
    SPEAKER_FRONT_CENTER = 0x4,
    SPEAKER_LOW_FREQUENCY = 0x8,
    SPEAKER_BACK_LEFT = 0x10,
    SPEAKER_BACK_RIGHT = 0x20,
    SPEAKER_FRONT_LEFT_OF_CENTER = 0x40,
    SPEAKER_FRONT_RIGHT_OF_CENTER = 0x80,
    SPEAKER_BACK_CENTER = 0x100,
    SPEAKER_SIDE_LEFT = 0x200,
    SPEAKER_SIDE_RIGHT = 0x400,
};

// The supported layouts, by the name the rest of the code uses for them.
enum ChannelMask : uint32_t {
    MASK_MONO = 0x4,
    MASK_STEREO = 0x3,
    MASK_2POINT1 = 0xB,
    MASK_3POINT0 = 0x7,
    MASK_3POINT1 = 0xF,
    MASK_QUAD = 0x33,
    MASK_SURROUND = 0x107,
    MASK_4POINT1 = 0x3B,
    MASK_5POINT0 = 0x37,
    MASK_5POINT1 = 0x3F,
    MASK_5POINT1_SIDE = 0x60F,
    MASK_6POINT0 = 0x707,
    MASK_6POINT1 = 0x70F,
    MASK_7POINT0 = 0xF7,
    MASK_7POINT0_SIDE = 0x637,
    MASK_7POINT1 = 0xFF,
    MASK_7POINT1_SIDE = 0x63F,
};

inline constexpr uint32_t kSupportedChannelMasks[] = {
    MASK_MONO,   MASK_STEREO,      MASK_2POINT1, MASK_3POINT0, MASK_3POINT1,
    MASK_QUAD,   MASK_SURROUND,    MASK_4POINT1, MASK_5POINT0, MASK_5POINT1,
    MASK_5POINT1_SIDE, MASK_6POINT0, MASK_6POINT1, MASK_7POINT0, MASK_7POINT0_SIDE,
    MASK_7POINT1, MASK_7POINT1_SIDE,
};

// True exactly for the 17 supported masks.
bool IsChannelMaskSupported(uint32_t mask);

// The supported mask that negotiation proposes for `channels` channels in place
// of the unsupported `requested`, or 0 when it has none.
uint32_t SuggestChannelMask(uint32_t channels, uint32_t requested);

// Number of speaker positions in a mask.
uint32_t ChannelMaskPositions(uint32_t mask);
