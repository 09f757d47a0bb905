#include "installer/EndpointEffectsWin32.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <iterator>

namespace {

constexpr REGSAM kView = KEY_WOW64_64KEY;

// The device's instance path, "{1}.USB\VID_...".
constexpr const wchar_t* kDeviceInstanceValue = L"{b3f8fa53-0004-438e-9003-51a46e139bfc},2";
constexpr const wchar_t* kLocalEffectValue = L"{d04e05a6-594b-4fb6-a80d-01af5eed7d1d},1";
constexpr const wchar_t* kStreamEffectValue = L"{d04e05a6-594b-4fb6-a80d-01af5eed7d1d},5";
constexpr const wchar_t* kCompositeStreamEffectsValue = L"{d04e05a6-594b-4fb6-a80d-01af5eed7d1d},13";
constexpr const wchar_t* kStreamEffectModesValue = L"{d3993a3f-99c2-4402-b5ec-a92a0367664b},5";
constexpr const wchar_t* kDisableEnhancementsValue = L"{1da5d803-d492-4edd-8c23-e0c0ffee7f0e},5";
constexpr const wchar_t* kDefaultProcessingMode = L"{C18E2F7E-933D-4965-B7D1-1EEF228D2AF3}";
// The backup's list of the values that did not exist before.
constexpr const wchar_t* kAbsentValues = L"Absent";

constexpr const wchar_t* kChangedValues[] = {kLocalEffectValue, kStreamEffectValue, kCompositeStreamEffectsValue,
                                             kStreamEffectModesValue, kDisableEnhancementsValue};

class Key {
public:
    Key() = default;
    ~Key()
    {
        if (key_ != nullptr)
            RegCloseKey(key_);
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;

    LONG Open(HKEY root, const std::wstring& path, REGSAM access)
    {
        return RegOpenKeyExW(root, path.c_str(), 0, access | kView, &key_);
    }
    LONG Create(HKEY root, const std::wstring& path)
    {
        return RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE | kView, nullptr, &key_,
                               nullptr);
    }
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

struct Value {
    bool exists = false;
    DWORD type = REG_NONE;
    std::vector<BYTE> bytes;
};

// `result` is ERROR_SUCCESS both when the value was read and when it does
// not exist; any other failure is no proof of absence.
Value ReadValue(HKEY key, const wchar_t* name, LONG& result)
{
    Value value;
    DWORD size = 0;
    result = RegQueryValueExW(key, name, nullptr, &value.type, nullptr, &size);
    if (result == ERROR_FILE_NOT_FOUND) {
        result = ERROR_SUCCESS;
        return Value{};
    }
    if (result != ERROR_SUCCESS)
        return Value{};
    value.bytes.resize(size);
    result = RegQueryValueExW(key, name, nullptr, &value.type, value.bytes.data(), &size);
    if (result != ERROR_SUCCESS)
        return Value{};
    value.bytes.resize(size);
    value.exists = true;
    return value;
}

Value ReadValue(HKEY key, const wchar_t* name)
{
    LONG ignored;
    return ReadValue(key, name, ignored);
}

LONG WriteValue(HKEY key, const wchar_t* name, DWORD type, const void* data, std::size_t size)
{
    return RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), static_cast<DWORD>(size));
}

LONG WriteString(HKEY key, const wchar_t* name, DWORD type, const std::wstring& text)
{
    return WriteValue(key, name, type, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
}

// A REG_MULTI_SZ of one string: the string, its terminator, the list's.
LONG WriteList(HKEY key, const wchar_t* name, const std::wstring& only)
{
    const std::wstring list = only + L'\0';
    return WriteValue(key, name, REG_MULTI_SZ, list.c_str(), (list.size() + 1) * sizeof(wchar_t));
}

std::wstring Upper(std::wstring text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return std::towupper(c); });
    return text;
}

