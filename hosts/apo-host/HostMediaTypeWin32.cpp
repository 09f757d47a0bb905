/*
 * Implements the COM object that describes a stream format to the effect. It holds the format in
 * two forms, the record it was given and a WAVEFORMATEXTENSIBLE derived from it once in the
 * constructor, and its getters hand out one or the other. Neither form changes after construction.
 * FloatStreamFormat fills a record for 32-bit float frames, and CreateHostMediaType wraps a record
 * in a new object that deletes itself when its last reference is released.
 */
#include "hosts/apo-host/HostMediaTypeWin32.h"

#include <mmreg.h>

#include <cstring>
#include <new>

namespace {

class CHostMediaType final : public IAudioMediaType {
public:
    explicit CHostMediaType(const UNCOMPRESSEDAUDIOFORMAT& format) : format_(format)
    {
        WAVEFORMATEX& base = wave_.Format;
        base.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
        base.nChannels = static_cast<WORD>(format.dwSamplesPerFrame);
        base.nSamplesPerSec = static_cast<DWORD>(format.fFramesPerSecond);
        base.wBitsPerSample = static_cast<WORD>(format.dwBytesPerSampleContainer * 8);
        // A frame is one sample of each channel: 6 channels of 4 bytes give 24 bytes, and at 48000
        // Hz that makes 1152000 bytes a second below.
        base.nBlockAlign = static_cast<WORD>(format.dwSamplesPerFrame * format.dwBytesPerSampleContainer);
        base.nAvgBytesPerSec = base.nSamplesPerSec * base.nBlockAlign;
        // Counts only the bytes that follow the WAVEFORMATEX part: 40 - 18 = 22.
        base.cbSize = sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX);
        wave_.Samples.wValidBitsPerSample = static_cast<WORD>(format.dwValidBitsPerSample);
        wave_.dwChannelMask = format.dwChannelMask;
        wave_.SubFormat = format.guidFormatType;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid != IID_IUnknown && iid != IID_IAudioMediaType) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        // The pointer handed out carries its own reference, which the caller has to release.
        AddRef();
        *object = static_cast<IAudioMediaType*>(this);
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references_); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is kept in a local because the members are gone after the delete.
        const ULONG left = InterlockedDecrement(&references_);
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE IsCompressedFormat(BOOL* compressed) override
    {
        if (!compressed)
            return E_POINTER;
        *compressed = FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsEqual(IAudioMediaType* other, DWORD* flags) override
    {
        if (!other || !flags)
            return E_POINTER;
        const WAVEFORMATEX* theirs = other->GetAudioFormat();
        *flags = 0;
        // Without a wave format on the other side there is nothing to compare, so no flag is set.
        if (!theirs)
            return S_FALSE;
        if (theirs->wFormatTag == wave_.Format.wFormatTag)
            *flags |= AUDIOMEDIATYPE_EQUAL_FORMAT_TYPES;
        // The equal cbSize has to be tested first: it shows that the other format has the
        // extension too, so memcmp does not read past its end.
        if (theirs->cbSize == wave_.Format.cbSize &&
            std::memcmp(theirs, &wave_, sizeof wave_) == 0)
            *flags |= AUDIOMEDIATYPE_EQUAL_FORMAT_DATA | AUDIOMEDIATYPE_EQUAL_FORMAT_USER_DATA;
        return *flags == (AUDIOMEDIATYPE_EQUAL_FORMAT_TYPES | AUDIOMEDIATYPE_EQUAL_FORMAT_DATA |
                          AUDIOMEDIATYPE_EQUAL_FORMAT_USER_DATA)
                   ? S_OK
                   : S_FALSE;
    }
    // The pointer leads into this object and is valid only as long as the object lives.
    const WAVEFORMATEX* STDMETHODCALLTYPE GetAudioFormat() override { return &wave_.Format; }
    HRESULT STDMETHODCALLTYPE GetUncompressedAudioFormat(UNCOMPRESSEDAUDIOFORMAT* format) override
    {
        if (!format)
            return E_POINTER;
        *format = format_;
        return S_OK;
    }

private:
    // The creator owns this first reference and must not add one for itself.
    LONG references_ = 1;
    UNCOMPRESSEDAUDIOFORMAT format_;
    WAVEFORMATEXTENSIBLE wave_{};
};

}  // namespace

UNCOMPRESSEDAUDIOFORMAT FloatStreamFormat(uint32_t channels, uint32_t channelMask, uint32_t rate)
{
    UNCOMPRESSEDAUDIOFORMAT format{};
    format.guidFormatType = kIeeeFloatSubFormat;
    format.dwSamplesPerFrame = channels;
    format.dwBytesPerSampleContainer = sizeof(float);
    format.dwValidBitsPerSample = 32;
    format.fFramesPerSecond = static_cast<float>(rate);
    format.dwChannelMask = channelMask;
    return format;
}

IAudioMediaType* CreateHostMediaType(const UNCOMPRESSEDAUDIOFORMAT& format)
{
    // The nothrow form gives null when memory runs out, where a plain new would throw.
    return new (std::nothrow) CHostMediaType(format);
}
