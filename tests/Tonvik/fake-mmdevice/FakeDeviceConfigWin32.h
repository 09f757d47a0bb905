// Windows only. What the fake device enumerator serves, as the test sets it:
// HKCU\Software\Orvane Test\Fake MMDevice, value "Endpoints" (REG_MULTI_SZ),
// one playback endpoint per string "<state> <instance id>": state "active",
// "disabled" or "unplugged"; instance id "-" for a device without one. The
// test raises OnDeviceStateChanged by setting the named event below; the fake
// keeps the number of registered clients in the DWORD "Registrations" and
// counts its endpoint enumerations in "Enumerations".
#pragma once

#include <windows.h>

#include <string>
#include <vector>

inline constexpr wchar_t kFakeDeviceKey[] = L"Software\\Orvane Test\\Fake MMDevice";
inline constexpr wchar_t kFakeEndpointsValue[] = L"Endpoints";
inline constexpr wchar_t kFakeRegistrationsValue[] = L"Registrations";
inline constexpr wchar_t kFakeEnumerationsValue[] = L"Enumerations";
inline constexpr wchar_t kFakeStateChangedEvent[] = L"Local\\OrvaneFakeMMDeviceStateChanged";

struct FakeEndpoint {
    DWORD state = 0;              // DEVICE_STATE_*
    std::wstring instanceId;      // empty: the device has no instance id
};

std::vector<FakeEndpoint> ReadFakeEndpoints();
void WriteFakeCount(const wchar_t* name, DWORD count);
DWORD ReadFakeCount(const wchar_t* name);
