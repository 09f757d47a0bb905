// Windows only. Stands in for the system's file dialog (CLSID_FileOpenDialog)
// in the dialog's tests: it answers as a script says, and records what the
// caller asked of it. Served through CoRegisterClassObject on the thread that
// creates it, so that no registry entry is changed.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <shobjidl.h>

#include <cstring>
#include <string>

struct PickerScript {
    HRESULT create = S_OK;  // what creating the picker returns
    HRESULT show = S_OK;    // S_OK: the user confirmed
    std::wstring result;    // the confirmed item
    std::wstring folder;    // the folder the picker was browsing
    FILEOPENDIALOGOPTIONS initialOptions = FOS_PATHMUSTEXIST | FOS_FILEMUSTEXIST | FOS_NOCHANGEDIR;

    // Recorded.
    FILEOPENDIALOGOPTIONS options = 0;
    HWND owner = nullptr;
    int shows = 0;
    int liveObjects = 0;  // pickers and items not yet released
};

namespace fake_picker {

template <typename Interface>
class Object : public Interface {
public:
    explicit Object(PickerScript& script) : script_(script) { ++script_.liveObjects; }
    virtual ~Object() { --script_.liveObjects; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (out == nullptr) {
            return E_POINTER;
        }
        *out = nullptr;
        if (!Serves(iid)) {
            return E_NOINTERFACE;
        }
        *out = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

protected:
    virtual bool Serves(REFIID iid) const = 0;
    PickerScript& script_;

private:
    ULONG references_ = 1;
};

class Item final : public Object<IShellItem> {
public:
    Item(PickerScript& script, std::wstring path) : Object(script), path_(std::move(path)) {}

    HRESULT STDMETHODCALLTYPE BindToHandler(IBindCtx*, REFGUID, REFIID, void**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetParent(IShellItem**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDisplayName(SIGDN form, LPWSTR* name) override
    {
        if (form != SIGDN_DESKTOPABSOLUTEPARSING && form != SIGDN_FILESYSPATH) {
            return E_INVALIDARG;
        }
        const std::size_t bytes = (path_.size() + 1) * sizeof(wchar_t);
        *name = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
        if (*name == nullptr) {
            return E_OUTOFMEMORY;
        }
        std::memcpy(*name, path_.c_str(), bytes);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetAttributes(SFGAOF, SFGAOF*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Compare(IShellItem*, SICHINTF, int*) override { return E_NOTIMPL; }

private:
    bool Serves(REFIID iid) const override { return iid == IID_IUnknown || iid == IID_IShellItem; }
    std::wstring path_;
};

class Picker final : public Object<IFileDialog> {
public:
    using Object::Object;

    HRESULT STDMETHODCALLTYPE Show(HWND owner) override
    {
        script_.owner = owner;
        ++script_.shows;
        return script_.show;
    }
    HRESULT STDMETHODCALLTYPE SetOptions(FILEOPENDIALOGOPTIONS options) override
    {
        script_.options = options;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetOptions(FILEOPENDIALOGOPTIONS* options) override
    {
        *options = script_.initialOptions;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetFolder(IShellItem** item) override { return Give(script_.folder, item); }
    HRESULT STDMETHODCALLTYPE GetResult(IShellItem** item) override
    {
        return script_.shows > 0 && script_.show == S_OK ? Give(script_.result, item) : E_UNEXPECTED;
    }

    HRESULT STDMETHODCALLTYPE SetFileTypes(UINT, const COMDLG_FILTERSPEC*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetFileTypeIndex(UINT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFileTypeIndex(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Advise(IFileDialogEvents*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetDefaultFolder(IShellItem*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetFolder(IShellItem*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCurrentSelection(IShellItem**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetFileName(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFileName(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetTitle(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetOkButtonLabel(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetFileNameLabel(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AddPlace(IShellItem*, FDAP) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetDefaultExtension(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Close(HRESULT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetClientGuid(REFGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ClearClientData() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetFilter(IShellItemFilter*) override { return E_NOTIMPL; }

private:
    bool Serves(REFIID iid) const override
    {
        return iid == IID_IUnknown || iid == IID_IModalWindow || iid == IID_IFileDialog;
    }
    HRESULT Give(const std::wstring& path, IShellItem** item)
    {
        *item = new Item(script_, path);
        return S_OK;
    }
};

}  // namespace fake_picker

// The class object to register for CLSID_FileOpenDialog. Lives as long as the
// test that owns it; COM's references to it do not end it.
class FakeFolderPickerFactory final : public IClassFactory {
public:
    explicit FakeFolderPickerFactory(PickerScript& script) : script_(script) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (out == nullptr) {
            return E_POINTER;
        }
        *out = iid == IID_IUnknown || iid == IID_IClassFactory ? static_cast<IClassFactory*>(this) : nullptr;
        return *out != nullptr ? S_OK : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override
    {
        *out = nullptr;
        if (outer != nullptr) {
            return CLASS_E_NOAGGREGATION;
        }
        if (FAILED(script_.create)) {
            return script_.create;
        }
        auto* picker = new fake_picker::Picker(script_);
        const HRESULT hr = picker->QueryInterface(iid, out);
        picker->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    PickerScript& script_;
};
