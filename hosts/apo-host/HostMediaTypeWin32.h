// Windows only. The audio engine's side of a stream format: the media type
// the host hands the effect at negotiation and in the connection descriptors.
// The host has its own, as the engine does, so the effect is driven through
// nothing but the public interface.
#pragma once

#include "platform-standins/AudioProcessingObjectWin32.h"

// The IEEE float sub-format of WAVE_FORMAT_EXTENSIBLE, which
// UNCOMPRESSEDAUDIOFORMAT carries as its format type.
inline constexpr GUID kIeeeFloatSubFormat = {
    0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

// 32-bit float frames of `channels` channels with `channelMask`, at `rate`.
UNCOMPRESSEDAUDIOFORMAT FloatStreamFormat(uint32_t channels, uint32_t channelMask, uint32_t rate);

// A new media type of `format` with one reference, or null without memory.
IAudioMediaType* CreateHostMediaType(const UNCOMPRESSEDAUDIOFORMAT& format);
