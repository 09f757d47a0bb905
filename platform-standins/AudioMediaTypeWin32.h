// Windows only. The media type object of the APO base library: an immutable
// uncompressed stream format behind IAudioMediaType, created by
// CreateAudioMediaTypeFromUncompressedAudioFormat.
#pragma once

#include "platform-standins/AudioProcessingObjectWin32.h"

// KSDATAFORMAT_SUBTYPE_IEEE_FLOAT, the format type of every stream the effect
// accepts.
inline constexpr GUID kIeeeFloatFormatType = {
    0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

// Creates a media type holding a copy of `pFormat`, with a reference the
// caller releases. E_POINTER for a null argument, E_OUTOFMEMORY without memory.
HRESULT CreateAudioMediaTypeFromUncompressedAudioFormat(const UNCOMPRESSEDAUDIOFORMAT* pFormat,
                                                        IAudioMediaType** ppIAudioMediaType);

// Reads the uncompressed format of `type`; E_POINTER for a null type.
HRESULT ReadUncompressedFormat(IAudioMediaType* type, UNCOMPRESSEDAUDIOFORMAT& format);

// The answer of a format negotiation: the requested type itself (a new
// reference) and S_OK when `changed` is false, else a new type holding
// `format` and S_FALSE, or the error of making it.
HRESULT HandBackMediaType(IAudioMediaType* requested, const UNCOMPRESSEDAUDIOFORMAT& format, bool changed,
                          IAudioMediaType** supported);
