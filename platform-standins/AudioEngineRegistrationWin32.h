// Windows only. The audio engine's list of installed processing objects:
// HKEY_CLASSES_ROOT\AudioEngine\AudioProcessingObjects\{CLSID}, one key per
// object holding its registration record as values.
#pragma once

#include "platform-standins/AudioProcessingObjectWin32.h"

// Writes (or rewrites) the object's key from `pProperties`. E_POINTER for a
// null record, E_INVALIDARG for one without interfaces; a registry failure
// as its HRESULT.
HRESULT RegisterAPO(const APO_REG_PROPERTIES* pProperties);

// Removes the object's key and everything below it; S_OK when it was not there.
HRESULT UnregisterAPO(REFCLSID clsid);

// The key below HKEY_CLASSES_ROOT, for readers of the registration.
inline constexpr const wchar_t* kAudioProcessingObjectsKey = L"AudioEngine\\AudioProcessingObjects";
