#include "platform-standins/BaseAudioProcessingObjectWin32.h"

#include "platform-standins/AudioMediaTypeWin32.h"

#include <cstddef>
#include <cstring>

namespace {

constexpr UINT32 kMaxChannels = 4096;
constexpr float kMinFramesPerSecond = 10.0f;
constexpr float kMaxFramesPerSecond = 384000.0f;

// Holds a critical section for one scope.
class CSectionLock {
public:
    explicit CSectionLock(CRITICAL_SECTION& section) : section_(section) { EnterCriticalSection(&section_); }
    ~CSectionLock() { LeaveCriticalSection(&section_); }
    CSectionLock(const CSectionLock&) = delete;
    CSectionLock& operator=(const CSectionLock&) = delete;

private:
    CRITICAL_SECTION& section_;
};

}  // namespace

CBaseAudioProcessingObject::CBaseAudioProcessingObject(const APO_REG_PROPERTIES* pRegProperties)
    : m_pRegProperties(pRegProperties)
{
    InitializeCriticalSection(&m_CritSec);
}

CBaseAudioProcessingObject::~CBaseAudioProcessingObject()
{
    DeleteCriticalSection(&m_CritSec);
}

STDMETHODIMP CBaseAudioProcessingObject::Reset()
{
    return S_OK;
}

STDMETHODIMP CBaseAudioProcessingObject::GetLatency(HNSTIME* pTime)
{
    if (pTime == nullptr)
        return E_POINTER;
    *pTime = 0;
    return S_OK;
}

STDMETHODIMP CBaseAudioProcessingObject::GetRegistrationProperties(APO_REG_PROPERTIES** ppRegProps)
{
    if (ppRegProps == nullptr)
        return E_POINTER;
    *ppRegProps = nullptr;
    const UINT32 interfaces = m_pRegProperties->u32NumAPOInterfaces;
    const size_t size = offsetof(APO_REG_PROPERTIES, iidAPOInterfaceList) + sizeof(IID) * (interfaces ? interfaces : 1);
    auto* copy = static_cast<APO_REG_PROPERTIES*>(CoTaskMemAlloc(size));
    if (copy == nullptr)
        return E_OUTOFMEMORY;
    std::memcpy(copy, m_pRegProperties, size);
    *ppRegProps = copy;
    return S_OK;
}

STDMETHODIMP CBaseAudioProcessingObject::Initialize(UINT32, BYTE*)
{
    if (m_bIsInitialized)
        return APOERR_ALREADY_INITIALIZED;
    m_bIsInitialized = true;
    return S_OK;
}

STDMETHODIMP CBaseAudioProcessingObject::IsInputFormatSupported(IAudioMediaType* pOppositeFormat,
                                                                IAudioMediaType* pRequestedInputFormat,
                                                                IAudioMediaType** ppSupportedInputFormat)
{
    return NegotiateFormat(pOppositeFormat, pRequestedInputFormat, ppSupportedInputFormat, true);
}

STDMETHODIMP CBaseAudioProcessingObject::IsOutputFormatSupported(IAudioMediaType* pOppositeFormat,
                                                                 IAudioMediaType* pRequestedOutputFormat,
                                                                 IAudioMediaType** ppSupportedOutputFormat)
{
    return NegotiateFormat(pOppositeFormat, pRequestedOutputFormat, ppSupportedOutputFormat, false);
}

STDMETHODIMP CBaseAudioProcessingObject::GetInputChannelCount(UINT32* pu32ChannelCount)
{
    if (pu32ChannelCount == nullptr)
        return E_POINTER;
    *pu32ChannelCount = m_u32InputChannelCount;
    return S_OK;
}

STDMETHODIMP_(UINT32) CBaseAudioProcessingObject::CalcInputFrames(UINT32 u32OutputFrameCount)
{
    return u32OutputFrameCount;
}

STDMETHODIMP_(UINT32) CBaseAudioProcessingObject::CalcOutputFrames(UINT32 u32InputFrameCount)
{
    return u32InputFrameCount;
}

