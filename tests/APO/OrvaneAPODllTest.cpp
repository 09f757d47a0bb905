// OrvaneAPO.dll as Windows meets it: registered by regsvr32, created through
// the registry by CoCreateInstance, loaded and asked by the audio engine.
#include "APO/OrvaneAPOComIdsWin32.h"
#include "tests/APO/ApoTestSupport.h"
#include "tests/APO/DllClientWin32.h"

#include <oleauto.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Both keys are relative to HKEY_CLASSES_ROOT and end in the same class id written as text. The
// tests create the object through CLSID_OrvaneAPOLFX but read the registry through these strings,
// so the text and the constant have to change together.
const std::wstring kClassKey = L"CLSID\\{6E2B1C44-93A7-4D05-8F1E-7A3C52D9B018}";
const std::wstring kEngineKey = L"AudioEngine\\AudioProcessingObjects\\{6E2B1C44-93A7-4D05-8F1E-7A3C52D9B018}";

// Takes its argument by value and changes that copy in place, so callers keep their text. It is
// used on both sides of a path comparison, because Windows paths may differ in case and still name
// the same file.
std::wstring Upper(std::wstring text)
{
    CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

class OrvaneAPODllTest : public testing::Test {
protected:
    // As a member of the fixture it outlives the locals of each test body, so the ComPtr objects
    // declared there are released before it is destroyed.
    ComApartment com_;
};

TEST_F(OrvaneAPODllTest, ExportsItsFourEntryPointsByNameAndOrdinal)
{
    // Loaded by path, so this test does not depend on the registry or on which tests ran before
    // it.
    HMODULE dll = LoadLibraryW(ApoDllPath().c_str());
    ASSERT_NE(dll, nullptr);
    const char* names[] = {"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer", "DllUnregisterServer"};
    // Ordinals count from 1 and the array from 0: ordinal 1 is names[0], DllCanUnloadNow. The
    // order of the names is therefore part of what is checked.
    for (WORD ordinal = 1; ordinal <= 4; ++ordinal) {
        FARPROC byName = GetProcAddress(dll, names[ordinal - 1]);
        EXPECT_NE(byName, nullptr) << names[ordinal - 1];
        // MAKEINTRESOURCEA turns the number into a pointer value that GetProcAddress reads as an
        // ordinal instead of a name. Getting the same address both ways shows that the ordinal
        // belongs to that very function.
        EXPECT_EQ(GetProcAddress(dll, MAKEINTRESOURCEA(ordinal)), byName) << ordinal;
    }
    // One past the last ordinal, so a fifth export numbered 5 would fail here.
    EXPECT_EQ(GetProcAddress(dll, MAKEINTRESOURCEA(5)), nullptr);
    FreeLibrary(dll);
}

TEST_F(OrvaneAPODllTest, RegisteringWritesTheClassTheEngineEntryAndTheTypeLibrary)
{
    // regsvr32 exits with 0 on success. The empty argument registers, "/u" unregisters.
    ASSERT_EQ(RunRegsvr32(L""), 0u);
    // Registering again rewrites both entries whole: nothing stale survives.
    RegSetKeyValueW(HKEY_CLASSES_ROOT, kClassKey.c_str(), L"Stale", REG_SZ, L"x", 4);
    // The size is in bytes and includes the terminator: two wide characters of 2 bytes each make
    // 4.
    RegSetKeyValueW(HKEY_CLASSES_ROOT, kEngineKey.c_str(), L"Stale", REG_SZ, L"x", 4);
    ASSERT_EQ(RunRegsvr32(L""), 0u);
    // The planted value has to be gone after the second run, which shows that registration clears
    // the key instead of only setting its own values over the old ones.
    EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, kClassKey, L"Stale"), L"(missing)");
    EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, kEngineKey, L"Stale"), L"(missing)");

    // A null value name stands for the key's default value. For the class key that is the readable
    // class name, for InprocServer32 the path of the DLL.
    EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, kClassKey, nullptr), L"OrvaneAPOLFX Class");
    EXPECT_EQ(Upper(ReadString(HKEY_CLASSES_ROOT, kClassKey + L"\\InprocServer32", nullptr)), Upper(ApoDllPath()));
    // "Both" lets COM create the object directly in a single-threaded or a multithreaded
    // apartment, without a proxy in between.
    EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, kClassKey + L"\\InprocServer32", L"ThreadingModel"), L"Both");

    // Flags 13 is 1 + 4 + 8: processing in place, matching frame rate and matching sample width.
    // The bit with value 2, matching channel count, is left out, which is what lets a 5.1 input
    // feed a stereo output.
    const struct {
        const wchar_t* name;
        DWORD value;
    } counts[] = {
        {L"Flags", 13},
        {L"MajorVersion", 1},
        {L"MinorVersion", 0},
        {L"MinInputConnections", 1},
        {L"MaxInputConnections", 1},
        {L"MinOutputConnections", 1},
        {L"MaxOutputConnections", 1},
        {L"MaxInstances", 0xFFFFFFFF},
        {L"NumAPOInterfaces", 1},
    };
    for (const auto& c : counts)
        EXPECT_EQ(ReadDword(HKEY_CLASSES_ROOT, kEngineKey, c.name), c.value) << c.name;
    EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, kEngineKey, L"FriendlyName"), L"COrvaneAPOLFX");
    // The interface values are numbered from 0, so a NumAPOInterfaces of 1 goes with APOInterface0
    // alone.
    EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, kEngineKey, L"APOInterface0"), L"{9C47D1E8-3A26-4F5D-B8E0-62F19A7C3D45}");
    EXPECT_NE(ReadString(HKEY_CLASSES_ROOT, kEngineKey, L"Copyright").find(L"Orvane"), std::wstring::npos);

    BSTR registered = nullptr;
    // Asks for version 1.0 in US English (0x409). The string that comes back belongs to the caller
    // and is freed below.
    ASSERT_EQ(QueryPathOfRegTypeLib(LIBID_OrvaneAPODllLib, 1, 0, 0x409, &registered), S_OK);
    // The registered path is the DLL itself, so the type library has to stay embedded in it as a
    // resource.
    EXPECT_EQ(Upper(registered), Upper(ApoDllPath()));
    SysFreeString(registered);
}

