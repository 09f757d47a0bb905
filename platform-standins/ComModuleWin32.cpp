#include "platform-standins/ComModuleWin32.h"

#include "common/text/Utf16Win32.h"
#include "platform-standins/RegistrarWin32.h"

#include <oleauto.h>

#include <new>
#include <string>

namespace {

// The REGISTRY resource `id` of `instance` as wide text; empty if missing.
std::wstring LoadScript(HINSTANCE instance, UINT id)
{
    HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(id), L"REGISTRY");
    HGLOBAL loaded = found != nullptr ? LoadResource(instance, found) : nullptr;
    const char* bytes = loaded != nullptr ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    const int size = bytes != nullptr ? static_cast<int>(SizeofResource(instance, found)) : 0;
    return WideFromUtf8(std::string_view(bytes != nullptr ? bytes : "", static_cast<size_t>(size)));
}

// Sets the thread's locale for one scope.
class CThreadLocale {
public:
    explicit CThreadLocale(LCID locale) : saved_(GetThreadLocale()) { SetThreadLocale(locale); }
    ~CThreadLocale() { SetThreadLocale(saved_); }
    CThreadLocale(const CThreadLocale&) = delete;
    CThreadLocale& operator=(const CThreadLocale&) = delete;

private:
    const LCID saved_;
};

}  // namespace

CComDllModule::CComDllModule(ComObjectMapEntry* map, std::size_t count) noexcept : map_(map), count_(count)
{
    sectionReady_ = InitializeCriticalSectionEx(&section_, 0, 0) != FALSE;
}

CComDllModule::~CComDllModule()
{
    for (std::size_t i = 0; i < count_; ++i) {
        if (map_[i].classFactory != nullptr) {
            map_[i].classFactory->Release();
            map_[i].classFactory = nullptr;
        }
    }
    if (sectionReady_)
        DeleteCriticalSection(&section_);
}

HRESULT CComDllModule::DllCanUnloadNow() const noexcept
{
    return ComModuleLockCount() == 0 ? S_OK : S_FALSE;
}

HRESULT CComDllModule::DllGetClassObject(REFCLSID clsid, REFIID iid, void** ppv) noexcept
{
    if (ppv == nullptr)
        return E_POINTER;
    *ppv = nullptr;
    if (!sectionReady_)
        return E_UNEXPECTED;
    for (std::size_t i = 0; i < count_; ++i) {
        ComObjectMapEntry& entry = map_[i];
        if (!IsEqualCLSID(clsid, *entry.clsid))
            continue;
        EnterCriticalSection(&section_);
        if (entry.classFactory == nullptr)
            entry.classFactory = new (std::nothrow) CComClassFactory(entry.createInstance);
        IClassFactory* factory = entry.classFactory;
        LeaveCriticalSection(&section_);
        return factory != nullptr ? factory->QueryInterface(iid, ppv) : E_OUTOFMEMORY;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT CComDllModule::RegisterServer() noexcept
{
    return UpdateServer(true);
}

HRESULT CComDllModule::UnregisterServer() noexcept
{
    return UpdateServer(false);
}

HRESULT CComDllModule::UpdateServer(bool registering) noexcept
{
    CThreadLocale locale(LOCALE_SYSTEM_DEFAULT);
    HRESULT hr = S_OK;
    for (std::size_t i = 0; SUCCEEDED(hr) && i < count_; ++i)
        hr = UpdateRegistryFromResource(map_[i].registryScript, registering);
    if (SUCCEEDED(hr))
        hr = RegisterTypeLibrary(registering);
    return hr;
}

HRESULT CComDllModule::UpdateRegistryFromResource(UINT id, bool registering) noexcept
{
    wchar_t path[MAX_PATH];
    if (!ModulePath(path))
        return HRESULT_FROM_WIN32(GetLastError());
    try {
        const std::wstring script = LoadScript(instance_, id);
        if (script.empty())
            return HRESULT_FROM_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND);
        const RegistrarReplacement replacements[] = {{L"MODULE", path}, {L"APPID", L""}};
        return ApplyRegistrarScript(script.c_str(), replacements, 2, registering);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT CComDllModule::RegisterTypeLibrary(bool registering) noexcept
{
    wchar_t path[MAX_PATH];
    if (!ModulePath(path))
        return HRESULT_FROM_WIN32(GetLastError());
    ITypeLib* library = nullptr;
    HRESULT hr = LoadTypeLibEx(path, REGKIND_NONE, &library);
    if (FAILED(hr))
        return hr;
    if (registering) {
        hr = RegisterTypeLib(library, path, nullptr);
    } else {
        TLIBATTR* attributes = nullptr;
        hr = library->GetLibAttr(&attributes);
        if (SUCCEEDED(hr)) {
            // A library that is not registered is already where unregistering
            // would leave it.
            BSTR registeredPath = nullptr;
            if (SUCCEEDED(QueryPathOfRegTypeLib(attributes->guid, attributes->wMajorVerNum,
                                                attributes->wMinorVerNum, attributes->lcid, &registeredPath))) {
                SysFreeString(registeredPath);
                hr = UnRegisterTypeLib(attributes->guid, attributes->wMajorVerNum, attributes->wMinorVerNum,
                                       attributes->lcid, attributes->syskind);
            }
            library->ReleaseTLibAttr(attributes);
        }
    }
    library->Release();
    return hr;
}

bool CComDllModule::ModulePath(wchar_t (&path)[MAX_PATH]) const noexcept
{
    const DWORD length = GetModuleFileNameW(instance_, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        if (length >= MAX_PATH)
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    return true;
}
