// The stream format as the Windows audio engine describes a connection, and
// as every host hands it to the mixers (Setup) and the pipeline. The record
// keeps the engine's field names and layout, so the effect passes the
// engine's own record through unchanged.
#pragma once

#include <cstdint>

#ifdef _WIN32
#include <guiddef.h>
#else
// No host but the effect looks at the format GUID; a layout-compatible record
// keeps UNCOMPRESSEDAUDIOFORMAT identical on both sides.
struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
#endif

struct UNCOMPRESSEDAUDIOFORMAT {
    GUID guidFormatType;
    uint32_t dwSamplesPerFrame;
    uint32_t dwBytesPerSampleContainer;
    uint32_t dwValidBitsPerSample;
    float fFramesPerSecond;
    uint32_t dwChannelMask;
};
