// The DLL's own log lines, as they reach the log file when the debug mode
// word asks for trace output to a file: loaded into this process, its entry
// points called directly. A program of its own, so that no other test has
// configured the DLL's logger before.
#include "tests/APO/ApoTestSupport.h"
#include "tests/APO/DllClientWin32.h"
#include "tests/common/settings/SettingsKeyFixture.h"

#include "APO/OrvaneAPOComIdsWin32.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

class OrvaneAPODllLogTest : public SettingsKeyFixture {
protected:
    void SetUp() override
    {
        SettingsKeyFixture::SetUp();
        wchar_t temp[MAX_PATH];
        ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
        folder_ = std::wstring(temp) + L"orvane-dll-log-" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(folder_.c_str(), nullptr);
        DeleteFileW(LogFile().c_str());
        CreateKey();
        StoreDword(kDebugModeValue, 0x1B);  // debug mode, trace level, to a file
        StoreString(kDebugOutputPathValue, folder_);
    }
    void TearDown() override
    {
        DeleteFileW(LogFile().c_str());
        RemoveDirectoryW(folder_.c_str());
        SettingsKeyFixture::TearDown();
    }

    std::wstring LogFile() const { return folder_ + L"\\OrvaneAPO.log"; }

    // The "(source:line): text" part of every line written so far.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        std::ifstream file(LogFile().c_str(), std::ios::binary);
        std::string line;
        while (std::getline(file, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            const size_t open = line.find(" (");
            if (open != std::string::npos)
                lines.push_back(line.substr(open + 1));
        }
        return lines;
    }

    // Those of the lines that the DLL's module code wrote.
    std::vector<std::string> ModuleLines() const
    {
        std::vector<std::string> fromModule;
        for (const std::string& line : Lines()) {
            if (line.rfind("(OrvaneAPODll:", 0) == 0)
                fromModule.push_back(line);
        }
        return fromModule;
    }

    std::wstring folder_;
};

// The DLL's logger starts at level 0, like every fresh logger; an initialised
// effect object hands it the debug mode word's level, after which the DLL's
// trace lines reach the file.
TEST_F(OrvaneAPODllLogTest, EntryPointsTraceEachStepOnceTheLevelIsSet)
{
    HMODULE dll = LoadLibraryW(ApoDllPath().c_str());
    ASSERT_NE(dll, nullptr);
    using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    using Entry = HRESULT(STDAPICALLTYPE*)();
    auto getClassObject = DllExport<GetClassObject>(dll, "DllGetClassObject");
    auto registerServer = DllExport<Entry>(dll, "DllRegisterServer");
    auto unregisterServer = DllExport<Entry>(dll, "DllUnregisterServer");
    ASSERT_TRUE(getClassObject && registerServer && unregisterServer);
    {
        ComApartment com;
        ComPtr<IClassFactory> factory;
        ASSERT_EQ(getClassObject(CLSID_OrvaneAPOLFX, IID_PPV_ARGS(&factory)), S_OK);
        EXPECT_EQ(Lines(), std::vector<std::string>{}) << "nothing above level 0 before the level is set";
        ComPtr<IAudioProcessingObject> apo;
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_PPV_ARGS(&apo)), S_OK);
        ASSERT_EQ(InitializeAsSystemEffect(apo.Get()), S_OK);
        DeleteFileW(LogFile().c_str());

        ComPtr<IClassFactory> again;
        ASSERT_EQ(getClassObject(CLSID_OrvaneAPOLFX, IID_PPV_ARGS(&again)), S_OK);
        ASSERT_EQ(registerServer(), S_OK);
        ASSERT_EQ(unregisterServer(), S_OK);
    }
    FreeLibrary(dll);

    const std::vector<std::string> fromModule = ModuleLines();
    const std::vector<std::string> expected = {
        "(OrvaneAPODll:132): COrvaneAPODllModule::DllGetClassObject",
        "(OrvaneAPODll:139): COrvaneAPODllModule::DllRegisterServer",
        "(OrvaneAPODll:47): --> DllRegisterServer",
        "(OrvaneAPODll:55): RegisterAPO",
        "(OrvaneAPODll:70): <-- DllRegisterServer",
        "(OrvaneAPODll:117): COrvaneAPODllModule::DllMain, DLL_PROCESS_DETACH",
    };
    EXPECT_EQ(fromModule, expected);
}

