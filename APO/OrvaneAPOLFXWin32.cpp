#include "APO/OrvaneAPOLFXWin32.h"

#include "APO/OrvaneAPOVersion.h"
#include "core/mixer/ChannelMask.h"
#include "common/log/Logger.h"
#include "platform-standins/AudioMediaTypeWin32.h"

#include <algorithm>
#include <new>

#define ORVANE_RT_CODE __attribute__((section("RT_CODE")))
#define ORVANE_RT_CONST __attribute__((section("RT_CONST")))
#define ORVANE_RT_DATA __attribute__((section("RT_DATA")))

namespace {

constexpr const char* kSource = "OrvaneAPOLFX";

// mingw's uuid library lacks this platform id.
constexpr IID kIidMMNotificationClient = {
    0x7991EEC9, 0x7E89, 0x4D85, {0x83, 0x90, 0x6C, 0x70, 0x3C, 0xEC, 0x60, 0xC0}};

ORVANE_RT_CONST const ComInterfaceEntry kInterfaceMap[] = {
    {&IID_IOrvaneAPOLFX, &ComCastTo<IOrvaneAPOLFX, COrvaneAPOLFX>},
    {&IID_IAudioSystemEffects, &ComCastTo<IAudioSystemEffects, COrvaneAPOLFX>},
    {&kIidMMNotificationClient, &ComCastTo<IMMNotificationClient, COrvaneAPOLFX>},
    {&IID_IAudioProcessingObjectRT, &ComCastTo<IAudioProcessingObjectRT, COrvaneAPOLFX>},
    {&IID_IAudioProcessingObject, &ComCastTo<IAudioProcessingObject, COrvaneAPOLFX>},
    {&IID_IAudioProcessingObjectConfiguration, &ComCastTo<IAudioProcessingObjectConfiguration, COrvaneAPOLFX>},
    {nullptr, nullptr},
};

}  // namespace

ORVANE_RT_DATA APO_REG_PROPERTIES g_OrvaneAPORegProperties = {
    CLSID_OrvaneAPOLFX,
    static_cast<APO_FLAG>(APO_FLAG_INPLACE | APO_FLAG_FRAMESPERSECOND_MUST_MATCH | APO_FLAG_BITSPERSAMPLE_MUST_MATCH),
    L"COrvaneAPOLFX",
    ORVANE_APO_COPYRIGHT_W,
    1,           // major version
    0,           // minor version
    1,           // minimum input connections
    1,           // maximum input connections
    1,           // minimum output connections
    1,           // maximum output connections
    0xFFFFFFFF,  // instances: no limit
    1,           // interfaces
    {IID_IOrvaneAPOLFX},
};

COrvaneAPOLFX::COrvaneAPOLFX() : CBaseAudioProcessingObject(&g_OrvaneAPORegProperties) {}

COrvaneAPOLFX::~COrvaneAPOLFX()
{
    filterLoader_.Stop();
    if (m_bIsInitialized) {
        properties_.UnregisterNotificationCallback();
        deviceEnumerator_->UnregisterEndpointNotificationCallback(this);
    }
    pipeline_.reset();
    if (deviceEnumerator_ != nullptr)
        deviceEnumerator_->Release();
}

const ComInterfaceEntry* COrvaneAPOLFX::GetEntries()
{
    return kInterfaceMap;
}

STDMETHODIMP COrvaneAPOLFX::Initialize(UINT32 cbDataSize, BYTE* pbyData)
{
    LogWrite(LOG_TRACE, kSource, 366, this, L"--> COrvaneAPOLFX::Initialize");
    HRESULT hr = S_OK;
    // A second Initialize would register a second watch and endpoint
    // callback that destruction never ends.
    if (m_bIsInitialized)
        hr = APOERR_ALREADY_INITIALIZED;
    else if (pbyData == nullptr)
        hr = E_INVALIDARG;
    else if (cbDataSize == 0)
        hr = E_POINTER;
    else if (cbDataSize != sizeof(APOInitSystemEffects))
        hr = E_INVALIDARG;
    if (SUCCEEDED(hr)) {
        pipeline_.reset(new (std::nothrow) CProcessingPipeline(this));
        if (!pipeline_)
            hr = E_OUTOFMEMORY;
    }
    if (SUCCEEDED(hr) && deviceEnumerator_ == nullptr)
        hr = CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                              reinterpret_cast<void**>(&deviceEnumerator_));
    if (SUCCEEDED(hr)) {
        properties_.RegisterNotificationCallback();
        hr = deviceEnumerator_->RegisterEndpointNotificationCallback(this);
    }
    if (SUCCEEDED(hr)) {
        m_bIsInitialized = true;
        pipeline_->Restart();
        filterLoader_.Start(pipeline_->Virtualizer());
        LogWrite(LOG_TRACE, kSource, 394, this, L"<-- COrvaneAPOLFX::Initialize");
    }
    return hr;
}

