// The DLL's own log lines, as they reach the log file when the debug mode
// word asks for trace output to a file: from a regsvr32 process, and from
// this process loading the DLL and asking for its class object. A program of
// its own, so that the DLL's logger first configures itself here with the
// debug settings in place.
#include "tests/APO/dll/ApoTestSupport.h"
#include "tests/APO/dll/DllClient.h"
#include "tests/common/settings/SettingsKeyFixture.h"

#include "APO/OrvaneAPOIds.h"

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
    auto getClassObject = reinterpret_cast<GetClassObject>(GetProcAddress(dll, "DllGetClassObject"));
    auto registerServer = reinterpret_cast<Entry>(GetProcAddress(dll, "DllRegisterServer"));
    auto unregisterServer = reinterpret_cast<Entry>(GetProcAddress(dll, "DllUnregisterServer"));
    ASSERT_TRUE(getClassObject && registerServer && unregisterServer);
    {
        ComApartment com;
        ComPtr<IClassFactory> factory;
        ASSERT_EQ(getClassObject(CLSID_OrvaneAPOLFX, IID_PPV_ARGS(&factory)), S_OK);
        EXPECT_EQ(Lines(), std::vector<std::string>{}) << "nothing above level 0 before the level is set";
        ComPtr<IAudioProcessingObject> apo;
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_PPV_ARGS(&apo)), S_OK);
        APOInitSystemEffects init{};
        ASSERT_EQ(apo->Initialize(sizeof init, reinterpret_cast<BYTE*>(&init)), S_OK);
        DeleteFileW(LogFile().c_str());

        ComPtr<IClassFactory> again;
        ASSERT_EQ(getClassObject(CLSID_OrvaneAPOLFX, IID_PPV_ARGS(&again)), S_OK);
        ASSERT_EQ(registerServer(), S_OK);
        ASSERT_EQ(unregisterServer(), S_OK);
    }
    FreeLibrary(dll);

    std::vector<std::string> fromModule;
    for (const std::string& line : Lines()) {
        if (line.rfind("(OrvaneAPODll:", 0) == 0)
            fromModule.push_back(line);
    }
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

}  // namespace