std::wstring Describe(LONG code)
{
    wchar_t text[512] = {};
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, static_cast<DWORD>(code), 0,
                   text, static_cast<DWORD>(std::size(text)), nullptr);
    std::wstring message = text;
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.pop_back();
    if (message.empty())
        message = L"error " + std::to_wstring(code);
    return message;
}

std::vector<std::wstring> SubkeyNames(HKEY key)
{
    std::vector<std::wstring> names;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD length = static_cast<DWORD>(std::size(name));
        if (RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, length);
    }
    return names;
}

std::wstring FxPath(const std::wstring& endpoint)
{
    return std::wstring(kRenderEndpointsKey) + L"\\" + endpoint + L"\\FxProperties";
}

std::wstring BackupPath(const std::wstring& endpoint)
{
    return std::wstring(kEndpointBackupKey) + L"\\" + endpoint;
}

bool NamesHeadset(const std::wstring& endpoint, const std::wstring& upperPrefix)
{
    Key properties;
    if (properties.Open(HKEY_LOCAL_MACHINE, std::wstring(kRenderEndpointsKey) + L"\\" + endpoint + L"\\Properties",
                        KEY_READ) != ERROR_SUCCESS)
        return false;
    const Value instance = ReadValue(properties.get(), kDeviceInstanceValue);
    if (!instance.exists || instance.type != REG_SZ)
        return false;
    std::wstring text(reinterpret_cast<const wchar_t*>(instance.bytes.data()), instance.bytes.size() / sizeof(wchar_t));
    text = Upper(text.c_str());
    // "{1}.USB\VID_..." or the bare instance path.
    return text.find(L"." + upperPrefix) != std::wstring::npos || text.rfind(upperPrefix, 0) == 0;
}

// Whether `value` is, or lists, the effect `upperClsid`.
bool HoldsEffect(const Value& value, const std::wstring& upperClsid)
{
    if (!value.exists || (value.type != REG_SZ && value.type != REG_MULTI_SZ))
        return false;
    const wchar_t* text = reinterpret_cast<const wchar_t*>(value.bytes.data());
    const std::size_t count = value.bytes.size() / sizeof(wchar_t);
    std::size_t start = 0;
    for (std::size_t i = 0; i <= count; ++i) {
        if (i == count || text[i] == 0) {
            if (Upper(std::wstring(text + start, i - start)) == upperClsid)
                return true;
            start = i + 1;
        }
    }
    return false;
}

// Saves the values an attachment changes; false (with the reason) when the
// backup cannot be written whole. An endpoint that holds the effect already
// has lost its backup (the driver never names this effect): those values are
// not the driver's, and are recorded as absent, so that a detach takes the
// effect away rather than put it back; `ownFound` says so.
bool SaveOriginals(HKEY fx, const std::wstring& endpoint, const std::wstring& effectClsid, bool& ownFound,
                   std::wstring& reason)
{
    ownFound = false;
    // Everything is read before anything is written, so that a value that
    // cannot be read leaves no backup behind.
    Value originals[std::size(kChangedValues)];
    for (std::size_t i = 0; i < std::size(kChangedValues); ++i) {
        LONG read;
        originals[i] = ReadValue(fx, kChangedValues[i], read);
        if (read != ERROR_SUCCESS) {
            reason = L"its effect settings cannot be read (" + Describe(read) + L"); nothing was changed";
            return false;
        }
        const wchar_t* name = kChangedValues[i];
        const bool namesEffect =
            name == kLocalEffectValue || name == kStreamEffectValue || name == kCompositeStreamEffectsValue;
        if (namesEffect && HoldsEffect(originals[i], Upper(effectClsid))) {
            originals[i] = Value{};
            ownFound = true;
        }
    }
    Key backup;
    LONG result = backup.Create(HKEY_LOCAL_MACHINE, BackupPath(endpoint));
    std::wstring absent;
    for (std::size_t i = 0; i < std::size(kChangedValues); ++i) {
        if (result != ERROR_SUCCESS)
            break;
        const Value& original = originals[i];
        if (original.exists)
            result = WriteValue(backup.get(), kChangedValues[i], original.type, original.bytes.data(),
                                original.bytes.size());
        else
            absent += std::wstring(kChangedValues[i]) + L'\0';
    }
    if (result == ERROR_SUCCESS)
        result = WriteValue(backup.get(), kAbsentValues, REG_MULTI_SZ, (absent + L'\0').c_str(),
                            (absent.size() + 1) * sizeof(wchar_t));
    if (result != ERROR_SUCCESS) {
        reason = L"its original effect settings could not be saved (" + Describe(result) + L")";
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, BackupPath(endpoint).c_str(), kView, 0);
        return false;
    }
    return true;
}