// Deep below the temporary folder, so that the DLL's full path is longer
// than the module path any registration can write.
class CLongPathCopy {
public:
    CLongPathCopy()
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        std::wstring dir = std::wstring(L"\\\\?\\") + temp + L"orvane-long-" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(dir.c_str(), nullptr);
        folders_.push_back(dir);
        for (wchar_t part = L'a'; part < L'g'; ++part) {
            dir += L"\\" + std::wstring(45, part);
            CreateDirectoryW(dir.c_str(), nullptr);
            folders_.push_back(dir);
        }
        path_ = dir + L"\\OrvaneAPO.dll";
        copied_ = CopyFileW(ApoDllPath().c_str(), path_.c_str(), FALSE) != FALSE;
    }
    ~CLongPathCopy()
    {
        DeleteFileW(path_.c_str());
        for (auto folder = folders_.rbegin(); folder != folders_.rend(); ++folder)
            RemoveDirectoryW(folder->c_str());
    }
    CLongPathCopy(const CLongPathCopy&) = delete;
    CLongPathCopy& operator=(const CLongPathCopy&) = delete;

    bool Copied() const { return copied_; }
    const std::wstring& Path() const { return path_; }

private:
    std::vector<std::wstring> folders_;
    std::wstring path_;
    bool copied_ = false;
};

// A DLL whose path the registry entry could not hold whole refuses to
// register, logs why, and leaves neither entry behind.
TEST_F(OrvaneAPODllLogTest, RegistrationThatCannotCompleteIsUndoneAndLogged)
{
    ASSERT_EQ(RunRegsvr32(L"/u"), 0u);
    CLongPathCopy copy;
    ASSERT_TRUE(copy.Copied());
    ASSERT_GT(copy.Path().size(), size_t{MAX_PATH});
    HMODULE dll = LoadLibraryW(copy.Path().c_str());
    ASSERT_NE(dll, nullptr);
    using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    using Entry = HRESULT(STDAPICALLTYPE*)();
    auto getClassObject = DllExport<GetClassObject>(dll, "DllGetClassObject");
    auto registerServer = DllExport<Entry>(dll, "DllRegisterServer");
    ASSERT_TRUE(getClassObject && registerServer);
    {
        ComApartment com;
        ComPtr<IClassFactory> factory;
        ASSERT_EQ(getClassObject(CLSID_OrvaneAPOLFX, IID_PPV_ARGS(&factory)), S_OK);
        ComPtr<IAudioProcessingObject> apo;
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_PPV_ARGS(&apo)), S_OK);
        ASSERT_EQ(InitializeAsSystemEffect(apo.Get()), S_OK);
        DeleteFileW(LogFile().c_str());
        EXPECT_EQ(registerServer(), HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
    }
    FreeLibrary(dll);

    EXPECT_FALSE(::KeyExists(HKEY_CLASSES_ROOT, L"CLSID\\{6E2B1C44-93A7-4D05-8F1E-7A3C52D9B018}"));
    EXPECT_FALSE(::KeyExists(HKEY_CLASSES_ROOT,
                           L"AudioEngine\\AudioProcessingObjects\\{6E2B1C44-93A7-4D05-8F1E-7A3C52D9B018}"));
    const std::vector<std::string> fromModule = ModuleLines();
    const std::vector<std::string> expected = {
        "(OrvaneAPODll:139): COrvaneAPODllModule::DllRegisterServer",
        "(OrvaneAPODll:47): --> DllRegisterServer",
        "(OrvaneAPODll:55): RegisterAPO",
        "(OrvaneAPODll:75): RegisterAPO failed",
        "(OrvaneAPODll:117): COrvaneAPODllModule::DllMain, DLL_PROCESS_DETACH",
    };
    EXPECT_EQ(fromModule, expected);
}