STDMETHODIMP COrvaneAPOLFX::IsInputFormatSupported(IAudioMediaType* pOppositeFormat,
                                                   IAudioMediaType* pRequestedInputFormat,
                                                   IAudioMediaType** ppSupportedInputFormat)
{
    if (pRequestedInputFormat == nullptr || ppSupportedInputFormat == nullptr)
        return E_POINTER;
    *ppSupportedInputFormat = nullptr;
    UNCOMPRESSEDAUDIOFORMAT requested{};
    HRESULT hr = ReadUncompressedFormat(pRequestedInputFormat, requested);
    if (FAILED(hr))
        return hr;
    LogWrite(LOG_DEBUG, kSource, 501, this, L"Requested input format: ch(%d) mask (0x%x)",
             static_cast<int>(requested.dwSamplesPerFrame), requested.dwChannelMask);
    bool changed = ValidateDefaultAPOFormat(requested, true) != S_OK;
    if (pOppositeFormat != nullptr) {
        UNCOMPRESSEDAUDIOFORMAT opposite{};
        hr = ReadUncompressedFormat(pOppositeFormat, opposite);
        if (SUCCEEDED(hr))
            hr = ValidateDefaultAPOFormat(opposite, false);
        if (hr != S_OK)
            return FAILED(hr) ? hr : APOERR_FORMAT_NOT_SUPPORTED;
        if (requested.fFramesPerSecond != opposite.fFramesPerSecond) {
            requested.fFramesPerSecond = opposite.fFramesPerSecond;
            changed = true;
        }
        const bool masksDiffer = requested.dwChannelMask != 0 && opposite.dwChannelMask != 0 &&
                                 requested.dwChannelMask != opposite.dwChannelMask;
        if (requested.dwSamplesPerFrame != opposite.dwSamplesPerFrame || masksDiffer) {
            const bool supported = IsChannelMaskSupported(requested.dwChannelMask);
            LogWrite(LOG_DEBUG, kSource, 485, this, L"Channel mask supported: %s", supported ? L"yes" : L"no");
            if (!supported) {
                const uint32_t suggested = SuggestChannelMask(requested.dwSamplesPerFrame, requested.dwChannelMask);
                if (suggested != 0) {
                    requested.dwChannelMask = suggested;
                } else {
                    requested.dwSamplesPerFrame = opposite.dwSamplesPerFrame;
                    requested.dwChannelMask = opposite.dwChannelMask;
                }
                LogWrite(LOG_DEBUG, kSource, 539, this, L"Suggested format: ch(%d) mask (0x%x)",
                         static_cast<int>(requested.dwSamplesPerFrame), requested.dwChannelMask);
                changed = true;
            }
        }
    }
    return HandBackMediaType(pRequestedInputFormat, requested, changed, ppSupportedInputFormat);
}

