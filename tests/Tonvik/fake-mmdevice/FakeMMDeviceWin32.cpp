// Windows only. A stand-in for the system's audio device enumerator, for the
// tray program's tests: registered in the test prefix as the in-process
// server of CLSID_MMDeviceEnumerator, it serves the playback endpoints the
// test describes (FakeDeviceConfig.h) through the same walk the program takes:
// endpoint -> topology -> connector -> device -> property store.
#include "FakeDeviceConfigWin32.h"

#include <windows.h>
#include <devicetopology.h>
#include <mmdeviceapi.h>
#include <propidl.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr CLSID kDeviceEnumeratorClass = {
    0xBCDE0395, 0xE52F, 0x467C, {0x8E, 0x3D, 0xC4, 0x57, 0x92, 0x91, 0x69, 0x2E}};
// The one property a FakePropertyStore can hold. GetValue compares both parts, the format id and
// the number.
constexpr PROPERTYKEY kInstanceIdKey = {
    {0x78C34FC8, 0x104A, 0x4ACA, {0x9E, 0xA4, 0x52, 0x4D, 0x52, 0x99, 0x6E, 0x57}}, 256};
// An entry's position in the endpoint list is appended to both prefixes, so entry 2 has the
// endpoint id ending in "fake-endpoint-2" and the device id ending in "fake-device-2". An id
// therefore names a position: if the test reorders the list, it leads to another entry.
constexpr wchar_t kEndpointIdPrefix[] = L"{0.0.0.00000000}.fake-endpoint-";
constexpr wchar_t kDeviceIdPrefix[] = L"{1.0.0.00000000}.fake-device-";

std::atomic<long> g_objects{0};

// Hands out a copy that the caller frees with CoTaskMemFree. The size includes the terminating
// null, so an empty text still takes 2 bytes.
HRESULT CopyString(const std::wstring& text, LPWSTR* out)
{
    if (out == nullptr) {
        return E_POINTER;
    }
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    *out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (*out == nullptr) {
        return E_OUTOFMEMORY;
    }
    memcpy(*out, text.c_str(), bytes);
    return S_OK;
}

// IUnknown for one interface, with an atomic count.
template <class Interface>
class ComObject : public Interface {
public:
    ComObject() { ++g_objects; }
    // Virtual because Release deletes through this base while the derived classes own strings and
    // vectors.
    virtual ~ComObject() { --g_objects; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (object == nullptr) {
            return E_POINTER;
        }
        // Just these two ids are served; an interface that lies between them in the inheritance
        // would need its own test here.
        if (iid == __uuidof(IUnknown) || iid == __uuidof(Interface)) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++references_); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // Kept in a local, since the member no longer exists after the delete.
        const long remaining = --references_;
        if (remaining == 0) {
            delete this;
        }
        return static_cast<ULONG>(remaining);
    }

private:
    // Starts at 1 for the creator. Methods that return a new object pass this reference on to the
    // caller without another AddRef.
    std::atomic<long> references_{1};
};

// A read-only store with one property, the instance id, or with none if the id is empty.
class FakePropertyStore final : public ComObject<IPropertyStore> {
public:
    explicit FakePropertyStore(std::wstring instanceId) : instanceId_(std::move(instanceId)) {}

