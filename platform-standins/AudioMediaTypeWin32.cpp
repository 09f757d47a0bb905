#include "platform-standins/AudioMediaTypeWin32.h"

#include "platform-standins/ComObjectWin32.h"

#include <mmreg.h>


namespace {

bool SameFormat(const UNCOMPRESSEDAUDIOFORMAT& a, const UNCOMPRESSEDAUDIOFORMAT& b)
{
    return IsEqualGUID(a.guidFormatType, b.guidFormatType) && a.dwSamplesPerFrame == b.dwSamplesPerFrame &&
           a.dwBytesPerSampleContainer == b.dwBytesPerSampleContainer &&
           a.dwValidBitsPerSample == b.dwValidBitsPerSample && a.fFramesPerSecond == b.fFramesPerSecond &&
           a.dwChannelMask == b.dwChannelMask;
}

// The WAVEFORMATEX view that GetAudioFormat hands out. Fields that cannot
// hold the format (more than 65535 channels, a container too wide for a
// block, more bytes per second than 32 bits count) saturate: the
// uncompressed record stays the format's one truth.
WAVEFORMATEXTENSIBLE ToWaveFormat(const UNCOMPRESSEDAUDIOFORMAT& f)
{
    auto word = [](UINT64 v) { return static_cast<WORD>(v > 0xFFFF ? 0xFFFF : v); };
    WAVEFORMATEXTENSIBLE w{};
    w.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    w.Format.nChannels = word(f.dwSamplesPerFrame);
    w.Format.nSamplesPerSec = f.fFramesPerSecond > 0.0f && f.fFramesPerSecond < 4294967040.0f
                                  ? static_cast<DWORD>(f.fFramesPerSecond)
                                  : 0;
    w.Format.wBitsPerSample = word(UINT64{f.dwBytesPerSampleContainer} * 8);
    const UINT64 frameBytes = UINT64{f.dwBytesPerSampleContainer} * f.dwSamplesPerFrame;
    w.Format.nBlockAlign = word(frameBytes);
    w.Format.nAvgBytesPerSec = frameBytes != 0 && w.Format.nSamplesPerSec > 0xFFFFFFFFull / frameBytes
                                   ? 0xFFFFFFFF
                                   : static_cast<DWORD>(frameBytes * w.Format.nSamplesPerSec);
    w.Format.cbSize = sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX);
    w.Samples.wValidBitsPerSample = word(f.dwValidBitsPerSample);
    w.dwChannelMask = f.dwChannelMask;
    w.SubFormat = f.guidFormatType;
    return w;
}

class CAudioMediaType : public CComObjectRootEx, public IAudioMediaType {
public:
    explicit CAudioMediaType(const UNCOMPRESSEDAUDIOFORMAT& format) : format_(format), wave_(ToWaveFormat(format)) {}

    static const ComInterfaceEntry* GetEntries()
    {
        static const ComInterfaceEntry entries[] = {
            {&IID_IAudioMediaType, &ComCastTo<IAudioMediaType, CAudioMediaType>},
            {nullptr, nullptr},
        };
        return entries;
    }

    STDMETHODIMP IsCompressedFormat(BOOL* pfCompressed) override
    {
        if (pfCompressed == nullptr)
            return E_POINTER;
        *pfCompressed = FALSE;
        return S_OK;
    }
    // S_OK when `other` describes the same stream, else S_FALSE; the flags
    // say which parts agree.
    STDMETHODIMP IsEqual(IAudioMediaType* other, DWORD* pdwFlags) override
    {
        if (other == nullptr || pdwFlags == nullptr)
            return E_POINTER;
        UNCOMPRESSEDAUDIOFORMAT theirs{};
        HRESULT hr = other->GetUncompressedAudioFormat(&theirs);
        if (FAILED(hr))
            return hr;
        *pdwFlags = 0;
        if (IsEqualGUID(theirs.guidFormatType, format_.guidFormatType))
            *pdwFlags |= AUDIOMEDIATYPE_EQUAL_FORMAT_TYPES;
        if (SameFormat(theirs, format_))
            *pdwFlags |= AUDIOMEDIATYPE_EQUAL_FORMAT_DATA | AUDIOMEDIATYPE_EQUAL_FORMAT_USER_DATA;
        return SameFormat(theirs, format_) ? S_OK : S_FALSE;
    }
    STDMETHODIMP_(const WAVEFORMATEX*) GetAudioFormat() override { return &wave_.Format; }
    STDMETHODIMP GetUncompressedAudioFormat(UNCOMPRESSEDAUDIOFORMAT* pFormat) override
    {
        if (pFormat == nullptr)
            return E_POINTER;
        *pFormat = format_;
        return S_OK;
    }

private:
    const UNCOMPRESSEDAUDIOFORMAT format_;
    const WAVEFORMATEXTENSIBLE wave_;
};

}  // namespace

HRESULT CreateAudioMediaTypeFromUncompressedAudioFormat(const UNCOMPRESSEDAUDIOFORMAT* pFormat,
                                                        IAudioMediaType** ppIAudioMediaType)
{
    if (ppIAudioMediaType == nullptr)
        return E_POINTER;
    *ppIAudioMediaType = nullptr;
    if (pFormat == nullptr)
        return E_POINTER;
    return ComCreateWrapped<CComObject<CAudioMediaType>>(IID_IAudioMediaType,
                                                          reinterpret_cast<void**>(ppIAudioMediaType), *pFormat);
}

HRESULT ReadUncompressedFormat(IAudioMediaType* type, UNCOMPRESSEDAUDIOFORMAT& format)
{
    return type != nullptr ? type->GetUncompressedAudioFormat(&format) : E_POINTER;
}

HRESULT HandBackMediaType(IAudioMediaType* requested, const UNCOMPRESSEDAUDIOFORMAT& format, bool changed,
                          IAudioMediaType** supported)
{
    if (!changed) {
        requested->AddRef();
        *supported = requested;
        return S_OK;
    }
    HRESULT hr = CreateAudioMediaTypeFromUncompressedAudioFormat(&format, supported);
    return SUCCEEDED(hr) ? S_FALSE : hr;
}
