// Windows only. The small part of ATL's object model the effect's DLL uses:
// a reference-counted root with a table-driven QueryInterface, the plain,
// aggregated and contained wrappers that supply IUnknown, the cached class
// factory, and the module lock count every live object holds.
#pragma once

#include "platform-standins/ComModuleLockWin32.h"

#include <objbase.h>

#include <new>

// One row of an interface map: the interface id and how to reach that
// interface from the class. The first row also answers for IUnknown; a null
// id ends the table. Constant data, so a table can live in a section of its own.
struct ComInterfaceEntry {
    const IID* iid;
    void* (*cast)(void* object);  // `object` points to the class itself
};

// The `cast` of interface `Interface` of class `Class`.
template <class Interface, class Class>
void* ComCastTo(void* object)
{
    return static_cast<Interface*>(static_cast<Class*>(object));
}

// Searches `entries` for `iid` and hands out that interface of `object` (a
// pointer to the class the table belongs to), AddRef'd through it.
HRESULT ComQueryInterfaceFromTable(void* object, const ComInterfaceEntry* entries, REFIID iid, void** ppv) noexcept;

// The reference count and identity of a COM class in the free-threaded
// model. The class derives from it, lists its interfaces with
// `static const ComInterfaceEntry* GetEntries()`, and is instantiated only
// through one of the wrappers below.
class CComObjectRootEx {
public:
    CComObjectRootEx() = default;
    CComObjectRootEx(const CComObjectRootEx&) = delete;
    CComObjectRootEx& operator=(const CComObjectRootEx&) = delete;

    // Runs once a wrapper holds the object; a failure destroys it.
    HRESULT FinalConstruct() { return S_OK; }
    void FinalRelease() {}

protected:
    ULONG InternalAddRef() noexcept { return static_cast<ULONG>(InterlockedIncrement(&m_dwRef)); }
    ULONG InternalRelease() noexcept { return static_cast<ULONG>(InterlockedDecrement(&m_dwRef)); }

    LONG m_dwRef = 0;
    // The controlling unknown when the object is aggregated, else null.
    IUnknown* m_pOuterUnknown = nullptr;
};

// A stand-alone object: its own IUnknown, freed by its last Release.
template <class Base>
class CComObject final : public Base {
public:
    template <class... Args>
    explicit CComObject(Args... args) : Base(args...)
    {
        ComModuleLock();
    }
    ~CComObject()
    {
        Base::FinalRelease();
        ComModuleUnlock();
    }

    STDMETHODIMP_(ULONG) AddRef() override { return this->InternalAddRef(); }
    STDMETHODIMP_(ULONG) Release() override
    {
        const ULONG left = this->InternalRelease();
        if (left == 0)
            delete this;
        return left;
    }
    STDMETHODIMP QueryInterface(REFIID iid, void** ppv) override
    {
        return ComQueryInterfaceFromTable(static_cast<Base*>(this), Base::GetEntries(), iid, ppv);
    }
};

// The inner object of an aggregate: every IUnknown call goes to the outer
// object, which owns the lifetime.
template <class Base>
class CComContainedObject final : public Base {
public:
    explicit CComContainedObject(IUnknown* outer) { this->m_pOuterUnknown = outer; }

    STDMETHODIMP_(ULONG) AddRef() override { return this->m_pOuterUnknown->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return this->m_pOuterUnknown->Release(); }
    STDMETHODIMP QueryInterface(REFIID iid, void** ppv) override
    {
        return this->m_pOuterUnknown->QueryInterface(iid, ppv);
    }
    // The inner search that the aggregate's own IUnknown uses.
    HRESULT InnerQueryInterface(REFIID iid, void** ppv)
    {
        return ComQueryInterfaceFromTable(static_cast<Base*>(this), Base::GetEntries(), iid, ppv);
    }
};

// What an outer object gets when it creates the class as an aggregate: the
// non-delegating IUnknown holding the contained object.
template <class Base>
class CComAggObject final : public IUnknown {
public:
    explicit CComAggObject(IUnknown* outer) : contained_(outer) { ComModuleLock(); }
    ~CComAggObject()
    {
        contained_.FinalRelease();
        ComModuleUnlock();
    }
    CComAggObject(const CComAggObject&) = delete;
    CComAggObject& operator=(const CComAggObject&) = delete;

    HRESULT FinalConstruct() { return contained_.FinalConstruct(); }

    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references_)); }
    STDMETHODIMP_(ULONG) Release() override
    {
        const LONG left = InterlockedDecrement(&references_);
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }
    STDMETHODIMP QueryInterface(REFIID iid, void** ppv) override
    {
        if (ppv == nullptr)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown)) {
            *ppv = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        return contained_.InnerQueryInterface(iid, ppv);
    }

private:
    LONG references_ = 0;
    CComContainedObject<Base> contained_;
};

// Creates `Wrapper` (constructed from `args`), runs FinalConstruct and
// queries it for `iid`; on any failure nothing is left alive.
template <class Wrapper, class... Args>
HRESULT ComCreateWrapped(REFIID iid, void** ppv, Args... args) noexcept
{
    if (ppv == nullptr)
        return E_POINTER;
    *ppv = nullptr;
    Wrapper* object = new (std::nothrow) Wrapper(args...);
    if (object == nullptr)
        return E_OUTOFMEMORY;
    // Held across FinalConstruct, so that a reference taken and dropped there
    // cannot free the object.
    object->AddRef();
    HRESULT hr = object->FinalConstruct();
    if (SUCCEEDED(hr))
        hr = object->QueryInterface(iid, ppv);
    object->Release();
    return hr;
}

// The creator of a class: plain without an outer object, aggregated with one
// (which may ask only for IUnknown, as COM requires).
template <class Base>
HRESULT ComCreateInstance(IUnknown* outer, REFIID iid, void** ppv) noexcept
{
    if (outer == nullptr)
        return ComCreateWrapped<CComObject<Base>>(iid, ppv);
    if (ppv != nullptr)
        *ppv = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown))
        return CLASS_E_NOAGGREGATION;
    return ComCreateWrapped<CComAggObject<Base>>(iid, ppv, outer);
}

using ComCreatorFunction = HRESULT (*)(IUnknown* outer, REFIID iid, void** ppv) noexcept;

// The class factory of one class. It lives cached in the object map: the
// cache's own reference does not hold the module, every further one does.
class CComClassFactory final : public IClassFactory {
public:
    explicit CComClassFactory(ComCreatorFunction creator) : creator_(creator) {}

    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP QueryInterface(REFIID iid, void** ppv) override;
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** ppv) override;
    STDMETHODIMP LockServer(BOOL lock) override;

private:
    ~CComClassFactory() = default;

    LONG references_ = 1;  // the cache's
    const ComCreatorFunction creator_;
};
