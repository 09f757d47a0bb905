// Windows only. What the Windows audio engine does with an audio processing
// object, step by step: create it by its CLSID through COM, compare its
// audio-engine registration with what it reports, initialise it, negotiate
// the input format against the output's, lock it with connection
// descriptors, call APOProcess once per period, unlock and release it. The
// effect is reached only through its registration and its public interfaces.
#pragma once

#include "platform-standins/AudioProcessingObjectWin32.h"

#include <windows.h>
#include <wrl/client.h>

#include <string>

class CEffectHost {
public:
    CEffectHost() = default;
    ~CEffectHost();
    CEffectHost(const CEffectHost&) = delete;
    CEffectHost& operator=(const CEffectHost&) = delete;

    // CoCreateInstance with the effect's CLSID (COM must be initialised).
    bool Create(std::string& error);
    // HKCR\AudioEngine\AudioProcessingObjects\{CLSID} against
    // GetRegistrationProperties, value by value.
    bool CheckRegistration(std::string& error);
    // Initialize with an APOInitSystemEffects record.
    bool Initialize(std::string& error);

    // Negotiates `input` against a stereo output of the same rate (the input
    // as requested must be accepted unchanged, since the host cannot convert),
    // then locks with one input and one output connection over the given
    // buffers of `maxFrames` frames (the same buffer for an in-place pair).
    bool Start(const UNCOMPRESSEDAUDIOFORMAT& input, uint32_t maxFrames, float* inputBuffer,
               float* outputBuffer, std::string& error);
    // One APOProcess of `frames` valid frames; false when the output
    // connection does not come back with those frames marked valid.
    bool Process(uint32_t frames, std::string& error);
    bool Stop(std::string& error);

    // Releases every reference to the effect and gives DllCanUnloadNow's
    // answer afterwards (S_OK: nothing left alive in the DLL).
    HRESULT Release();
    // DllCanUnloadNow of the DLL that implements the effect.
    HRESULT CanUnloadNow() const;
    // The DLL that implements the effect, held until destruction.
    HMODULE Module() const { return module_; }
    std::wstring ModulePath() const;

    IAudioProcessingObjectRT* Realtime() const { return realtime_.Get(); }

private:
    Microsoft::WRL::ComPtr<IAudioProcessingObject> object_;
    Microsoft::WRL::ComPtr<IAudioProcessingObjectRT> realtime_;
    Microsoft::WRL::ComPtr<IAudioProcessingObjectConfiguration> configuration_;
    Microsoft::WRL::ComPtr<IAudioMediaType> inputType_;
    Microsoft::WRL::ComPtr<IAudioMediaType> outputType_;
    HMODULE module_ = nullptr;
    bool locked_ = false;
    float* inputBuffer_ = nullptr;
    float* outputBuffer_ = nullptr;
};

// "0x887D0003"
std::string HresultText(HRESULT hr);
