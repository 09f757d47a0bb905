// Windows only, under Wine: the listener's program writes the real settings
// key as the effect reads it.
#include "HeadFilters/FilterSettingWin32.h"
#include "common/settings/SettingsKeyWin32.h"
#include "tests/core/hrtf/FilterFileTestData.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace fs = std::filesystem;

// Reads with the effect's access rights, not those the fixture deletes with. The tests rely on an
// absent value coming back as an empty string.
std::wstring StoredValue()
{
    wchar_t path[kSettingsPathCapacity];
    ReadSettingsPath(HKEY_LOCAL_MACHINE, kEffectSettingsReadAccess, kFilterFileValue, path);
    return path;
}

// Makes sure the settings key exists and the filter value does not, before each test. TearDown
// removes only the value; the key stays.
class FilterSettingRegistry : public testing::Test {
protected:
    void SetUp() override
    {
        HKEY key = nullptr;
        // Opens the key if it is already there, so a repeated run passes as well.
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSettingsSubkey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(key);
        DeleteSettingsValue(HKEY_LOCAL_MACHINE, kTraySettingsAccess, kFilterFileValue);
    }
    void TearDown() override { DeleteSettingsValue(HKEY_LOCAL_MACHINE, kTraySettingsAccess, kFilterFileValue); }
};

TEST_F(FilterSettingRegistry, TheInstalledFileIsNamedInTheValueTheEffectReadsAndTheBuiltinSetRemovesIt)
{
    std::string error;
    ASSERT_TRUE(WriteFilterFile("chosen.orvf", SampleFilterFile(), error)) << error;
    // Made absolute because the value is compared as text, and a relative path would mean
    // something else to a process with another current directory.
    const fs::path folder = fs::absolute("machine-folder");
    CRegistryFilterSetting setting;
    const FilterChoice choice = InstallFilterFile("chosen.orvf", folder, setting);
    ASSERT_TRUE(choice.done) << choice.message;
    EXPECT_EQ(StoredValue(), (folder / "listener.orvf").wstring());

    // Twice is as good as once: an absent value is the built-in set.
    EXPECT_TRUE(UseBuiltinFilters(setting).done);
    EXPECT_EQ(StoredValue(), L"");
    EXPECT_TRUE(UseBuiltinFilters(setting).done);
    fs::remove_all(folder);
    fs::remove("chosen.orvf");
}

TEST_F(FilterSettingRegistry, AWrongSettingIsRefusedWithItsReason)
{
    CRegistryFilterSetting setting;
    std::string error;
    // 3 + 300 + 5 = 308 characters, more than Store accepts.
    EXPECT_FALSE(setting.Store(fs::path(L"C:\\" + std::wstring(300, L'a') + L".orvf"), error));
    EXPECT_NE(error.find("too long"), std::string::npos) << error;
    // SetUp removed the value, so an empty one here shows that no shortened path was written
    // either.
    EXPECT_EQ(StoredValue(), L"");
}

// Needs no fixture, as it reads no setting. Only the last two path components are checked; what
// lies above them depends on the machine.
TEST(MachineFilterFolder, IsTheHeadsetsFolderInProgramData)
{
    const fs::path folder = MachineFilterFolder();
    EXPECT_EQ(folder.filename(), L"Halvik Surround Headset");
    EXPECT_EQ(folder.parent_path().filename(), L"Orvane");
}

}  // namespace
