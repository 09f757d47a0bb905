/*
 * Takes one audio effect through its COM life and reports the first step that fails as text in
 * `error`. Create has to succeed first, because CheckRegistration, Initialize and Start call
 * through the interface pointers it fills. Start negotiates both formats, locks the effect and
 * keeps the buffer pointers that Process passes on for each period; Stop undoes the lock.
 * CRegistrationCheck compares registry values with the properties the object reports. The host's
 * own reference to the DLL outlives its references to the object, so the code of the effect is
 * still loaded while the last of them is dropped.
 */
#include "hosts/apo-host/EffectHostWin32.h"

#include "APO/OrvaneAPOComIdsWin32.h"
#include "hosts/apo-host/HostMediaTypeWin32.h"
#include "hosts/apo-host/SystemProgramWin32.h"

#include <cstdio>
#include <vector>

namespace {

constexpr uint32_t kOutputChannels = 2;
// Bits 0 and 1, front left and front right: as many bits as kOutputChannels has channels, so
// change the two together.
constexpr uint32_t kOutputMask = 0x3;

std::wstring GuidText(const GUID& guid)
{
    // The braced text form of a GUID has 38 characters, 39 with its terminator, so the call fits.
    wchar_t text[40];
    StringFromGUID2(guid, text, 40);
    return text;
}

std::string FormatText(const UNCOMPRESSEDAUDIOFORMAT& format)
{
    char text[96];
    // Stereo 32-bit float at 48 kHz reads "ch(2) mask(0x3) at 48000 Hz, 32-bit". The size argument
    // makes snprintf cut longer text instead of writing past the array.
    std::snprintf(text, sizeof text, "ch(%u) mask(0x%x) at %.0f Hz, %u-bit",
                  static_cast<unsigned>(format.dwSamplesPerFrame),
                  static_cast<unsigned>(format.dwChannelMask),
                  static_cast<double>(format.fFramesPerSecond),
                  static_cast<unsigned>(format.dwValidBitsPerSample));
    return text;
}

bool SameFormat(const UNCOMPRESSEDAUDIOFORMAT& a, const UNCOMPRESSEDAUDIOFORMAT& b)
{
    // The rate is a float compared exactly, so an offer at a slightly different rate counts as
    // another format.
    return IsEqualGUID(a.guidFormatType, b.guidFormatType) &&
           a.dwSamplesPerFrame == b.dwSamplesPerFrame &&
           a.dwBytesPerSampleContainer == b.dwBytesPerSampleContainer &&
           a.dwValidBitsPerSample == b.dwValidBitsPerSample &&
           a.fFramesPerSecond == b.fFramesPerSecond && a.dwChannelMask == b.dwChannelMask;
}

// One value of the registration: compares and names the first difference.
class CRegistrationCheck {
public:
    explicit CRegistrationCheck(const std::wstring& key) : key_(key) {}