// The type library describes the class with the interfaces it answers for,
// IOrvaneAPOLFX as its default, and the engine's interfaces with their ids.
TEST_F(OrvaneAPODllTest, TypeLibraryDescribesTheClassAndItsInterfaces)
{
    // LoadRegTypeLib finds the library through the registry, so registration has to come first.
    ASSERT_EQ(RunRegsvr32(L""), 0u);
    ComPtr<ITypeLib> library;
    ASSERT_EQ(LoadRegTypeLib(LIBID_OrvaneAPODllLib, 1, 0, 0x409, &library), S_OK);
    BSTR name = nullptr;
    // Index -1 asks for the documentation of the library itself instead of one of its types.
    ASSERT_EQ(library->GetDocumentation(-1, &name, nullptr, nullptr, nullptr), S_OK);
    EXPECT_STREQ(name, L"OrvaneAPODlllib");
    SysFreeString(name);

    ComPtr<ITypeInfo> coclass;
    ASSERT_EQ(library->GetTypeInfoOfGuid(CLSID_OrvaneAPOLFX, &coclass), S_OK);
    TYPEATTR* attributes = nullptr;
    ASSERT_EQ(coclass->GetTypeAttr(&attributes), S_OK);
    EXPECT_EQ(attributes->typekind, TKIND_COCLASS);
    // The attribute record belongs to the type info and is gone after ReleaseTypeAttr, so the
    // count is copied out first.
    const WORD implemented = attributes->cImplTypes;
    coclass->ReleaseTypeAttr(attributes);

    std::set<std::wstring> interfaces;
    std::wstring defaultInterface;
    // A coclass holds only reference handles to its interfaces. Each index is turned into a
    // handle, the handle into a type info, and that gives the name; the flags are asked by index,
    // from the coclass.
    for (UINT i = 0; i < implemented; ++i) {
        HREFTYPE ref = 0;
        ComPtr<ITypeInfo> info;
        INT flags = 0;
        ASSERT_EQ(coclass->GetRefTypeOfImplType(i, &ref), S_OK);
        ASSERT_EQ(coclass->GetRefTypeInfo(ref, &info), S_OK);
        ASSERT_EQ(coclass->GetImplTypeFlags(i, &flags), S_OK);
        ASSERT_EQ(info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr), S_OK);
        interfaces.insert(name);
        // The default flag sits on the link between class and interface, not on the interface,
        // which is why it comes from GetImplTypeFlags.
        if (flags & IMPLTYPEFLAG_FDEFAULT)
            defaultInterface = name;
        // Both the set and defaultInterface hold their own copies by now, so the string can be
        // freed before the next pass reuses the variable.
        SysFreeString(name);
    }
    // Comparing whole sets fails on an extra interface as well as on a missing one, while the
    // order in the library does not matter.
    EXPECT_EQ(interfaces, (std::set<std::wstring>{L"IAudioProcessingObject", L"IAudioProcessingObjectRT",
                                                  L"IAudioProcessingObjectConfiguration", L"IMMNotificationClient",
                                                  L"IAudioSystemEffects", L"IOrvaneAPOLFX"}));
    EXPECT_EQ(defaultInterface, L"IOrvaneAPOLFX");

    // Looks the types up by id, where the loop above went by name. IAudioMediaType is included
    // although the class does not implement it, because the engine's methods take it as a
    // parameter.
    for (const IID* iid : {&IID_IAudioMediaType, &IID_IAudioProcessingObject, &IID_IAudioProcessingObjectRT,
                           &IID_IAudioProcessingObjectConfiguration, &IID_IAudioSystemEffects, &IID_IOrvaneAPOLFX}) {
        ComPtr<ITypeInfo> info;
        EXPECT_EQ(library->GetTypeInfoOfGuid(*iid, &info), S_OK);
    }
    // Collects the names of all types in the library, interfaces included. The check below asks
    // only that the listed ones are among them, so further types do no harm.
    std::set<std::wstring> records;
    for (UINT i = 0; i < library->GetTypeInfoCount(); ++i) {
        ASSERT_EQ(library->GetDocumentation(static_cast<INT>(i), &name, nullptr, nullptr, nullptr), S_OK);
        records.insert(name);
        SysFreeString(name);
    }
    for (const wchar_t* record : {L"APO_REG_PROPERTIES", L"APO_FLAG", L"WAVEFORMATEX", L"UNCOMPRESSEDAUDIOFORMAT",
                                  L"APO_CONNECTION_PROPERTY", L"APO_BUFFER_FLAGS", L"APO_CONNECTION_DESCRIPTOR",
                                  L"APO_CONNECTION_BUFFER_TYPE", L"EDataFlow", L"ERole", L"PROPERTYKEY"})
        EXPECT_EQ(records.count(record), 1u) << "missing " << testing::PrintToString(std::wstring(record));

    // The first method of IAudioProcessingObject's own is Reset, in the
    // engine's order.
    ComPtr<ITypeInfo> apo;
    ASSERT_EQ(library->GetTypeInfoOfGuid(IID_IAudioProcessingObject, &apo), S_OK);
    FUNCDESC* first = nullptr;
    // Index 0 is the first method the interface declares itself; those inherited from IUnknown are
    // not counted. The descriptor belongs to the type info, so its memid is used before
    // ReleaseFuncDesc.
    ASSERT_EQ(apo->GetFuncDesc(0, &first), S_OK);
    ASSERT_EQ(apo->GetDocumentation(first->memid, &name, nullptr, nullptr, nullptr), S_OK);
    EXPECT_STREQ(name, L"Reset");
    SysFreeString(name);
    apo->ReleaseFuncDesc(first);
}