std::vector<std::wstring> AbsentNames(HKEY backup, LONG& result)
{
    std::vector<std::wstring> names;
    const Value list = ReadValue(backup, kAbsentValues, result);
    if (!list.exists || list.type != REG_MULTI_SZ)
        return names;
    const wchar_t* text = reinterpret_cast<const wchar_t*>(list.bytes.data());
    const std::size_t count = list.bytes.size() / sizeof(wchar_t);
    std::size_t start = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (text[i] == 0) {
            if (i > start)
                names.emplace_back(text + start, i - start);
            start = i + 1;
        }
    }
    return names;
}

// Puts the saved values back into `fx` and deletes those that were absent.
LONG RestoreOriginals(HKEY fx, const std::wstring& endpoint)
{
    Key backup;
    LONG result = backup.Open(HKEY_LOCAL_MACHINE, BackupPath(endpoint), KEY_READ);
    if (result != ERROR_SUCCESS)
        return result;
    const std::vector<std::wstring> absent = AbsentNames(backup.get(), result);
    if (result != ERROR_SUCCESS)
        return result;
    for (const wchar_t* name : kChangedValues) {
        // A saved value that cannot be read is not absent: the endpoint's
        // value stays, and the failure keeps the backup.
        LONG step;
        const Value saved = ReadValue(backup.get(), name, step);
        if (step != ERROR_SUCCESS) {
            result = step;
            continue;
        }
        if (saved.exists) {
            step = WriteValue(fx, name, saved.type, saved.bytes.data(), saved.bytes.size());
        } else if (std::find(absent.begin(), absent.end(), name) != absent.end()) {
            step = RegDeleteValueW(fx, name);
            if (step == ERROR_FILE_NOT_FOUND)
                step = ERROR_SUCCESS;
        }
        if (step != ERROR_SUCCESS)
            result = step;
    }
    return result;
}

LONG WriteEffect(HKEY fx, const std::wstring& clsid)
{
    const DWORD enhancementsOn = 0;
    LONG result = WriteString(fx, kLocalEffectValue, REG_SZ, clsid);
    if (result == ERROR_SUCCESS)
        result = WriteString(fx, kStreamEffectValue, REG_SZ, clsid);
    if (result == ERROR_SUCCESS)
        result = WriteList(fx, kCompositeStreamEffectsValue, clsid);
    if (result == ERROR_SUCCESS)
        result = WriteList(fx, kStreamEffectModesValue, kDefaultProcessingMode);
    if (result == ERROR_SUCCESS)
        result = WriteValue(fx, kDisableEnhancementsValue, REG_DWORD, &enhancementsOn, sizeof enhancementsOn);
    return result;
}

void DeleteEmptyBackupRoot()
{
    // Only when no endpoint's backup is left in it; the parent goes with it
    // when that is empty too.
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kEndpointBackupKey, kView, 0);
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Orvane\\Halvik Surround Headset", kView, 0);
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Orvane", kView, 0);
}

}  // namespace