    void Dword(const wchar_t* name, DWORD expected)
    {
        DWORD value = 0;
        DWORD size = sizeof value;
        // RRF_RT_REG_DWORD makes the call fail for a value of another type, which is why a missing
        // value and a wrongly typed one share a message.
        const LONG result = RegGetValueW(HKEY_CLASSES_ROOT, key_.c_str(), name, RRF_RT_REG_DWORD,
                                         nullptr, &value, &size);
        if (result != ERROR_SUCCESS)
            Fail(name, "is missing or not a REG_DWORD");
        else if (value != expected)
            Fail(name, "is " + std::to_string(value) + " but the effect reports " +
                           std::to_string(expected));
    }
    void Text(const wchar_t* name, const std::wstring& expected)
    {
        const std::wstring value = String(name);
        // String returns an empty text after a failed read and has then set failed_; without this
        // test an expected empty text would look like a match and other texts like a second
        // difference.
        if (!failed_ && value != expected)
            Fail(name, "is \"" + Utf8FromWide(value) + "\" but the effect reports \"" + Utf8FromWide(expected) + "\"");
    }
    void Guid(const wchar_t* name, const GUID& expected)
    {
        const std::wstring value = String(name);
        CLSID stored{};
        // Parsing the stored text compares GUIDs by value, so hex digits in lower case match as
        // well. Text that is no GUID at all counts as a difference.
        if (!failed_ && (FAILED(CLSIDFromString(value.c_str(), &stored)) || !IsEqualGUID(stored, expected)))
            Fail(name, "is \"" + Utf8FromWide(value) + "\" but the effect reports " + Utf8FromWide(GuidText(expected)));
    }
    bool Failed(std::string& error) const
    {
        // Overwrites `error` in both cases: it becomes empty when no check has failed.
        error = error_;
        return failed_;
    }

private:
    std::wstring String(const wchar_t* name)
    {
        DWORD size = 0;
        // The first call passes no buffer and only asks for the size, which comes back in bytes,
        // not characters.
        if (RegGetValueW(HKEY_CLASSES_ROOT, key_.c_str(), name, RRF_RT_REG_SZ, nullptr, nullptr,
                         &size) != ERROR_SUCCESS) {
            Fail(name, "is missing or not a REG_SZ");
            return {};
        }
        // One element more than reported keeps the text terminated. For 10 characters and a
        // terminator the size is 22 bytes, which gives 11 + 1 = 12 elements, and the second call
        // is told 24 bytes.
        std::vector<wchar_t> text(size / sizeof(wchar_t) + 1, L'\0');
        size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
        if (RegGetValueW(HKEY_CLASSES_ROOT, key_.c_str(), name, RRF_RT_REG_SZ, nullptr,
                         text.data(), &size) != ERROR_SUCCESS) {
            Fail(name, "cannot be read");
            return {};
        }
        // Building the string from the pointer stops at the first null, which drops the terminator
        // and the spare element.
        return text.data();
    }
    void Fail(const wchar_t* name, const std::string& what)
    {
        // Later differences are ignored, so the message names the earliest one.
        if (failed_)
            return;
        failed_ = true;
        error_ = "audio-engine registration HKCR\\" + Utf8FromWide(key_) + ": " + Utf8FromWide(name) + " " + what;
    }

    std::wstring key_;
    bool failed_ = false;
    std::string error_;
};

}  // namespace

std::string HresultText(HRESULT hr)
{
    char text[16];
    // The cast to unsigned keeps the format matched to its argument, since an HRESULT is signed;
    // the result is "0x" and eight digits, padded with zeros.
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

CEffectHost::~CEffectHost()
{
    std::string ignored;
    // Has to come before Release, which clears the configuration_ pointer that unlocking goes
    // through. After an explicit Stop it does nothing, and a destructor has nobody to give the
    // message to.
    Stop(ignored);
    Release();
    // Comes last because Release still calls into the DLL for DllCanUnloadNow.
    if (module_)
        FreeLibrary(module_);
}

bool CEffectHost::Create(std::string& error)
{
    // An in-process server puts the object's code in this process, which the module lookup by
    // address further down depends on.
    HRESULT hr = CoCreateInstance(CLSID_OrvaneAPOLFX, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IAudioProcessingObject, &object_);
    if (FAILED(hr)) {
        error = "CoCreateInstance of " + Utf8FromWide(GuidText(CLSID_OrvaneAPOLFX)) + " failed (" +
                HresultText(hr) + "); is OrvaneAPO.dll registered?";
        return false;
    }
    hr = object_.As(&realtime_);
    if (SUCCEEDED(hr))
        hr = object_.As(&configuration_);
    if (FAILED(hr)) {
        error = "the effect lacks IAudioProcessingObjectRT or IAudioProcessingObjectConfiguration (" +
                HresultText(hr) + ")";
        return false;
    }
    // The DLL is the module that holds the code of the object's first method;
    // a reference of our own keeps it loaded for DllCanUnloadNow.
    void* firstMethod = (*reinterpret_cast<void***>(object_.Get()))[0];
    // Called without the flag that leaves the count unchanged, this raises the DLL's load count by
    // one; the FreeLibrary in the destructor pairs with it.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                            static_cast<LPCWSTR>(firstMethod), &module_)) {
        error = "cannot find the DLL of the effect (" + std::to_string(GetLastError()) + ")";
        return false;
    }
    return true;
}

