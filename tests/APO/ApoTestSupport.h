// Windows only. What the tests of the effect's COM side share: formats,
// media types and connection records built the way the audio engine builds
// them, and COM initialised for one test.
#pragma once

#include "platform-standins/AudioMediaTypeWin32.h"

#include <gtest/gtest.h>
#include <wrl/client.h>

using Microsoft::WRL::ComPtr;

inline UNCOMPRESSEDAUDIOFORMAT FloatFormat(UINT32 channels, UINT32 mask, float rate = 48000.0f)
{
    return {kIeeeFloatFormatType, channels, 4, 32, rate, mask};
}

inline ComPtr<IAudioMediaType> MediaType(const UNCOMPRESSEDAUDIOFORMAT& format)
{
    ComPtr<IAudioMediaType> type;
    EXPECT_EQ(CreateAudioMediaTypeFromUncompressedAudioFormat(&format, &type), S_OK);
    return type;
}

inline UNCOMPRESSEDAUDIOFORMAT FormatOf(IAudioMediaType* type)
{
    UNCOMPRESSEDAUDIOFORMAT format{};
    EXPECT_EQ(type->GetUncompressedAudioFormat(&format), S_OK);
    return format;
}

// Initialize with the system-effects record of 64-bit Windows 7 and 8, as
// the engine hands it; the effect reads no field of it but the size.
inline HRESULT InitializeAsSystemEffect(IAudioProcessingObject* apo)
{
    APOInitSystemEffects init{};
    init.APOInit.cbSize = sizeof init;
    return apo->Initialize(sizeof init, reinterpret_cast<BYTE*>(&init));
}

// One input and one output connection as LockForProcess takes them.
struct LockConnections {
    LockConnections(const UNCOMPRESSEDAUDIOFORMAT& in, const UNCOMPRESSEDAUDIOFORMAT& out, UINT32 frames = 480)
        : inputType(MediaType(in)), outputType(MediaType(out))
    {
        input = {APO_CONNECTION_BUFFER_TYPE_EXTERNAL, 0, frames, inputType.Get(), APO_CONNECTION_DESCRIPTOR_SIGNATURE};
        output = {APO_CONNECTION_BUFFER_TYPE_EXTERNAL, 0, frames, outputType.Get(),
                  APO_CONNECTION_DESCRIPTOR_SIGNATURE};
    }

    ComPtr<IAudioMediaType> inputType;
    ComPtr<IAudioMediaType> outputType;
    APO_CONNECTION_DESCRIPTOR input;
    APO_CONNECTION_DESCRIPTOR output;
    APO_CONNECTION_DESCRIPTOR* inputs[1] = {&input};
    APO_CONNECTION_DESCRIPTOR* outputs[1] = {&output};
};

// COM on this thread for the length of one object (free-threaded, as the
// audio engine's threads are).
class ComApartment {
public:
    ComApartment() { EXPECT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))); }
    ~ComApartment() { CoUninitialize(); }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
};
