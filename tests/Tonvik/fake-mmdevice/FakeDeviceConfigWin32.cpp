#include "FakeDeviceConfigWin32.h"

#include <mmdeviceapi.h>

std::vector<FakeEndpoint> ReadFakeEndpoints()
{
    std::vector<FakeEndpoint> endpoints;
    DWORD bytes = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, kFakeDeviceKey, kFakeEndpointsValue, RRF_RT_REG_MULTI_SZ, nullptr, nullptr,
                     &bytes) != ERROR_SUCCESS) {
        return endpoints;
    }
    // The two extra zeros end the loop below even if the stored data is empty.
    std::vector<wchar_t> text(bytes / sizeof(wchar_t) + 2, L'\0');
    if (RegGetValueW(HKEY_CURRENT_USER, kFakeDeviceKey, kFakeEndpointsValue, RRF_RT_REG_MULTI_SZ, nullptr,
                     text.data(), &bytes) != ERROR_SUCCESS) {
        return endpoints;
    }
    for (const wchar_t* entry = text.data(); *entry != L'\0'; entry += wcslen(entry) + 1) {
        const std::wstring line(entry);
        const auto space = line.find(L' ');
        const std::wstring state = line.substr(0, space);
        FakeEndpoint endpoint;
        // Any word other than "active" and "disabled" counts as unplugged.
        endpoint.state = state == L"active"     ? DEVICE_STATE_ACTIVE
                         : state == L"disabled" ? DEVICE_STATE_DISABLED
                                                : DEVICE_STATE_UNPLUGGED;
        // A line without a space is treated like "-": no instance id.
        endpoint.instanceId = space == std::wstring::npos ? L"-" : line.substr(space + 1);
        if (endpoint.instanceId == L"-") {
            endpoint.instanceId.clear();
        }
        endpoints.push_back(endpoint);
    }
    return endpoints;
}

DWORD ReadFakeCount(const wchar_t* name)
{
    DWORD count = 0;
    DWORD bytes = sizeof(count);
    RegGetValueW(HKEY_CURRENT_USER, kFakeDeviceKey, name, RRF_RT_DWORD, nullptr, &count, &bytes);
    return count;
}

void WriteFakeCount(const wchar_t* name, DWORD count)
{
    HKEY key = nullptr;
    // Creates the key if needed, so a count can be written before any endpoints.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kFakeDeviceKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) ==
        ERROR_SUCCESS) {
        RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count),
                       sizeof(count));
        RegCloseKey(key);
    }
}