bool CEffectHost::CheckRegistration(std::string& error)
{
    APO_REG_PROPERTIES* properties = nullptr;
    const HRESULT hr = object_->GetRegistrationProperties(&properties);
    if (FAILED(hr) || !properties) {
        error = "GetRegistrationProperties failed (" + HresultText(hr) + ")";
        return false;
    }
    CRegistrationCheck check(L"AudioEngine\\AudioProcessingObjects\\" + GuidText(properties->clsid));
    if (!IsEqualGUID(properties->clsid, CLSID_OrvaneAPOLFX)) {
        error = "GetRegistrationProperties reports the CLSID " + Utf8FromWide(GuidText(properties->clsid));
        // The record comes from the COM task allocator and belongs to the caller, so each way out
        // after a successful call frees it.
        CoTaskMemFree(properties);
        return false;
    }
    // A failed check does not end the sequence, but the first failure sets the message, so the
    // order of these calls decides which difference the user sees.
    check.Text(L"FriendlyName", properties->szFriendlyName);
    check.Text(L"Copyright", properties->szCopyrightInfo);
    check.Dword(L"MajorVersion", properties->u32MajorVersion);
    check.Dword(L"MinorVersion", properties->u32MinorVersion);
    check.Dword(L"Flags", properties->Flags);
    check.Dword(L"MinInputConnections", properties->u32MinInputConnections);
    check.Dword(L"MaxInputConnections", properties->u32MaxInputConnections);
    check.Dword(L"MinOutputConnections", properties->u32MinOutputConnections);
    check.Dword(L"MaxOutputConnections", properties->u32MaxOutputConnections);
    check.Dword(L"MaxInstances", properties->u32MaxInstances);
    check.Dword(L"NumAPOInterfaces", properties->u32NumAPOInterfaces);
    // The value names count from zero: APOInterface0, APOInterface1 and so on, up to the count the
    // effect itself reports.
    for (UINT32 i = 0; i < properties->u32NumAPOInterfaces; ++i)
        check.Guid((L"APOInterface" + std::to_wstring(i)).c_str(), properties->iidAPOInterfaceList[i]);
    CoTaskMemFree(properties);
    return !check.Failed(error);
}

bool CEffectHost::Initialize(std::string& error)
{
    APOInitSystemEffects init{};
    // The size covers the whole APOInitSystemEffects record, not just its APOInit header, and
    // agrees with the size passed to Initialize. The members not set here stay zero from the
    // braces above.
    init.APOInit.cbSize = sizeof init;
    init.APOInit.clsid = CLSID_OrvaneAPOLFX;
    const HRESULT hr = object_->Initialize(sizeof init, reinterpret_cast<BYTE*>(&init));
    if (FAILED(hr)) {
        error = "Initialize failed (" + HresultText(hr) + ")";
        return false;
    }
    return true;
}

bool CEffectHost::Start(const UNCOMPRESSEDAUDIOFORMAT& input, uint32_t maxFrames,
                        float* inputBuffer, float* outputBuffer, std::string& error)
{
    // The cast drops any fraction of the input rate, so input and output rates agree only for
    // whole numbers of hertz.
    const UNCOMPRESSEDAUDIOFORMAT output =
        FloatStreamFormat(kOutputChannels, kOutputMask, static_cast<uint32_t>(input.fFramesPerSecond));
    // Attach takes over the one reference a new media type starts with. Plain assignment would add
    // a second one, and the object would never be deleted.
    inputType_.Attach(CreateHostMediaType(input));
    outputType_.Attach(CreateHostMediaType(output));
    if (!inputType_ || !outputType_) {
        error = "out of memory";
        return false;
    }

    Microsoft::WRL::ComPtr<IAudioMediaType> supported;
    // The opposite side's format comes first: the output type, then the input type being asked
    // about.
    HRESULT hr = object_->IsInputFormatSupported(outputType_.Get(), inputType_.Get(), &supported);
    if (FAILED(hr)) {
        error = "IsInputFormatSupported refused " + FormatText(input) + " (" + HresultText(hr) + ")";
        return false;
    }
    UNCOMPRESSEDAUDIOFORMAT offered{};
    if (!supported || FAILED(supported->GetUncompressedAudioFormat(&offered))) {
        error = "IsInputFormatSupported gave no readable format";
        return false;
    }
    // S_FALSE is a success code that means a different format is suggested, so FAILED alone would
    // let it through. SameFormat also catches an S_OK that comes with a changed format.
    if (hr != S_OK || !SameFormat(offered, input)) {
        error = "OrvaneAPO does not take " + FormatText(input) + " against a stereo output; it offers " +
                FormatText(offered) + " (convert IN to that)";
        return false;
    }
    supported.Reset();
    hr = object_->IsOutputFormatSupported(inputType_.Get(), outputType_.Get(), &supported);
    // Here too S_FALSE counts as a refusal, because the host writes no format but this one.
    if (hr != S_OK) {
        error = "IsOutputFormatSupported did not accept " + FormatText(output) + " (" +
                HresultText(hr) + ")";
        return false;
    }

    // The descriptors are locals of this call, while the media types they point to are members
    // that stay alive until Stop or Release.
    APO_CONNECTION_DESCRIPTOR in{APO_CONNECTION_BUFFER_TYPE_EXTERNAL,
                                 reinterpret_cast<UINT_PTR>(inputBuffer), maxFrames,
                                 inputType_.Get(), APO_CONNECTION_DESCRIPTOR_SIGNATURE};
    APO_CONNECTION_DESCRIPTOR out{APO_CONNECTION_BUFFER_TYPE_EXTERNAL,
                                  reinterpret_cast<UINT_PTR>(outputBuffer), maxFrames,
                                  outputType_.Get(), APO_CONNECTION_DESCRIPTOR_SIGNATURE};
    APO_CONNECTION_DESCRIPTOR* inputs[] = {&in};
    APO_CONNECTION_DESCRIPTOR* outputs[] = {&out};
    hr = configuration_->LockForProcess(1, inputs, 1, outputs);
    if (FAILED(hr)) {
        error = "LockForProcess failed (" + HresultText(hr) + ")";
        return false;
    }
    // Set only once the lock has succeeded, so Stop never unlocks an effect that was not locked.
    locked_ = true;
    inputBuffer_ = inputBuffer;
    outputBuffer_ = outputBuffer;
    return true;
}