// Plays a few periods of stereo through `apo`, locked for it already.
void PlayPeriods(IAudioProcessingObjectRT* rt, int periods)
{
    std::vector<float> input(480 * 2, 0.25f);
    std::vector<float> output(480 * 2);
    for (int period = 0; period < periods; ++period) {
        APO_CONNECTION_PROPERTY in = {reinterpret_cast<UINT_PTR>(input.data()), 480, BUFFER_VALID,
                                      APO_CONNECTION_PROPERTY_SIGNATURE};
        APO_CONNECTION_PROPERTY out = {reinterpret_cast<UINT_PTR>(output.data()), 0, BUFFER_INVALID,
                                       APO_CONNECTION_PROPERTY_SIGNATURE};
        APO_CONNECTION_PROPERTY* ins[1] = {&in};
        APO_CONNECTION_PROPERTY* outs[1] = {&out};
        rt->APOProcess(1, ins, 1, outs);
        ASSERT_EQ(out.u32ValidFrameCount, 480u) << "period " << period;
    }
}

// A capture folder stored as an expandable string is expanded by the effect
// itself, within its buffer: one whose stored or expanded form is too long is
// refused with one line, at Initialize and when it arrives while playing, and
// the stream plays on. Through the DLL, whose pipeline pointer lies right
// after the path it reads into.
TEST_F(OrvaneAPODllLogTest, ExpandableCaptureFolderThatDoesNotFitIsRefusedWhilePlaying)
{
    ASSERT_TRUE(SetEnvironmentVariableW(L"ORVANE_DIAG", folder_.c_str()));
    ASSERT_TRUE(SetEnvironmentVariableW(L"ORVANE_DEEP", (L"C:\\" + std::wstring(400, L'd')).c_str()));
    StoreDword(kIncomingCaptureValue, 1);
    const std::wstring stored[] = {
        L"C:\\" + std::wstring(597, L'p'),  // the stored form alone is too long
        L"%ORVANE_DEEP%\\capture",          // its expansion is
    };
    HMODULE dll = LoadLibraryW(ApoDllPath().c_str());
    ASSERT_NE(dll, nullptr);
    using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    auto getClassObject = DllExport<GetClassObject>(dll, "DllGetClassObject");
    ASSERT_TRUE(getClassObject);
    const std::string refusal = "(APOProperties:72): The debug output path does not fit in 259 characters: ignored";
    for (const std::wstring& path : stored) {
        SCOPED_TRACE(path.size());
        const std::wstring expandable = L"%ORVANE_DIAG%";
        Store(kDebugOutputPathValue, REG_EXPAND_SZ, expandable.c_str(),
              static_cast<DWORD>((expandable.size() + 1) * sizeof(wchar_t)));
        DeleteFileW(LogFile().c_str());
        const std::wstring capture = folder_ + L"\\sound_in.wav";
        DeleteFileW(capture.c_str());
        {
            ComApartment com;
            ComPtr<IClassFactory> factory;
            ASSERT_EQ(getClassObject(CLSID_OrvaneAPOLFX, IID_PPV_ARGS(&factory)), S_OK);
            ComPtr<IAudioProcessingObject> apo;
            ASSERT_EQ(factory->CreateInstance(nullptr, IID_PPV_ARGS(&apo)), S_OK);
            ComPtr<IAudioProcessingObjectRT> rt;
            ComPtr<IAudioProcessingObjectConfiguration> config;
            ASSERT_EQ(apo.As(&rt), S_OK);
            ASSERT_EQ(apo.As(&config), S_OK);
            ASSERT_EQ(InitializeAsSystemEffect(apo.Get()), S_OK);
            LockConnections c(FloatFormat(2, 0x3), FloatFormat(2, 0x3));
            ASSERT_EQ(config->LockForProcess(1, c.inputs, 1, c.outputs), S_OK);
            PlayPeriods(rt.Get(), 2);
            // The expanded folder was the one captured to.
            EXPECT_NE(GetFileAttributesW(capture.c_str()), INVALID_FILE_ATTRIBUTES);

            Store(kDebugOutputPathValue, REG_EXPAND_SZ, path.c_str(),
                  static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
            // The registry's notification reaches some later period: the
            // periods play on until the path is read, then a few more.
            const auto refused = [&] {
                const std::vector<std::string> lines = Lines();
                return std::count(lines.begin(), lines.end(), refusal) != 0;
            };
            for (int period = 0; period < 500 && !refused(); ++period) {
                PlayPeriods(rt.Get(), 1);
                Sleep(10);
            }
            PlayPeriods(rt.Get(), 3);
            config->UnlockForProcess();
        }
        const std::vector<std::string> lines = Lines();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), refusal), 1);
    }
    FreeLibrary(dll);
}

}  // namespace
