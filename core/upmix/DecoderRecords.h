// The records through which the upmix mixer drives the matrix decoder.
#pragma once

#include <cstdint>

namespace upmix {

// Engine slots: the positions the decoder reads and writes.
enum DecoderSlot : int {
    SLOT_L = 0,
    SLOT_C = 1,
    SLOT_R = 2,
    SLOT_LS = 3,
    SLOT_RS = 4,
    SLOT_LFE = 5,  // never written
    SLOT_LB = 6,
    SLOT_RB = 7,
    SLOT_COUNT = 8,
};

// modeWord fields.
inline constexpr uint16_t kModeOutputConfigMask = 0x000F;
inline constexpr int kModeDecodingModeShift = 5;
inline constexpr uint16_t kModeDecodingModeMask = 0x01E0;
inline constexpr int kModeRateIndexShift = 12;
inline constexpr uint16_t kModeRateIndexMask = 0x7000;

// flagsWord fields.
inline constexpr uint16_t kFlagAutobalanceOff = 0x0001;
inline constexpr uint16_t kFlagShelf = 0x0002;
inline constexpr uint16_t kFlagRearPolarity = 0x0004;
inline constexpr uint16_t kFlagPanorama = 0x0008;
inline constexpr int kFlagCenterWidthShift = 4;
inline constexpr uint16_t kFlagCenterWidthMask = 0x0070;
inline constexpr int kFlagDimensionShift = 8;
inline constexpr uint16_t kFlagDimensionMask = 0x0F00;
inline constexpr uint16_t kFlagInvertedMatrix = 0x1000;

// Filled once by the caller and handed over with every processing command;
// only blockCount and the two words change between calls. Input and output
// may be the same memory.
struct MatrixDecoderConfig {
    const double* const* inputChannels;  // first sample of each slot
    const int16_t* inputStrides;         // samples from one frame of a slot to the next
    double* const* outputChannels;
    const int16_t* outputStrides;
    uint16_t modeWord;   // output configuration, decoding mode, rate index
    uint16_t flagsWord;  // user settings read by some modes
    int16_t blockCount;  // 8-frame blocks to process; <= 0 processes nothing
    double gain;
};

enum DecoderCommandCode : int16_t {
    DECODER_RESET = 0,    // full reset at the next configuration
    DECODER_PROCESS = 10, // configure, then process blockCount blocks
};

struct DecoderCommand {
    int16_t code;
    MatrixDecoderConfig* config;
};

inline constexpr int32_t kDecoderProcessed = 512;
inline constexpr int32_t kDecoderResetRequested = 1;
inline constexpr int32_t kDecoderUnknownCommand = -1;  // both 16-bit halves all ones

struct DecoderResult {
    int32_t status;
    void* reserved;  // always null
};

}  // namespace upmix
