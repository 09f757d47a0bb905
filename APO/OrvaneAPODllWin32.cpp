// The DLL's entry points: the COM module with its one class, the effect, and
// registration as a COM class and as an audio processing object.
#include "APO/OrvaneAPOResources.h"
#include "APO/OrvaneAPOLFXWin32.h"
#include "common/log/Logger.h"
#include "platform-standins/AudioEngineRegistrationWin32.h"
#include "platform-standins/ComModuleWin32.h"

namespace {

constexpr const char* kSource = "OrvaneAPODll";

class COrvaneAPODllModule final : public CComDllModule {
public:
    using CComDllModule::CComDllModule;
};

ComObjectMapEntry g_objectMap[] = {
    {&CLSID_OrvaneAPOLFX, &ComCreateInstance<COrvaneAPOLFX>, IDR_ORVANEAPOLFX, nullptr},
};

COrvaneAPODllModule g_module(g_objectMap, 1);

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH) {
        LogWrite(LOG_TRACE, kSource, 112, nullptr, L"COrvaneAPODllModule::DllMain, DLL_PROCESS_ATTACH");
        g_module.SetInstance(instance);
        return g_module.StartupFailed() ? FALSE : TRUE;
    }
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr)
        LogWrite(LOG_TRACE, kSource, 117, nullptr, L"COrvaneAPODllModule::DllMain, DLL_PROCESS_DETACH");
    return TRUE;
}

STDAPI DllCanUnloadNow()
{
    return g_module.DllCanUnloadNow();
}

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv)
{
    LogWrite(LOG_TRACE, kSource, 132, nullptr, L"COrvaneAPODllModule::DllGetClassObject");
    return g_module.DllGetClassObject(rclsid, riid, ppv);
}

// The audio engine's entry first, the COM class second; a failure after the
// first undoes it.
STDAPI DllRegisterServer()
{
    LogWrite(LOG_TRACE, kSource, 139, nullptr, L"COrvaneAPODllModule::DllRegisterServer");
    LogWrite(LOG_TRACE, kSource, 47, &g_module, L"--> DllRegisterServer");
    LogWrite(LOG_TRACE, kSource, 55, &g_module, L"RegisterAPO");
    HRESULT hr = RegisterAPO(&g_OrvaneAPORegProperties);
    const bool apoRegistered = SUCCEEDED(hr);
    if (apoRegistered)
        hr = g_module.RegisterServer();
    if (SUCCEEDED(hr)) {
        LogWrite(LOG_TRACE, kSource, 70, &g_module, L"<-- DllRegisterServer");
    } else {
        LogWrite(LOG_ERROR, kSource, 75, &g_module, L"RegisterAPO failed");
        if (apoRegistered)
            UnregisterAPO(g_OrvaneAPORegProperties.clsid);
    }
    return hr;
}

// The reverse order; the audio engine's entry stays when the class could not
// be removed.
STDAPI DllUnregisterServer()
{
    HRESULT hr = g_module.UnregisterServer();
    if (SUCCEEDED(hr))
        hr = UnregisterAPO(g_OrvaneAPORegProperties.clsid);
    return hr;
}