STDMETHODIMP COrvaneAPOLFX::LockForProcess(UINT32 u32NumInputConnections,
                                           APO_CONNECTION_DESCRIPTOR** ppInputConnections,
                                           UINT32 u32NumOutputConnections,
                                           APO_CONNECTION_DESCRIPTOR** ppOutputConnections)
{
    LogWrite(LOG_INFO, kSource, 568, this, L"Locking for process");
    HRESULT hr = CBaseAudioProcessingObject::LockForProcess(u32NumInputConnections, ppInputConnections,
                                                            u32NumOutputConnections, ppOutputConnections);
    if (SUCCEEDED(hr))
        hr = ReadUncompressedFormat(ppInputConnections[0]->pFormat, inputFormat_);
    if (SUCCEEDED(hr))
        hr = ReadUncompressedFormat(ppOutputConnections[0]->pFormat, outputFormat_);
    if (SUCCEEDED(hr)) {
        inputChannelCount_ = inputFormat_.dwSamplesPerFrame;
        outputChannelCount_ = outputFormat_.dwSamplesPerFrame;
        maxFrameCount_ = std::min(ppInputConnections[0]->u32MaxFrameCount, ppOutputConnections[0]->u32MaxFrameCount);
        LogWrite(LOG_DEBUG, kSource, 579, this, L"Input : ch(%d), mask(0x%x)", static_cast<int>(inputChannelCount_),
                 inputFormat_.dwChannelMask);
        LogWrite(LOG_DEBUG, kSource, 580, this, L"Output: ch(%d), mask(0x%x)", static_cast<int>(outputChannelCount_),
                 outputFormat_.dwChannelMask);
        hr = S_OK;
    }
    return hr;
}

STDMETHODIMP COrvaneAPOLFX::UnlockForProcess()
{
    return CBaseAudioProcessingObject::UnlockForProcess();
}

ORVANE_RT_CODE STDMETHODIMP_(void) COrvaneAPOLFX::APOProcess(UINT32 u32NumInputConnections,
                                                             APO_CONNECTION_PROPERTY** ppInputConnections,
                                                             UINT32 u32NumOutputConnections,
                                                             APO_CONNECTION_PROPERTY** ppOutputConnections)
{
    if (!m_bIsLocked || !pipeline_ || u32NumInputConnections == 0 || ppInputConnections == nullptr ||
        ppInputConnections[0] == nullptr)
        return;
    const APO_CONNECTION_PROPERTY& input = *ppInputConnections[0];
    APO_CONNECTION_PROPERTY* output =
        u32NumOutputConnections > 0 && ppOutputConnections != nullptr ? ppOutputConnections[0] : nullptr;
    if (input.u32BufferFlags == BUFFER_VALID && input.u32ValidFrameCount > 0) {
        if (input.pBuffer == 0 || input.u32ValidFrameCount > maxFrameCount_)
            return;
        // An output without a buffer is no output to play into.
        if (output != nullptr && output->pBuffer == 0)
            output = nullptr;
    }

    properties_.PollForChange();
    PipelineSettings settings;
    settings.virtualizerEnabled = properties_.IsVirtualizerEnabled();
    settings.upmixSettings = properties_.GetUpmixSettings();
    settings.incomingCapture = properties_.IsIncomingCaptureOn();
    settings.outgoingCapture = properties_.IsOutgoingCaptureOn();
    settings.outputPath = properties_.OutputPath();

    InputBlock block;
    block.samples = reinterpret_cast<const float*>(input.pBuffer);
    block.frames = input.u32ValidFrameCount;
    block.state = input.u32BufferFlags == BUFFER_VALID    ? BlockState::Valid
                  : input.u32BufferFlags == BUFFER_SILENT ? BlockState::Silent
                                                          : BlockState::Invalid;
    float* samples = output != nullptr ? reinterpret_cast<float*>(output->pBuffer) : nullptr;
    const BlockState played = pipeline_->Process(settings, inputFormat_, outputChannelCount_, block, samples);
    // The effect never changes the number of frames.
    if (played != BlockState::Invalid && output != nullptr) {
        output->u32ValidFrameCount = input.u32ValidFrameCount;
        output->u32BufferFlags = input.u32BufferFlags;
    }
}

STDMETHODIMP COrvaneAPOLFX::OnDeviceStateChanged(LPCWSTR, DWORD)
{
    return S_OK;
}

STDMETHODIMP COrvaneAPOLFX::OnDeviceAdded(LPCWSTR)
{
    return S_OK;
}

STDMETHODIMP COrvaneAPOLFX::OnDeviceRemoved(LPCWSTR)
{
    return S_OK;
}

STDMETHODIMP COrvaneAPOLFX::OnDefaultDeviceChanged(EDataFlow, ERole, LPCWSTR)
{
    return S_OK;
}

STDMETHODIMP COrvaneAPOLFX::OnPropertyValueChanged(LPCWSTR, const PROPERTYKEY)
{
    return S_OK;
}