STDMETHODIMP CBaseAudioProcessingObject::LockForProcess(UINT32 u32NumInputConnections,
                                                        APO_CONNECTION_DESCRIPTOR** ppInputConnections,
                                                        UINT32 u32NumOutputConnections,
                                                        APO_CONNECTION_DESCRIPTOR** ppOutputConnections)
{
    CSectionLock lock(m_CritSec);
    HRESULT hr = S_OK;
    if (m_bIsLocked)
        hr = APOERR_APO_LOCKED;
    else if (!m_bIsInitialized)
        hr = APOERR_NOT_INITIALIZED;
    if (SUCCEEDED(hr))
        hr = ValidateConnections(u32NumInputConnections, ppInputConnections, m_pRegProperties->u32MinInputConnections,
                                 m_pRegProperties->u32MaxInputConnections);
    if (SUCCEEDED(hr))
        hr = ValidateConnections(u32NumOutputConnections, ppOutputConnections,
                                 m_pRegProperties->u32MinOutputConnections, m_pRegProperties->u32MaxOutputConnections);
    // Every input is checked against the first output and every output
    // against the first input: the formats the engine will process with.
    for (UINT32 i = 0; SUCCEEDED(hr) && i < u32NumInputConnections; ++i)
        hr = ValidateFormats(*ppInputConnections[i], *ppOutputConnections[0]);
    for (UINT32 i = 1; SUCCEEDED(hr) && i < u32NumOutputConnections; ++i)
        hr = ValidateFormats(*ppInputConnections[0], *ppOutputConnections[i]);
    if (SUCCEEDED(hr))
        hr = ValidateAndCacheConnectionInfo(u32NumInputConnections, ppInputConnections, u32NumOutputConnections,
                                            ppOutputConnections);
    if (SUCCEEDED(hr)) {
        UNCOMPRESSEDAUDIOFORMAT input{};
        hr = ReadUncompressedFormat(ppInputConnections[0]->pFormat, input);
        if (SUCCEEDED(hr)) {
            m_u32InputChannelCount = input.dwSamplesPerFrame;
            m_bIsLocked = true;
        }
    }
    return hr;
}

STDMETHODIMP CBaseAudioProcessingObject::UnlockForProcess()
{
    CSectionLock lock(m_CritSec);
    if (!m_bIsLocked)
        return APOERR_ALREADY_UNLOCKED;
    m_bIsLocked = false;
    return S_OK;
}

HRESULT CBaseAudioProcessingObject::ValidateAndCacheConnectionInfo(UINT32, APO_CONNECTION_DESCRIPTOR**, UINT32,
                                                                   APO_CONNECTION_DESCRIPTOR**)
{
    return S_OK;
}

HRESULT CBaseAudioProcessingObject::ValidateDefaultAPOFormat(UNCOMPRESSEDAUDIOFORMAT& format, bool)
{
    bool changed = false;
    auto force = [&changed](auto& field, auto value) {
        if (!(field == value)) {
            field = value;
            changed = true;
        }
    };
    if (!IsEqualGUID(format.guidFormatType, kIeeeFloatFormatType)) {
        format.guidFormatType = kIeeeFloatFormatType;
        changed = true;
    }
    force(format.dwBytesPerSampleContainer, UINT32{4});
    force(format.dwValidBitsPerSample, UINT32{32});
    if (format.dwSamplesPerFrame < 1)
        force(format.dwSamplesPerFrame, UINT32{1});
    if (format.dwSamplesPerFrame > kMaxChannels)
        force(format.dwSamplesPerFrame, kMaxChannels);
    // A NaN rate fails both comparisons and is replaced as well.
    if (!(format.fFramesPerSecond >= kMinFramesPerSecond))
        force(format.fFramesPerSecond, kMinFramesPerSecond);
    if (format.fFramesPerSecond > kMaxFramesPerSecond)
        force(format.fFramesPerSecond, kMaxFramesPerSecond);
    return changed ? S_FALSE : S_OK;
}