TEST_F(OrvaneAPODllTest, UnregisteringRemovesTheClassAndTheEngineEntryButLeavesCLSID)
{
    // Registers first, so that the missing keys below are the work of the unregistration and not
    // of an empty registry.
    ASSERT_EQ(RunRegsvr32(L""), 0u);
    ASSERT_EQ(RunRegsvr32(L"/u"), 0u);
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kClassKey));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kEngineKey));
    // Both parent keys are shared with other components: deleting CLSID would take every other COM
    // class on the machine with it.
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, L"CLSID"));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, L"AudioEngine\\AudioProcessingObjects"));
    BSTR registered = nullptr;
    EXPECT_NE(QueryPathOfRegTypeLib(LIBID_OrvaneAPODllLib, 1, 0, 0x409, &registered), S_OK);
    // Unregistering what is not registered is no failure.
    EXPECT_EQ(RunRegsvr32(L"/u"), 0u);
    ComPtr<IUnknown> object;
    // Without the class key COM has no path to load, so the call fails before the DLL is involved.
    EXPECT_EQ(CoCreateInstance(CLSID_OrvaneAPOLFX, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&object)),
              REGDB_E_CLASSNOTREG);
}

// The registry entry and the record the object hands out have to agree, or the engine would plan
// with one set of limits and meet another.
TEST_F(OrvaneAPODllTest, CreatedThroughTheRegistryItReportsWhatItRegistered)
{
    ASSERT_EQ(RunRegsvr32(L""), 0u);
    ComPtr<IAudioProcessingObject> apo;
    ASSERT_EQ(CoCreateInstance(CLSID_OrvaneAPOLFX, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&apo)), S_OK);
    APO_REG_PROPERTIES* props = nullptr;
    ASSERT_EQ(apo->GetRegistrationProperties(&props), S_OK);
    EXPECT_EQ(static_cast<DWORD>(props->Flags), ReadDword(HKEY_CLASSES_ROOT, kEngineKey, L"Flags"));
    EXPECT_EQ(props->u32MaxInstances, ReadDword(HKEY_CLASSES_ROOT, kEngineKey, L"MaxInstances"));
    EXPECT_EQ(props->u32MinInputConnections, ReadDword(HKEY_CLASSES_ROOT, kEngineKey, L"MinInputConnections"));
    EXPECT_EQ(props->szFriendlyName, ReadString(HKEY_CLASSES_ROOT, kEngineKey, L"FriendlyName"));
    EXPECT_EQ(props->szCopyrightInfo, ReadString(HKEY_CLASSES_ROOT, kEngineKey, L"Copyright"));
    // GetRegistrationProperties allocates the record for its caller, who has to free it with the
    // COM allocator.
    CoTaskMemFree(props);

    EXPECT_EQ(InitializeAsSystemEffect(apo.Get()), S_OK);
    ComPtr<IAudioProcessingObjectRT> rt;
    EXPECT_EQ(apo.As(&rt), S_OK);
}

