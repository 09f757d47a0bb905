// Records the audio engine hands an audio processing object on every period.
// Declared here because no SDK available to this build carries them; the field
// names and values are the ones the engine uses, so code written against them
// reads the same as code written against the real headers.
#pragma once

#include <cstdint>

#ifdef _WIN32
#include <guiddef.h>
#else
// The Linux hosts never look at the format GUID; a layout-compatible record
// keeps UNCOMPRESSEDAUDIOFORMAT identical on both sides.
struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
#endif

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
    uint32_t u32Signature;  // never examined by the effect
};

// The stream format of a connection, as the engine describes it.
struct UNCOMPRESSEDAUDIOFORMAT {
    GUID guidFormatType;
    uint32_t dwSamplesPerFrame;
    uint32_t dwBytesPerSampleContainer;
    uint32_t dwValidBitsPerSample;
    float fFramesPerSecond;
    uint32_t dwChannelMask;
};