bool CEffectHost::Process(uint32_t frames, std::string& error)
{
    // Start must have succeeded before, and `frames` must not exceed the `maxFrames` given there,
    // which is the size the effect was locked with.
    APO_CONNECTION_PROPERTY in{reinterpret_cast<uintptr_t>(inputBuffer_), frames, BUFFER_VALID,
                               APO_CONNECTION_PROPERTY_SIGNATURE};
    // Starts as empty and invalid so that an effect that leaves the property alone is noticed:
    // after a call with 480 frames it would still say 0 frames and BUFFER_INVALID, and the check
    // below fails. An output marked BUFFER_SILENT fails as well.
    APO_CONNECTION_PROPERTY out{reinterpret_cast<uintptr_t>(outputBuffer_), 0, BUFFER_INVALID,
                                APO_CONNECTION_PROPERTY_SIGNATURE};
    APO_CONNECTION_PROPERTY* inputs[] = {&in};
    APO_CONNECTION_PROPERTY* outputs[] = {&out};
    realtime_->APOProcess(1, inputs, 1, outputs);
    if (out.u32ValidFrameCount != frames || out.u32BufferFlags != BUFFER_VALID) {
        error = "APOProcess of " + std::to_string(frames) + " valid frames left the output at " +
                std::to_string(out.u32ValidFrameCount) + " frames with flags " +
                std::to_string(out.u32BufferFlags);
        return false;
    }
    return true;
}

bool CEffectHost::Stop(std::string& error)
{
    if (!locked_)
        return true;
    // Cleared before the call, so a failed unlock is reported once and not tried again by the
    // destructor.
    locked_ = false;
    const HRESULT hr = configuration_->UnlockForProcess();
    inputType_.Reset();
    outputType_.Reset();
    if (FAILED(hr)) {
        error = "UnlockForProcess failed (" + HresultText(hr) + ")";
        return false;
    }
    return true;
}

// Does not unlock: call Stop first if the effect is locked. module_ is kept, since the answer
// returned here comes from an export of that DLL.
HRESULT CEffectHost::Release()
{
    inputType_.Reset();
    outputType_.Reset();
    configuration_.Reset();
    realtime_.Reset();
    object_.Reset();
    return CanUnloadNow();
}

HRESULT CEffectHost::CanUnloadNow() const
{
    using CanUnloadNowFunction = HRESULT(STDAPICALLTYPE*)();
    // Through void*: FARPROC is a placeholder type for every export.
    const auto canUnloadNow =
        module_ ? reinterpret_cast<CanUnloadNowFunction>(
                      reinterpret_cast<void*>(GetProcAddress(module_, "DllCanUnloadNow")))
                : nullptr;
    // E_NOTIMPL stands for no module or no such export, so S_OK can only be the DLL's own answer.
    return canUnloadNow ? canUnloadNow() : E_NOTIMPL;
}

std::wstring CEffectHost::ModulePath() const
{
    // Starts empty, so the result is an empty string before Create has found the module.
    wchar_t path[MAX_PATH] = L"";
    if (module_)
        GetModuleFileNameW(module_, path, MAX_PATH);
    return path;
}
