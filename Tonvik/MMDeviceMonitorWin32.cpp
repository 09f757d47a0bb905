/*
 * Answers whether the headset is among the active playback endpoints and turns endpoint state
 * changes into window messages. Register creates the enumerator that FindHeadset also needs, so it
 * comes first, on a thread where COM is initialised. State changes arrive on another thread and
 * are only posted to the published window, and the receiver has to call FindHeadset again to learn
 * what changed. Unregister must run before the last reference is dropped, since the enumerator
 * holds no reference of its own on the callback object.
 */
#include "Tonvik/MMDeviceMonitorWin32.h"

#include "Tonvik/HeadsetIdentity.h"
#include "Tonvik/InstanceIdMatch.h"
#include "Tonvik/TonvikMessagesWin32.h"

#include <devicetopology.h>
#include <propidl.h>
#include <wrl/client.h>

using Microsoft::WRL::ComPtr;

namespace {

// One slot for the whole process, shared by every monitor object: publishing a second window
// replaces the first.
std::atomic<HWND> g_headsetWindow{nullptr};

// DEVPKEY_Device_InstanceId: the device's instance identifier, a wide string.
constexpr PROPERTYKEY kInstanceIdKey = {
    {0x78C34FC8, 0x104A, 0x4ACA, {0x9E, 0xA4, 0x52, 0x4D, 0x52, 0x99, 0x6E, 0x57}}, 256};

// CLSID_MMDeviceEnumerator.
constexpr CLSID kDeviceEnumeratorClass = {
    0xBCDE0395, 0xE52F, 0x467C, {0x8E, 0x3D, 0xC4, 0x57, 0x92, 0x91, 0x69, 0x2E}};

}  // namespace

void PublishHeadsetWindow(HWND window) noexcept
{
    g_headsetWindow.store(window);
}

// Runs from the final Release, which must come before COM is uninitialised on that thread, because
// the enumerator is released here.
CMMDeviceMonitor::~CMMDeviceMonitor()
{
    if (enumerator_ != nullptr) {
        enumerator_->Release();
    }
}

HRESULT CMMDeviceMonitor::Register() noexcept
{
    HRESULT hr = S_OK;
    // An enumerator left from an earlier call is reused; hr is then still S_OK and only the
    // registration is repeated.
    if (enumerator_ == nullptr) {
        hr = CoCreateInstance(kDeviceEnumeratorClass, nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                              reinterpret_cast<void**>(&enumerator_));
    }
    if (SUCCEEDED(hr)) {
        hr = enumerator_->RegisterEndpointNotificationCallback(this);
    }
    registered_ = SUCCEEDED(hr) ? 1 : 0;
    return hr;
}

void CMMDeviceMonitor::Unregister() noexcept
{
    // The enumerator is kept, so FindHeadset still works afterwards and Register can be called
    // again.
    if (registered_ != 0) {
        enumerator_->UnregisterEndpointNotificationCallback(this);
        registered_ = 0;
    }
}

HRESULT CMMDeviceMonitor::FindHeadset(bool& present) noexcept
{
    present = false;
    if (enumerator_ == nullptr) {
        return E_POINTER;
    }
    ComPtr<IMMDeviceCollection> endpoints;
    HRESULT hr = enumerator_->EnumAudioEndpoints(eRender, DEVICE_STATE_ACTIVE, &endpoints);
    UINT count = 0;
    if (SUCCEEDED(hr)) {
        hr = endpoints->GetCount(&count);
    }
    // Stops at the first match. With three endpoints, a failure at index 0 or 1 is dropped, while
    // one at index 2 becomes the result, with `present` still false.
    for (UINT index = 0; SUCCEEDED(hr) && index < count && !present; ++index) {
        HRESULT endpointResult = IsHeadsetEndpoint(endpoints.Get(), index, present);
        // One endpoint that cannot be examined does not hide the others.
        if (FAILED(endpointResult) && index + 1 == count) {
            hr = endpointResult;
        }
    }
    return hr;
}

// The endpoint's own id does not name the hardware, so the path goes through its topology:
// connector 0 leads to the adapter device, whose property store holds the instance id. Each step
// runs only if the one before succeeded. `match` is written only at the end, so the caller must
// set it to false first.
HRESULT CMMDeviceMonitor::IsHeadsetEndpoint(IMMDeviceCollection* endpoints, UINT index, bool& match) noexcept
{
    ComPtr<IMMDevice> endpoint;
    ComPtr<IDeviceTopology> topology;
    ComPtr<IConnector> connector;
    ComPtr<IMMDevice> device;
    ComPtr<IPropertyStore> properties;
    LPWSTR deviceId = nullptr;
    PROPVARIANT value;
    PropVariantInit(&value);

    HRESULT hr = endpoints->Item(index, &endpoint);
    if (SUCCEEDED(hr)) {
        hr = endpoint->Activate(__uuidof(IDeviceTopology), CLSCTX_ALL, nullptr,
                                reinterpret_cast<void**>(topology.GetAddressOf()));
    }
    if (SUCCEEDED(hr)) {
        hr = topology->GetConnector(0, &connector);
    }
    if (SUCCEEDED(hr)) {
        hr = connector->GetDeviceIdConnectedTo(&deviceId);
    }
    if (SUCCEEDED(hr)) {
        hr = enumerator_->GetDevice(deviceId, &device);
    }
    if (SUCCEEDED(hr)) {
        hr = device->OpenPropertyStore(STGM_READ, &properties);
    }
    if (SUCCEEDED(hr)) {
        hr = properties->GetValue(kInstanceIdKey, &value);
    }
    // A device without this property yields success with an empty variant, so the type is checked
    // before the string is read.
    if (SUCCEEDED(hr) && value.vt == VT_LPWSTR) {
        match = MatchesHardwareIdPrefix(value.pwszVal, HeadsetHardwareIdPrefix);
    }
    // Reached on every path; both calls accept the initial empty variant and null pointer.
    PropVariantClear(&value);
    CoTaskMemFree(deviceId);
    return hr;
}

HRESULT STDMETHODCALLTYPE CMMDeviceMonitor::QueryInterface(REFIID iid, void** object)
{
    if (object == nullptr) {
        return E_POINTER;
    }
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IMMNotificationClient)) {
        *object = static_cast<IMMNotificationClient*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CMMDeviceMonitor::AddRef()
{
    return static_cast<ULONG>(++references_);
}

ULONG STDMETHODCALLTYPE CMMDeviceMonitor::Release()
{
    // The count is kept in a local because members are gone once the object deletes itself.
    const LONG remaining = --references_;
    if (remaining == 0) {
        delete this;
    }
    return static_cast<ULONG>(remaining);
}

HRESULT STDMETHODCALLTYPE CMMDeviceMonitor::OnDeviceStateChanged(LPCWSTR, DWORD)
{
    // Loaded once, so the null test and the post use the same handle even if the window is
    // withdrawn in between.
    const HWND window = g_headsetWindow.load();
    if (window != nullptr) {
        // Posted rather than sent, so the notification thread never waits for the window's thread.
        PostMessageW(window, WM_HEADSET_CHANGED, 0, 0);
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CMMDeviceMonitor::OnDeviceAdded(LPCWSTR)
{
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CMMDeviceMonitor::OnDeviceRemoved(LPCWSTR)
{
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CMMDeviceMonitor::OnDefaultDeviceChanged(EDataFlow, ERole, LPCWSTR)
{
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CMMDeviceMonitor::OnPropertyValueChanged(LPCWSTR, const PROPERTYKEY)
{
    return S_OK;
}