// An outer object that aggregates the effect: it answers IUnknown itself and
// hands every other request to the inner object.
class COuter final : public IUnknown {
public:
    // For IUnknown it hands out itself, so there is one identity for the whole aggregate. The
    // other interfaces come from the inner object, and their references are counted on this
    // object, not here but through the AddRef they delegate.
    STDMETHODIMP QueryInterface(REFIID iid, void** ppv) override
    {
        if (IsEqualIID(iid, IID_IUnknown)) {
            *ppv = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        return inner ? inner->QueryInterface(iid, ppv) : E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references; }
    // Reaching zero deletes nothing, because the test keeps the object on the stack.
    STDMETHODIMP_(ULONG) Release() override { return --references; }

    // Starts at 1 for the test itself, so 1 means that nobody else holds a reference.
    ULONG references = 1;
    // Has to be the inner object's own IUnknown, the one pointer that does not delegate back;
    // otherwise QueryInterface would call itself without end.
    ComPtr<IUnknown> inner;
};

TEST_F(OrvaneAPODllTest, AggregatedObjectDelegatesItsIdentityToTheOuterObject)
{
    ASSERT_EQ(RunRegsvr32(L""), 0u);
    COuter outer;
    ComPtr<IAudioProcessingObject> refused;
    // An aggregated object may be created only with a request for IUnknown, since the outer object
    // needs the pointer that does not delegate. Asking for another interface is refused.
    EXPECT_EQ(CoCreateInstance(CLSID_OrvaneAPOLFX, &outer, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&refused)),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(refused, nullptr);

    // The member is a ComPtr to IUnknown, so IID_PPV_ARGS asks for IID_IUnknown and the creation
    // refused above now succeeds.
    ASSERT_EQ(CoCreateInstance(CLSID_OrvaneAPOLFX, &outer, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&outer.inner)), S_OK);
    // The outer object owns the inner one; a counted reference back would form a cycle that keeps
    // both alive.
    EXPECT_EQ(outer.references, 1u) << "the inner object holds no reference to its outer one";
    IAudioProcessingObject* apo = nullptr;
    ASSERT_EQ(outer.QueryInterface(IID_PPV_ARGS(&apo)), S_OK);
    EXPECT_EQ(outer.references, 2u) << "references on an inner interface count on the outer object";
    IUnknown* identity = nullptr;
    // The request travels from the inner interface to the outer object, which answers with itself.
    // The count goes from 2 to 3 here and back to 2 with the Release below.
    ASSERT_EQ(apo->QueryInterface(IID_PPV_ARGS(&identity)), S_OK);
    EXPECT_EQ(identity, static_cast<IUnknown*>(&outer));
    identity->Release();
    // The inner object's own IUnknown is not the identity of its interfaces.
    EXPECT_NE(static_cast<IUnknown*>(apo), outer.inner.Get());
    apo->Release();
    EXPECT_EQ(outer.references, 1u);
    // Gives up the inner object while the outer one is still whole, since the inner object keeps
    // an uncounted pointer to it.
    outer.inner.Reset();

