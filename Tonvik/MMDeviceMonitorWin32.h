// Windows only. Tells whether the headset is among the active playback
// endpoints, and tells the configuration window when any endpoint changes
// state. A COM object registered with the system's device enumerator for as
// long as the window is open.
#pragma once

#include <windows.h>
#include <mmdeviceapi.h>

#include <atomic>

// The window that WM_HEADSET_CHANGED goes to; null while none is open. Set
// and cleared by the configuration window, read on the audio service's thread.
void PublishHeadsetWindow(HWND window) noexcept;

class CMMDeviceMonitor final : public IMMNotificationClient {
public:
    // Starts with one reference, the creator's.
    CMMDeviceMonitor() noexcept = default;
    CMMDeviceMonitor(const CMMDeviceMonitor&) = delete;
    CMMDeviceMonitor& operator=(const CMMDeviceMonitor&) = delete;

    // Creates the system device enumerator and registers for its endpoint
    // notifications. Returns the first failure; on success Registered().
    HRESULT Register() noexcept;
    // Withdraws the registration, if there is one.
    void Unregister() noexcept;
    bool Registered() const noexcept { return registered_ != 0; }

    // Whether an active playback endpoint sits on a device whose instance id
    // begins with the headset's hardware id. `present` is set in every case;
    // the result is that of the last step tried.
    HRESULT FindHeadset(bool& present) noexcept;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IMMNotificationClient; called on a thread of the audio device service.
    HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR deviceId, DWORD newState) override;
    HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR deviceId) override;
    HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR deviceId) override;
    HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow flow, ERole role, LPCWSTR deviceId) override;
    HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR deviceId, const PROPERTYKEY key) override;

private:
    ~CMMDeviceMonitor();

    // Whether the one endpoint at `index` of `endpoints` is the headset's.
    HRESULT IsHeadsetEndpoint(IMMDeviceCollection* endpoints, UINT index, bool& match) noexcept;

    LONG registered_ = 0;
    IMMDeviceEnumerator* enumerator_ = nullptr;
    std::atomic<LONG> references_{1};
};