HRESULT CBaseAudioProcessingObject::NegotiateFormat(IAudioMediaType* pOppositeFormat,
                                                    IAudioMediaType* pRequestedFormat,
                                                    IAudioMediaType** ppSupportedFormat, bool isInput)
{
    if (pRequestedFormat == nullptr || ppSupportedFormat == nullptr)
        return E_POINTER;
    *ppSupportedFormat = nullptr;
    UNCOMPRESSEDAUDIOFORMAT format{};
    HRESULT hr = ReadUncompressedFormat(pRequestedFormat, format);
    if (FAILED(hr))
        return hr;
    hr = ValidateDefaultAPOFormat(format, isInput);
    if (FAILED(hr))
        return hr;
    bool changed = hr != S_OK;
    if (pOppositeFormat != nullptr) {
        UNCOMPRESSEDAUDIOFORMAT opposite{};
        hr = ReadUncompressedFormat(pOppositeFormat, opposite);
        if (SUCCEEDED(hr))
            hr = ValidateDefaultAPOFormat(opposite, !isInput);
        // Matching a side that is no stream of ours would give one that is not either.
        if (hr != S_OK)
            return FAILED(hr) ? hr : APOERR_FORMAT_NOT_SUPPORTED;
        const APO_FLAG flags = m_pRegProperties->Flags;
        if ((flags & APO_FLAG_FRAMESPERSECOND_MUST_MATCH) && format.fFramesPerSecond != opposite.fFramesPerSecond) {
            format.fFramesPerSecond = opposite.fFramesPerSecond;
            changed = true;
        }
        if ((flags & APO_FLAG_BITSPERSAMPLE_MUST_MATCH) && format.dwValidBitsPerSample != opposite.dwValidBitsPerSample) {
            format.dwValidBitsPerSample = opposite.dwValidBitsPerSample;
            changed = true;
        }
        if ((flags & APO_FLAG_SAMPLESPERFRAME_MUST_MATCH) && format.dwSamplesPerFrame != opposite.dwSamplesPerFrame) {
            format.dwSamplesPerFrame = opposite.dwSamplesPerFrame;
            format.dwChannelMask = opposite.dwChannelMask;
            changed = true;
        }
    }
    return HandBackMediaType(pRequestedFormat, format, changed, ppSupportedFormat);
}

HRESULT CBaseAudioProcessingObject::ValidateConnections(UINT32 count, APO_CONNECTION_DESCRIPTOR** connections,
                                                        UINT32 minimum, UINT32 maximum)
{
    if (count < minimum || count > maximum || count == 0)
        return APOERR_NUM_CONNECTIONS_INVALID;
    if (connections == nullptr)
        return E_POINTER;
    for (UINT32 i = 0; i < count; ++i) {
        // The signature field is not looked at: it is documented for the
        // per-call records only, and a lock refused for it would silence the
        // effect on every machine whose engine leaves it unset.
        if (connections[i] == nullptr || connections[i]->pFormat == nullptr)
            return E_POINTER;
    }
    return S_OK;
}

// A format the object would change is not one it can lock with.
HRESULT CBaseAudioProcessingObject::ValidateFormats(APO_CONNECTION_DESCRIPTOR& input,
                                                    APO_CONNECTION_DESCRIPTOR& output)
{
    IAudioMediaType* supported = nullptr;
    HRESULT hr = IsInputFormatSupported(output.pFormat, input.pFormat, &supported);
    if (supported != nullptr)
        supported->Release();
    if (hr == S_OK) {
        supported = nullptr;
        hr = IsOutputFormatSupported(input.pFormat, output.pFormat, &supported);
        if (supported != nullptr)
            supported->Release();
    }
    if (hr == S_OK && output.u32MaxFrameCount < CalcOutputFrames(input.u32MaxFrameCount))
        hr = APOERR_INVALID_OUTPUT_MAXFRAMECOUNT;
    return hr == S_FALSE ? APOERR_FORMAT_NOT_SUPPORTED : hr;
}
