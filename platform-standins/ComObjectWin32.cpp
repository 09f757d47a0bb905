#include "platform-standins/ComObjectWin32.h"

HRESULT ComQueryInterfaceFromTable(void* object, const ComInterfaceEntry* entries, REFIID iid, void** ppv) noexcept
{
    if (ppv == nullptr)
        return E_POINTER;
    *ppv = nullptr;
    for (const ComInterfaceEntry* e = entries; e->iid != nullptr; ++e) {
        if (IsEqualIID(iid, *e->iid) || (e == entries && IsEqualIID(iid, IID_IUnknown))) {
            auto* found = static_cast<IUnknown*>(e->cast(object));
            found->AddRef();
            *ppv = found;
            return S_OK;
        }
    }
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CComClassFactory::AddRef()
{
    const LONG count = InterlockedIncrement(&references_);
    if (count == 2)
        ComModuleLock();
    return static_cast<ULONG>(count);
}

STDMETHODIMP_(ULONG) CComClassFactory::Release()
{
    const LONG count = InterlockedDecrement(&references_);
    if (count == 0)
        delete this;
    else if (count == 1)
        ComModuleUnlock();
    return static_cast<ULONG>(count);
}

STDMETHODIMP CComClassFactory::QueryInterface(REFIID iid, void** ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IClassFactory)) {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    *ppv = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
}

STDMETHODIMP CComClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** ppv)
{
    return creator_(outer, iid, ppv);
}

STDMETHODIMP CComClassFactory::LockServer(BOOL lock)
{
    if (lock)
        ComModuleLock();
    else
        ComModuleUnlock();
    return S_OK;
}
