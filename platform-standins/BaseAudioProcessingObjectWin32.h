// Windows only. The base of an audio processing object, as the APO base
// library supplies it: the registration record, the initialised and locked
// marks, the default format rules and connection validation. The derived
// object supplies IUnknown (through its COM wrapper), Initialize and
// APOProcess, and overrides what it negotiates differently.
#pragma once

#include "platform-standins/AudioProcessingObjectWin32.h"

class CBaseAudioProcessingObject : public IAudioProcessingObject,
                                   public IAudioProcessingObjectRT,
                                   public IAudioProcessingObjectConfiguration,
                                   public IAudioSystemEffects {
public:
    // `pRegProperties` must outlive the object (a static record).
    explicit CBaseAudioProcessingObject(const APO_REG_PROPERTIES* pRegProperties);

    // IAudioProcessingObject
    STDMETHODIMP Reset() override;
    STDMETHODIMP GetLatency(HNSTIME* pTime) override;
    STDMETHODIMP GetRegistrationProperties(APO_REG_PROPERTIES** ppRegProps) override;
    // Only marks the object initialised; APOERR_ALREADY_INITIALIZED the second time.
    STDMETHODIMP Initialize(UINT32 cbDataSize, BYTE* pbyData) override;
    STDMETHODIMP IsInputFormatSupported(IAudioMediaType* pOppositeFormat, IAudioMediaType* pRequestedInputFormat,
                                        IAudioMediaType** ppSupportedInputFormat) override;
    STDMETHODIMP IsOutputFormatSupported(IAudioMediaType* pOppositeFormat, IAudioMediaType* pRequestedOutputFormat,
                                         IAudioMediaType** ppSupportedOutputFormat) override;
    // The channel count of the input connection of the current or last lock;
    // 0 before the first.
    STDMETHODIMP GetInputChannelCount(UINT32* pu32ChannelCount) override;

    virtual ~CBaseAudioProcessingObject();

    // IAudioProcessingObjectRT (APOProcess is the derived object's)
    STDMETHODIMP_(UINT32) CalcInputFrames(UINT32 u32OutputFrameCount) override;
    STDMETHODIMP_(UINT32) CalcOutputFrames(UINT32 u32InputFrameCount) override;

    // IAudioProcessingObjectConfiguration
    STDMETHODIMP LockForProcess(UINT32 u32NumInputConnections, APO_CONNECTION_DESCRIPTOR** ppInputConnections,
                                UINT32 u32NumOutputConnections,
                                APO_CONNECTION_DESCRIPTOR** ppOutputConnections) override;
    STDMETHODIMP UnlockForProcess() override;

protected:
    // Called by LockForProcess once every connection has passed validation;
    // a failure leaves the object unlocked.
    virtual HRESULT ValidateAndCacheConnectionInfo(UINT32 u32NumInputConnections,
                                                   APO_CONNECTION_DESCRIPTOR** ppInputConnections,
                                                   UINT32 u32NumOutputConnections,
                                                   APO_CONNECTION_DESCRIPTOR** ppOutputConnections);
    // Forces IEEE float in 32-bit containers with 32 valid bits, 1 to 4096
    // channels and 10 to 384000 frames per second; S_FALSE when it changed
    // anything, S_OK otherwise.
    virtual HRESULT ValidateDefaultAPOFormat(UNCOMPRESSEDAUDIOFORMAT& format, bool isInput);

    // Both are read and written by the control threads only.
    bool m_bIsLocked = false;
    bool m_bIsInitialized = false;
    const APO_REG_PROPERTIES* const m_pRegProperties;
    CRITICAL_SECTION m_CritSec;

private:
    // The base's negotiation, the same for either side: the default format,
    // then the rate, width and channel rules of the registration flags
    // against the opposite side, which must itself be a default format
    // (APOERR_FORMAT_NOT_SUPPORTED otherwise).
    HRESULT NegotiateFormat(IAudioMediaType* pOppositeFormat, IAudioMediaType* pRequestedFormat,
                            IAudioMediaType** ppSupportedFormat, bool isInput);
    HRESULT ValidateConnections(UINT32 count, APO_CONNECTION_DESCRIPTOR** connections, UINT32 minimum,
                                UINT32 maximum);
    HRESULT ValidateFormats(APO_CONNECTION_DESCRIPTOR& input, APO_CONNECTION_DESCRIPTOR& output);

    UINT32 m_u32InputChannelCount = 0;
};
