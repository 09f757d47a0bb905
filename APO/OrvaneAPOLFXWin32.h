// Windows only. The effect object the audio engine creates for the headset's
// playback endpoint: a local-effect APO whose processing call polls the
// settings and runs the portable processing pipeline. Created only through
// its COM wrappers (ComObject.h), which supply IUnknown.
#pragma once

#include "APO/APOPropertiesWin32.h"
#include "APO/FilterLoaderWin32.h"
#include "APO/OrvaneAPOComIdsWin32.h"
#include "core/pipeline/ProcessingPipeline.h"
#include "platform-standins/BaseAudioProcessingObjectWin32.h"
#include "platform-standins/ComObjectWin32.h"

#include <memory>

// The registration record: what GetRegistrationProperties reports and what
// DllRegisterServer publishes to the audio engine.
extern APO_REG_PROPERTIES g_OrvaneAPORegProperties;

class COrvaneAPOLFX : public CBaseAudioProcessingObject,
                      public CComObjectRootEx,
                      public IMMNotificationClient,
                      public IOrvaneAPOLFX {
public:
    COrvaneAPOLFX();
    ~COrvaneAPOLFX() override;

    // The interface map: IOrvaneAPOLFX (also IUnknown), IAudioSystemEffects,
    // IMMNotificationClient, IAudioProcessingObjectRT, IAudioProcessingObject,
    // IAudioProcessingObjectConfiguration.
    static const ComInterfaceEntry* GetEntries();

    // Control thread. `pbyData` must be the engine's system-effects record:
    // 56, 80 or 88 bytes as the Windows version has it, with a cbSize that
    // says the same; nothing else of it is read. Builds the mixers, loads
    // the settings and the listener's filters, and starts watching them.
    STDMETHODIMP Initialize(UINT32 cbDataSize, BYTE* pbyData) override;
    // Steers the input towards a layout the effect can play against the output.
    STDMETHODIMP IsInputFormatSupported(IAudioMediaType* pOppositeFormat, IAudioMediaType* pRequestedInputFormat,
                                        IAudioMediaType** ppSupportedInputFormat) override;
    STDMETHODIMP LockForProcess(UINT32 u32NumInputConnections, APO_CONNECTION_DESCRIPTOR** ppInputConnections,
                                UINT32 u32NumOutputConnections,
                                APO_CONNECTION_DESCRIPTOR** ppOutputConnections) override;
    STDMETHODIMP UnlockForProcess() override;

    // Real-time thread, once per engine period while locked: no lock, no
    // throw, nothing allocated on the steady processed path. Touches nothing
    // it was not given: a missing connection, a missing buffer or more frames
    // than the lock's maximum leave every connection as it is.
    STDMETHODIMP_(void) APOProcess(UINT32 u32NumInputConnections, APO_CONNECTION_PROPERTY** ppInputConnections,
                                   UINT32 u32NumOutputConnections,
                                   APO_CONNECTION_PROPERTY** ppOutputConnections) override;

    // IMMNotificationClient: endpoint changes need nothing of the effect.
    STDMETHODIMP OnDeviceStateChanged(LPCWSTR pwstrDeviceId, DWORD dwNewState) override;
    STDMETHODIMP OnDeviceAdded(LPCWSTR pwstrDeviceId) override;
    STDMETHODIMP OnDeviceRemoved(LPCWSTR pwstrDeviceId) override;
    STDMETHODIMP OnDefaultDeviceChanged(EDataFlow flow, ERole role, LPCWSTR pwstrDefaultDeviceId) override;
    STDMETHODIMP OnPropertyValueChanged(LPCWSTR pwstrDeviceId, const PROPERTYKEY key) override;

    // For tests: the pipeline Initialize built (null before).
    const CProcessingPipeline* Pipeline() const noexcept { return pipeline_.get(); }

private:
    IMMDeviceEnumerator* deviceEnumerator_ = nullptr;
    CAPOProperties properties_;
    UINT32 inputChannelCount_ = 0;
    UINT32 outputChannelCount_ = 0;
    UNCOMPRESSEDAUDIOFORMAT inputFormat_{};
    UNCOMPRESSEDAUDIOFORMAT outputFormat_{};
    // The frames the engine's buffers hold, from the lock.
    UINT32 maxFrameCount_ = 0;
    // The mixers, the crossfade state and the scratch buffer.
    std::unique_ptr<CProcessingPipeline> pipeline_;
    // Its thread hands filters to the pipeline's virtualizer: the destructor
    // stops it first thing, before it resets the pipeline.
    CFilterLoader filterLoader_;
};