std::vector<EndpointOutcome> AttachEffect(const std::wstring& hardwareIdPrefix, const std::wstring& effectClsid)
{
    std::vector<EndpointOutcome> outcomes;
    Key render;
    if (render.Open(HKEY_LOCAL_MACHINE, kRenderEndpointsKey, KEY_READ) != ERROR_SUCCESS)
        return outcomes;
    const std::wstring prefix = Upper(hardwareIdPrefix);
    for (const std::wstring& endpoint : SubkeyNames(render.get())) {
        if (!NamesHeadset(endpoint, prefix))
            continue;
        // Administrators may change the values of an existing FxProperties
        // key but not create one.
        Key fx;
        const LONG opened = fx.Open(HKEY_LOCAL_MACHINE, FxPath(endpoint), KEY_READ | KEY_WRITE);
        if (opened != ERROR_SUCCESS) {
            outcomes.push_back({endpoint, false, L"its effect settings cannot be opened (" + Describe(opened) + L")"});
            continue;
        }
        Key existing;
        const bool saved = existing.Open(HKEY_LOCAL_MACHINE, BackupPath(endpoint), KEY_READ) == ERROR_SUCCESS;
        std::wstring reason;
        bool ownFound = false;
        if (!saved && !SaveOriginals(fx.get(), endpoint, effectClsid, ownFound, reason)) {
            outcomes.push_back({endpoint, false, reason});
            continue;
        }
        const LONG written = WriteEffect(fx.get(), effectClsid);
        if (written != ERROR_SUCCESS) {
            const std::wstring refused = L"a write to its effect settings was refused (" + Describe(written) + L")";
            const LONG restored = RestoreOriginals(fx.get(), endpoint);
            if (restored != ERROR_SUCCESS) {
                // The backup stays, so that a detach can still put the
                // originals back.
                outcomes.push_back({endpoint, false, refused + L" and could not be undone (" + Describe(restored) +
                                                         L"); its original effect settings stay saved"});
                continue;
            }
            if (!saved)
                RegDeleteKeyExW(HKEY_LOCAL_MACHINE, BackupPath(endpoint).c_str(), kView, 0);
            outcomes.push_back({endpoint, false, refused + L"; undone"});
            continue;
        }
        if (saved)
            outcomes.push_back({endpoint, true, L"attached again; the saved originals are kept"});
        else if (ownFound)
            outcomes.push_back({endpoint, true, L"attached; it held this effect already, without saved originals, "
                                                L"so the driver's own effects are unknown: detaching will remove "
                                                L"the effect instead of restoring them"});
        else
            outcomes.push_back({endpoint, true, L"attached"});
    }
    if (std::none_of(outcomes.begin(), outcomes.end(), [](const EndpointOutcome& o) { return o.done; }))
        DeleteEmptyBackupRoot();
    return outcomes;
}

std::vector<EndpointOutcome> DetachEffect()
{
    std::vector<EndpointOutcome> outcomes;
    std::vector<std::wstring> endpoints;
    {
        Key backups;
        if (backups.Open(HKEY_LOCAL_MACHINE, kEndpointBackupKey, KEY_READ) != ERROR_SUCCESS)
            return outcomes;
        endpoints = SubkeyNames(backups.get());
    }
    for (const std::wstring& endpoint : endpoints) {
        Key fx;
        LONG result = fx.Open(HKEY_LOCAL_MACHINE, FxPath(endpoint), KEY_READ | KEY_WRITE);
        if (result == ERROR_FILE_NOT_FOUND) {
            // The endpoint is gone with its device: nothing to put back.
            RegDeleteKeyExW(HKEY_LOCAL_MACHINE, BackupPath(endpoint).c_str(), kView, 0);
            outcomes.push_back({endpoint, true, L"no longer present"});
            continue;
        }
        if (result == ERROR_SUCCESS)
            result = RestoreOriginals(fx.get(), endpoint);
        if (result != ERROR_SUCCESS) {
            // The backup stays, so that a later run can still restore it.
            outcomes.push_back({endpoint, false, L"its original effect settings could not be restored (" +
                                                     Describe(result) + L")"});
            continue;
        }
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, BackupPath(endpoint).c_str(), kView, 0);
        outcomes.push_back({endpoint, true, L"original effects restored"});
    }
    DeleteEmptyBackupRoot();
    return outcomes;
}