    HRESULT STDMETHODCALLTYPE GetCount(DWORD* count) override
    {
        *count = instanceId_.empty() ? 0 : 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetAt(DWORD index, PROPERTYKEY* key) override
    {
        // With at most one property, 0 is the only valid index, and not even that without an
        // instance id.
        if (index != 0 || instanceId_.empty()) {
            return E_INVALIDARG;
        }
        *key = kInstanceIdKey;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetValue(REFPROPERTYKEY key, PROPVARIANT* value) override
    {
        if (value == nullptr) {
            return E_POINTER;
        }
        // Sets VT_EMPTY first, so the result is defined on each path below.
        PropVariantInit(value);
        if (key.fmtid == kInstanceIdKey.fmtid && key.pid == kInstanceIdKey.pid && !instanceId_.empty()) {
            value->vt = VT_LPWSTR;
            // The string comes from the COM allocator, which is what PropVariantClear expects when
            // the caller clears a VT_LPWSTR.
            return CopyString(instanceId_, &value->pwszVal);
        }
        return S_OK;  // an absent property reads as VT_EMPTY
    }
    // Writing is refused, as the instance ids come from the test's list alone.
    HRESULT STDMETHODCALLTYPE SetValue(REFPROPERTYKEY, REFPROPVARIANT) override { return STG_E_ACCESSDENIED; }
    HRESULT STDMETHODCALLTYPE Commit() override { return STG_E_ACCESSDENIED; }

private:
    std::wstring instanceId_;
};

// The link from an endpoint to its device. It carries the device's id, not a pointer: the caller
// takes it from GetDeviceIdConnectedTo and passes it to the enumerator's GetDevice.
class FakeConnector final : public ComObject<IConnector> {
public:
    explicit FakeConnector(std::wstring deviceId) : deviceId_(std::move(deviceId)) {}

    HRESULT STDMETHODCALLTYPE GetType(ConnectorType* type) override
    {
        *type = Physical_External;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataFlow(DataFlow* flow) override
    {
        *flow = Out;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ConnectTo(IConnector*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Disconnect() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsConnected(BOOL* connected) override
    {
        *connected = TRUE;
        return S_OK;
    }
    // No connector object stands at the other end, so only the two methods that return ids can
    // follow the connection.
    HRESULT STDMETHODCALLTYPE GetConnectedTo(IConnector** other) override
    {
        *other = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetConnectorIdConnectedTo(LPWSTR* id) override { return CopyString(L"0", id); }
    HRESULT STDMETHODCALLTYPE GetDeviceIdConnectedTo(LPWSTR* id) override { return CopyString(deviceId_, id); }

private:
    std::wstring deviceId_;
};

// A topology with a single connector and no subunits. It only passes the device id on to that
// connector.
class FakeTopology final : public ComObject<IDeviceTopology> {
public:
    explicit FakeTopology(std::wstring deviceId) : deviceId_(std::move(deviceId)) {}

    HRESULT STDMETHODCALLTYPE GetConnectorCount(UINT* count) override
    {
        *count = 1;
        return S_OK;
    }
    // Each call for index 0 makes a new connector, which the caller must release; another index
    // gives null and E_INVALIDARG.
    HRESULT STDMETHODCALLTYPE GetConnector(UINT index, IConnector** connector) override
    {
        if (connector == nullptr) {
            return E_POINTER;
        }
        *connector = index == 0 ? new FakeConnector(deviceId_) : nullptr;
        return *connector != nullptr ? S_OK : E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE GetSubunitCount(UINT* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetSubunit(UINT, ISubUnit**) override { return E_INVALIDARG; }
    HRESULT STDMETHODCALLTYPE GetPartById(UINT, IPart**) override { return E_INVALIDARG; }
    HRESULT STDMETHODCALLTYPE GetDeviceId(LPWSTR* id) override { return CopyString(deviceId_, id); }
    HRESULT STDMETHODCALLTYPE GetSignalPath(IPart*, IPart*, BOOL, IPartsList**) override { return E_NOTIMPL; }

private:
    std::wstring deviceId_;
};

// An endpoint (its topology leads to the device) or the device itself (its
// property store holds the instance id).
class FakeDevice final : public ComObject<IMMDevice> {
public:
    // linkedDeviceId decides the role. If it is set, the object is an endpoint: it offers a
    // topology and its property store is empty. If it is empty, the object is the device: it
    // offers no topology and its store holds instanceId.
    FakeDevice(std::wstring id, DWORD state, std::wstring linkedDeviceId, std::wstring instanceId)
        : id_(std::move(id)), state_(state), linkedDeviceId_(std::move(linkedDeviceId)),
          instanceId_(std::move(instanceId))
    {
    }

    HRESULT STDMETHODCALLTYPE Activate(REFIID iid, DWORD, PROPVARIANT*, void** object) override
    {
        if (object == nullptr) {
            return E_POINTER;
        }
        *object = nullptr;
        // The topology is the only thing that can be activated, and only on an endpoint; a request
        // for an audio client, for instance, fails here.
        if (iid != __uuidof(IDeviceTopology) || linkedDeviceId_.empty()) {
            return E_NOINTERFACE;
        }
        *object = static_cast<IDeviceTopology*>(new FakeTopology(linkedDeviceId_));
        return S_OK;
    }
    // An endpoint's store is always empty, even if an instance id was given, so the id can be
    // found only by walking on to the device. The access mode is ignored.
    HRESULT STDMETHODCALLTYPE OpenPropertyStore(DWORD, IPropertyStore** store) override
    {
        if (store == nullptr) {
            return E_POINTER;
        }
        *store = new FakePropertyStore(linkedDeviceId_.empty() ? instanceId_ : std::wstring());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetId(LPWSTR* id) override { return CopyString(id_, id); }
    HRESULT STDMETHODCALLTYPE GetState(DWORD* state) override
    {
        *state = state_;
        return S_OK;
    }

private:
    std::wstring id_;
    // The state at the time of creation. A later change to the test's list does not reach this
    // object; the caller has to fetch the device again.
    DWORD state_;
    std::wstring linkedDeviceId_;
    std::wstring instanceId_;
};

std::wstring EndpointId(std::size_t index)
{
    return kEndpointIdPrefix + std::to_wstring(index);
}

std::wstring DeviceId(std::size_t index)
{
    return kDeviceIdPrefix + std::to_wstring(index);
}

// The index must be within the list. The instance id is left out here, since it belongs to the
// device, which GetDevice builds from the same entry. The caller owns the reference.
IMMDevice* MakeEndpoint(const std::vector<FakeEndpoint>& endpoints, std::size_t index)
{
    return new FakeDevice(EndpointId(index), endpoints[index].state, DeviceId(index), L"");
}

// chosen_ holds positions in the full list, not copies of entries, so that ids keep their numbers
// after filtering. With a disabled entry 0 and an active entry 1, a search for active ones has
// chosen_ = {1}, and Item(0) returns the endpoint ending in "-1".
class FakeCollection final : public ComObject<IMMDeviceCollection> {
public:
    FakeCollection(std::vector<FakeEndpoint> endpoints, std::vector<std::size_t> chosen)
        : endpoints_(std::move(endpoints)), chosen_(std::move(chosen))
    {
    }

    HRESULT STDMETHODCALLTYPE GetCount(UINT* count) override
    {
        if (count == nullptr) {
            return E_POINTER;
        }
        *count = static_cast<UINT>(chosen_.size());
        return S_OK;
    }
    // Builds a new object on each call, owned by the caller. An index past the chosen entries
    // gives null and E_INVALIDARG.
    HRESULT STDMETHODCALLTYPE Item(UINT index, IMMDevice** device) override
    {
        if (device == nullptr) {
            return E_POINTER;
        }
        *device = index < chosen_.size() ? MakeEndpoint(endpoints_, chosen_[index]) : nullptr;
        return *device != nullptr ? S_OK : E_INVALIDARG;
    }

private:
    std::vector<FakeEndpoint> endpoints_;
    std::vector<std::size_t> chosen_;
};

// The registered clients, shared by every enumerator of the process, and the
// thread that tells them of state changes when the test asks.
class Notifier {
public:
    // A client added twice is stored and counted twice, and needs two calls of Remove.
    void Add(IMMNotificationClient* client)
    {
        std::lock_guard lock(mutex_);
        client->AddRef();
        clients_.push_back(client);
        // Written while the lock is held, so the counts reach the registry in the order of the
        // changes.
        WriteFakeCount(kFakeRegistrationsValue, static_cast<DWORD>(clients_.size()));
        // The first registration starts the thread, and later ones find it running. It stays when
        // the last client leaves and then simply has nobody to tell.
        if (thread_ == nullptr) {
            // Created before the thread, which waits on it at once. It resets itself, so each
            // wake-up runs one round; signals set again before the thread waits merge into one. If
            // the test has already created the event, this opens the same one.
            event_ = CreateEventW(nullptr, FALSE, FALSE, kFakeStateChangedEvent);
            thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr);
        }
    }
    // Takes out one entry for the client and gives back the reference Add took. False means it was
    // not registered.
    bool Remove(IMMNotificationClient* client)
    {
        std::lock_guard lock(mutex_);
        for (auto it = clients_.begin(); it != clients_.end(); ++it) {
            if (*it == client) {
                clients_.erase(it);
                WriteFakeCount(kFakeRegistrationsValue, static_cast<DWORD>(clients_.size()));
                client->Release();
                return true;
            }
        }
        return false;
    }

private:
    // Static, as CreateThread takes a plain function; the notifier comes in as the parameter. The
    // loop ends only if the wait fails.
    static DWORD WINAPI Run(void* parameter)
    {
        auto* self = static_cast<Notifier*>(parameter);
        while (WaitForSingleObject(self->event_, INFINITE) == WAIT_OBJECT_0) {
            self->NotifyAll();
        }
        return 0;
    }
    // Calls the clients without holding mutex_, so a client may register or unregister inside its
    // callback; with the lock held that would deadlock, as the mutex is not recursive. In return,
    // a client removed during a round can still get that round's calls.
    void NotifyAll()
    {
        std::vector<IMMNotificationClient*> clients;
        {
            std::lock_guard lock(mutex_);
            for (IMMNotificationClient* client : clients_) {
                // Keeps the client alive until its calls are done, even if Remove drops the
                // registered reference meanwhile.
                client->AddRef();
                clients.push_back(client);
            }
        }
        // Read once per round, so all clients hear of the same list.
        const std::vector<FakeEndpoint> endpoints = ReadFakeEndpoints();
        for (IMMNotificationClient* client : clients) {
            // Reports every entry with its current state, not only those that changed.
            for (std::size_t i = 0; i < endpoints.size(); ++i) {
                client->OnDeviceStateChanged(EndpointId(i).c_str(), endpoints[i].state);
            }
            // An empty list would otherwise make no call at all. One call for position 0 as not
            // present still tells the client that something happened.
            if (endpoints.empty()) {
                client->OnDeviceStateChanged(EndpointId(0).c_str(), DEVICE_STATE_NOTPRESENT);
            }
            client->Release();
        }
    }

    std::mutex mutex_;
    std::vector<IMMNotificationClient*> clients_;
    HANDLE event_ = nullptr;
    HANDLE thread_ = nullptr;
};

// Belongs to the module, not to an enumerator, so a client stays registered after the enumerator
// it used is released, and can be removed through another one.
Notifier g_notifier;

class FakeEnumerator final : public ComObject<IMMDeviceEnumerator> {
public:
    HRESULT STDMETHODCALLTYPE EnumAudioEndpoints(EDataFlow flow, DWORD stateMask,
                                                 IMMDeviceCollection** collection) override
    {
        if (collection == nullptr) {
            return E_POINTER;
        }
        // Counts calls, including those whose flow or mask selects nothing.
        WriteFakeCount(kFakeEnumerationsValue, ReadFakeCount(kFakeEnumerationsValue) + 1);
        std::vector<FakeEndpoint> endpoints = ReadFakeEndpoints();
        std::vector<std::size_t> chosen;
        // The list describes playback endpoints, so a request for capture alone succeeds with an
        // empty collection.
        if (flow == eRender || flow == eAll) {
            for (std::size_t i = 0; i < endpoints.size(); ++i) {
                // States are single bits: a mask of DEVICE_STATE_ACTIVE | DEVICE_STATE_UNPLUGGED,
                // 1 | 8 = 9, passes states 1 and 8 but not disabled, 2.
                if ((endpoints[i].state & stateMask) != 0) {
                    chosen.push_back(i);
                }
            }
        }
        *collection = new FakeCollection(std::move(endpoints), std::move(chosen));
        return S_OK;
    }
    // No default endpoint is ever offered, whatever the list holds.
    HRESULT STDMETHODCALLTYPE GetDefaultAudioEndpoint(EDataFlow, ERole, IMMDevice** device) override
    {
        *device = nullptr;
        return E_NOTFOUND;
    }
    // Resolves both kinds of id: a device id gives the object with the instance id, an endpoint id
    // the one with the topology. The list is read afresh, so the state is the current one, and an
    // id past its end is not found.
    HRESULT STDMETHODCALLTYPE GetDevice(LPCWSTR id, IMMDevice** device) override
    {
        if (id == nullptr || device == nullptr) {
            return E_POINTER;
        }
        *device = nullptr;
        const std::vector<FakeEndpoint> endpoints = ReadFakeEndpoints();
        for (std::size_t i = 0; i < endpoints.size(); ++i) {
            if (DeviceId(i) == id) {
                *device = new FakeDevice(DeviceId(i), endpoints[i].state, L"", endpoints[i].instanceId);
            } else if (EndpointId(i) == id) {
                *device = MakeEndpoint(endpoints, i);
            }
        }
        return *device != nullptr ? S_OK : E_NOTFOUND;
    }
    HRESULT STDMETHODCALLTYPE RegisterEndpointNotificationCallback(IMMNotificationClient* client) override
    {
        if (client == nullptr) {
            return E_POINTER;
        }
        g_notifier.Add(client);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UnregisterEndpointNotificationCallback(IMMNotificationClient* client) override
    {
        if (client == nullptr) {
            return E_POINTER;
        }
        return g_notifier.Remove(client) ? S_OK : E_NOTFOUND;
    }
};

// Makes a new enumerator for each request. They hold no state of their own: the list lies in the
// registry and the clients in g_notifier.
class FakeClassFactory final : public ComObject<IClassFactory> {
public:
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        if (object == nullptr) {
            return E_POINTER;
        }
        *object = nullptr;
        if (outer != nullptr) {
            return CLASS_E_NOAGGREGATION;
        }
        auto* enumerator = new FakeEnumerator;
        const HRESULT hr = enumerator->QueryInterface(iid, object);
        // Drops the reference from new: the caller's remains if the query succeeded, otherwise the
        // enumerator is deleted here.
        enumerator->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

}  // namespace

// COM calls this after loading the module, to get the factory that then creates the enumerators.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    if (clsid != kDeviceEnumeratorClass) {
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    auto* factory = new FakeClassFactory;
    const HRESULT hr = factory->QueryInterface(iid, object);
    // As in CreateInstance, this leaves the caller's reference or, after a refused interface,
    // deletes the factory.
    factory->Release();
    return hr;
}

// The notifier's thread lives in this module: it is never unloaded.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllCanUnloadNow()
{
    // S_OK would let CoFreeUnusedLibraries unmap the code that the thread is running.
    return S_FALSE;
}