    // Without an outer object the same rule holds: asking any two interfaces for IUnknown has to
    // give one pointer.
    ComPtr<IAudioProcessingObject> plain;
    ASSERT_EQ(CoCreateInstance(CLSID_OrvaneAPOLFX, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&plain)), S_OK);
    ComPtr<IUnknown> plainIdentity;
    ComPtr<IUnknown> viaOwnInterface;
    ComPtr<IOrvaneAPOLFX> own;
    ASSERT_EQ(plain.As(&plainIdentity), S_OK);
    ASSERT_EQ(plain.As(&own), S_OK);
    ASSERT_EQ(own.As(&viaOwnInterface), S_OK);
    EXPECT_EQ(plainIdentity.Get(), viaOwnInterface.Get());
}

using DllCanUnloadNowFunction = HRESULT(STDAPICALLTYPE*)();
using DllGetClassObjectFunction = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);

TEST_F(OrvaneAPODllTest, UnloadIsAllowedOnlyWithoutLiveObjectsOrServerLocks)
{
    HMODULE dll = LoadLibraryW(ApoDllPath().c_str());
    ASSERT_NE(dll, nullptr);
    auto canUnload = DllExport<DllCanUnloadNowFunction>(dll, "DllCanUnloadNow");
    auto getClassObject = DllExport<DllGetClassObjectFunction>(dll, "DllGetClassObject");
    ASSERT_NE(canUnload, nullptr);
    ASSERT_NE(getClassObject, nullptr);
    // The module's counts are shared by the whole process, so this also needs earlier tests to
    // have released what they created.
    EXPECT_EQ(canUnload(), S_OK);

    ComPtr<IClassFactory> factory;
    ASSERT_EQ(getClassObject(CLSID_OrvaneAPOLFX, IID_PPV_ARGS(&factory)), S_OK);
    EXPECT_EQ(canUnload(), S_FALSE) << "a factory handed out holds the module";
    ComPtr<IClassFactory> again;
    ASSERT_EQ(getClassObject(CLSID_OrvaneAPOLFX, IID_PPV_ARGS(&again)), S_OK);
    EXPECT_EQ(again.Get(), factory.Get()) << "one cached factory";
    // Drops the second reference, so that the factory is held by one pointer alone when it is
    // released below.
    again.Reset();

    ComPtr<IAudioProcessingObject> apo;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_PPV_ARGS(&apo)), S_OK);
    EXPECT_EQ(InitializeAsSystemEffect(apo.Get()), S_OK);
    // From here three things hold the module: the factory pointer, the object and the lock. They
    // are taken away one at a time, so each answer shows that the remaining ones are enough.
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    factory.Reset();
    EXPECT_EQ(canUnload(), S_FALSE) << "object alive and server locked";
    apo.Reset();
    EXPECT_EQ(canUnload(), S_FALSE) << "server still locked";
    // The lock outlives the pointer that took it. It counts for the module, so a factory fetched
    // anew can undo it.
    ASSERT_EQ(getClassObject(CLSID_OrvaneAPOLFX, IID_PPV_ARGS(&factory)), S_OK);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    factory.Reset();
    // The factory may stay cached inside the DLL, but it must not count as in use once no client
    // holds it.
    EXPECT_EQ(canUnload(), S_OK) << "an initialised object, released, leaves nothing behind";

    // Starts as a non-null value, so the null found afterwards shows that the refused call cleared
    // it.
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(getClassObject(IID_IOrvaneAPOLFX, IID_IClassFactory, &none), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(getClassObject(CLSID_OrvaneAPOLFX, IID_IClassFactory, nullptr), E_POINTER);
    EXPECT_EQ(getClassObject(CLSID_OrvaneAPOLFX, IID_IAudioProcessingObject, &none), E_NOINTERFACE);
    // The refused requests above must not leave a reference behind.
    EXPECT_EQ(canUnload(), S_OK);
    FreeLibrary(dll);
}

