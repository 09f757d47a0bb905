// Windows only. The module object of an in-process COM server, as much of
// ATL's DLL module as the effect's DLL uses: DllCanUnloadNow over the lock
// count (ComModuleLockWin32.h), the object map with one cached class factory per class,
// registration through registrar scripts (REGISTRY resources) and the
// type library of resource TYPELIB 1.
#pragma once

#include "platform-standins/ComObjectWin32.h"

#include <cstddef>

// One creatable class.
struct ComObjectMapEntry {
    const CLSID* clsid;
    ComCreatorFunction createInstance;
    UINT registryScript;  // id of its REGISTRY resource
    IClassFactory* classFactory;  // made on first request, kept for the module's life
};

class CComDllModule {
public:
    // `map` must outlive the module. There is one module per DLL.
    CComDllModule(ComObjectMapEntry* map, std::size_t count) noexcept;
    virtual ~CComDllModule();
    CComDllModule(const CComDllModule&) = delete;
    CComDllModule& operator=(const CComDllModule&) = delete;


    // True when the module's critical section could not be made: the DLL
    // must then refuse to load.
    bool StartupFailed() const noexcept { return !sectionReady_; }
    // The DLL the module belongs to, from DllMain's process attach.
    void SetInstance(HINSTANCE instance) noexcept { instance_ = instance; }

    HRESULT DllCanUnloadNow() const noexcept;
    HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** ppv) noexcept;
    // Applies every class's script and then registers or unregisters the
    // type library, under the system's default locale.
    HRESULT RegisterServer() noexcept;
    HRESULT UnregisterServer() noexcept;

private:
    HRESULT UpdateServer(bool registering) noexcept;
    // Every %NAME% the module's scripts may use: MODULE (the DLL's full path)
    // and APPID (empty).
    HRESULT UpdateRegistryFromResource(UINT id, bool registering) noexcept;
    HRESULT RegisterTypeLibrary(bool registering) noexcept;
    bool ModulePath(wchar_t (&path)[MAX_PATH]) const noexcept;

    ComObjectMapEntry* const map_;
    const std::size_t count_;
    HINSTANCE instance_ = nullptr;
    // Serialises the one-time creation of the class factories.
    CRITICAL_SECTION section_{};
    bool sectionReady_ = false;
};
