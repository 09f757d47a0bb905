#include "platform-standins/AudioEngineRegistrationWin32.h"

#include <cwchar>

namespace {

// "AudioEngine\AudioProcessingObjects\{...}"
bool ObjectKeyPath(REFCLSID clsid, wchar_t (&path)[128])
{
    wchar_t guid[40];
    if (StringFromGUID2(clsid, guid, 40) == 0)
        return false;
    return std::swprintf(path, 128, L"%ls\\%ls", kAudioProcessingObjectsKey, guid) > 0;
}

LONG WriteString(HKEY key, const wchar_t* name, const wchar_t* text, size_t capacity)
{
    const size_t length = wcsnlen(text, capacity);
    wchar_t copy[257];
    std::wmemcpy(copy, text, length);
    copy[length] = L'\0';
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(copy),
                          static_cast<DWORD>((length + 1) * sizeof(wchar_t)));
}

LONG WriteDword(HKEY key, const wchar_t* name, DWORD value)
{
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

LONG WriteValues(HKEY key, const APO_REG_PROPERTIES& p)
{
    // The record's strings need not be terminated within their 256 characters.
    LONG status = WriteString(key, L"FriendlyName", p.szFriendlyName, 256);
    if (status == ERROR_SUCCESS)
        status = WriteString(key, L"Copyright", p.szCopyrightInfo, 256);
    const struct {
        const wchar_t* name;
        DWORD value;
    } counts[] = {
        {L"MajorVersion", p.u32MajorVersion},
        {L"MinorVersion", p.u32MinorVersion},
        {L"Flags", static_cast<DWORD>(p.Flags)},
        {L"MinInputConnections", p.u32MinInputConnections},
        {L"MaxInputConnections", p.u32MaxInputConnections},
        {L"MinOutputConnections", p.u32MinOutputConnections},
        {L"MaxOutputConnections", p.u32MaxOutputConnections},
        {L"MaxInstances", p.u32MaxInstances},
        {L"NumAPOInterfaces", p.u32NumAPOInterfaces},
    };
    for (const auto& count : counts) {
        if (status == ERROR_SUCCESS)
            status = WriteDword(key, count.name, count.value);
    }
    for (UINT32 i = 0; status == ERROR_SUCCESS && i < p.u32NumAPOInterfaces; ++i) {
        wchar_t name[32];
        wchar_t iid[40];
        std::swprintf(name, 32, L"APOInterface%u", i);
        StringFromGUID2(p.iidAPOInterfaceList[i], iid, 40);
        status = WriteString(key, name, iid, 40);
    }
    return status;
}

}  // namespace

HRESULT RegisterAPO(const APO_REG_PROPERTIES* pProperties)
{
    if (pProperties == nullptr)
        return E_POINTER;
    if (pProperties->u32NumAPOInterfaces == 0)
        return E_INVALIDARG;
    wchar_t path[128];
    if (!ObjectKeyPath(pProperties->clsid, path))
        return E_UNEXPECTED;
    // Rewritten whole, so that no value of an earlier version survives.
    LONG status = RegDeleteTreeW(HKEY_CLASSES_ROOT, path);
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
        return HRESULT_FROM_WIN32(status);
    HKEY key = nullptr;
    status = RegCreateKeyExW(HKEY_CLASSES_ROOT, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                             nullptr);
    if (status == ERROR_SUCCESS) {
        status = WriteValues(key, *pProperties);
        RegCloseKey(key);
        if (status != ERROR_SUCCESS)
            RegDeleteTreeW(HKEY_CLASSES_ROOT, path);
    }
    return HRESULT_FROM_WIN32(status);
}

HRESULT UnregisterAPO(REFCLSID clsid)
{
    wchar_t path[128];
    if (!ObjectKeyPath(clsid, path))
        return E_UNEXPECTED;
    const LONG status = RegDeleteTreeW(HKEY_CLASSES_ROOT, path);
    return status == ERROR_FILE_NOT_FOUND ? S_OK : HRESULT_FROM_WIN32(status);
}