// The processing call, the interface tables and the registration record
// have sections of their own, with the rights their contents need.
TEST_F(OrvaneAPODllTest, RealTimeSectionsAreThereWithTheirRights)
{
    HMODULE dll = LoadLibraryW(ApoDllPath().c_str());
    ASSERT_NE(dll, nullptr);
    // A module handle is the address the image is mapped at, so the headers can be read from
    // memory. e_lfanew is the offset from there to the NT headers.
    const auto* base = reinterpret_cast<const BYTE*>(dll);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
    EXPECT_EQ(nt->OptionalHeader.Magic, IMAGE_NT_OPTIONAL_HDR64_MAGIC);
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    // Zero means not found. Each section below has one right it must hold, so a missing section
    // fails that check instead of passing unnoticed.
    DWORD found[3] = {};
    const char* names[3] = {"RT_CODE", "RT_CONST", "RT_DATA"};
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
        // The name field has 8 bytes and no terminator when it is full. RT_CONST fills all 8, so
        // strnlen is needed to stop at the field's end.
        const std::string name(reinterpret_cast<const char*>(section->Name),
                               strnlen(reinterpret_cast<const char*>(section->Name), IMAGE_SIZEOF_SHORT_NAME));
        for (int n = 0; n < 3; ++n) {
            if (name == names[n] && section->Misc.VirtualSize > 0)
                found[n] = section->Characteristics;
        }
    }
    // The flags have been copied out by now; section and the header pointers must not be used
    // after this.
    FreeLibrary(dll);
    EXPECT_TRUE(found[0] & IMAGE_SCN_MEM_EXECUTE);
    EXPECT_FALSE(found[0] & IMAGE_SCN_MEM_WRITE);
    EXPECT_TRUE(found[1] & IMAGE_SCN_MEM_READ);
    EXPECT_FALSE(found[1] & (IMAGE_SCN_MEM_WRITE | IMAGE_SCN_MEM_EXECUTE));
    EXPECT_TRUE(found[2] & IMAGE_SCN_MEM_WRITE);
    EXPECT_FALSE(found[2] & IMAGE_SCN_MEM_EXECUTE);
}

TEST_F(OrvaneAPODllTest, VersionResourceNamesTheProduct)
{
    const std::wstring path = ApoDllPath();
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> data(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, data.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The backslash asks for the fixed block at the root. This pointer, like the strings below,
    // points into data and is neither freed nor used beyond it.
    ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    // Each half holds two 16-bit numbers. 0x00010000 gives 1 and 0, and 0x00240000 gives 0x24 = 36
    // and 0, so the version reads 1.0.36.0.
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00240000u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00240000u);
    const struct {
        const wchar_t* name;
        const wchar_t* value;
    } strings[] = {
        {L"CompanyName", L"Orvane"},
        {L"FileDescription", L"Orvane Halvik Surround Headset APO"},
        {L"InternalName", L"Orvane Halvik Surround Headset APO"},
        {L"OriginalFilename", L"Orvane Halvik Surround Headset APO"},
        {L"ProductName", L"Orvane Halvik Surround Headset"},
    };
    for (const auto& s : strings) {
        // The strings are stored under language and code page in hex: 0000 is language neutral,
        // 04b0 is 1200, Unicode. A resource compiled for another language would not be found under
        // this path.
        const std::wstring query = std::wstring(L"\\StringFileInfo\\000004b0\\") + s.name;
        wchar_t* value = nullptr;
        ASSERT_TRUE(VerQueryValueW(data.data(), query.c_str(), reinterpret_cast<void**>(&value), &length)) << s.name;
        EXPECT_STREQ(value, s.value);
    }
}

}  // namespace
