// Records the audio engine hands an audio processing object on every period.
// Declared here because no SDK available to this build carries them; the field
// names and values are the ones the engine uses, so code written against them
// reads the same as code written against the real headers.
#pragma once

#include "core/mixer/StreamFormat.h"

#include <cstdint>

// u32BufferFlags of an APO_CONNECTION_PROPERTY.
enum APO_BUFFER_FLAGS : uint32_t {
    BUFFER_INVALID = 0,
    BUFFER_VALID = 1,
    BUFFER_SILENT = 2,
};

// One side (input or output) of one processing call.
struct APO_CONNECTION_PROPERTY {
    uintptr_t pBuffer;  // interleaved 32-bit float frames
    uint32_t u32ValidFrameCount;
    APO_BUFFER_FLAGS u32BufferFlags;
    uint32_t u32Signature;
};
