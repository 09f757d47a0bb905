/*
 * Installs filter files into a scratch folder and checks the three things an install can change:
 * the file in the machine folder, the stored setting and the returned choice. The fixture supplies
 * empty directories and raw byte access, while CFakeSetting takes the place of the real setting
 * and can refuse to change. One test follows a good file through to the return to the built-in
 * set; the other runs bad choices against an earlier install that must survive them.
 */
#include "HeadFilters/FilterInstall.h"
#include "tests/core/hrtf/FilterFileTestData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The setting as a test sees it: what was stored, and a switch to refuse.
class CFakeSetting final : public IFilterSetting {
public:
    bool Store(const fs::path& path, std::string& error) override
    {
        // The comma expression fills in the error first and then returns false; stored keeps its
        // old value.
        if (refuse)
            return error = "refused", false;
        stored = path;
        return true;
    }
    bool Clear(std::string& error) override
    {
        if (refuse)
            return error = "refused", false;
        stored.clear();
        return true;
    }
    // Starts non-empty, so that an untouched setting can be told from a cleared one.
    fs::path stored = "earlier.orvf";
    bool refuse = false;
};

class FilterInstall : public testing::Test {
protected:
    void SetUp() override
    {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The stream is a temporary that closes at the end of the statement, so the bytes are in the
    // file when this returns.
    void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes)
    {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // A file that cannot be opened reads as an empty vector, so a lost file also fails a
    // comparison with its earlier bytes.
    static std::vector<uint8_t> ReadBytes(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    const fs::path dir_ = "filter-install";
    // Built from dir_, which must therefore be declared first. SetUp does not create this folder,
    // so the install of a good file has to make it.
    const fs::path folder_ = dir_ / "machine" / "Orvane";
};

TEST_F(FilterInstall, AGoodFileIsWrittenToTheMachineFolderAndNamedInTheSetting)
{
    const FilterFileContents contents = SampleFilterFile();
    std::string error;
    ASSERT_TRUE(WriteFilterFile(dir_ / "mine.orvf", contents, error)) << error;
    CFakeSetting setting;
    const FilterChoice choice = InstallFilterFile(dir_ / "mine.orvf", folder_, setting);
    ASSERT_TRUE(choice.done) << choice.message;
    EXPECT_EQ(choice.installed, folder_ / "listener.orvf");
    EXPECT_EQ(setting.stored, choice.installed);
    EXPECT_EQ(choice.report, contents.report);
    // This name is in none of the arguments to InstallFilterFile, so it has to come from the
    // contents of the chosen file.
    EXPECT_NE(choice.message.find("listener-42.sofa"), std::string::npos) << choice.message;
    FilterFileContents installed;
    ASSERT_TRUE(ReadFilterFile(choice.installed, installed, error)) << error;
    // Compares raw bytes, so the filters must survive writing, installing and reading bit for bit,
    // with no rounding.
    EXPECT_EQ(std::memcmp(&installed.filters, &contents.filters, sizeof contents.filters), 0);

    const FilterChoice builtin = UseBuiltinFilters(setting);
    EXPECT_TRUE(builtin.done);
    EXPECT_TRUE(setting.stored.empty());
}

TEST_F(FilterInstall, WhatCannotBeInstalledSaysWhyAndChangesNothing)
{
    std::vector<uint8_t> cut = FilterFileBytes(SampleFilterFile());
    cut.resize(cut.size() / 3);
    WriteBytes(dir_ / "cut.orvf", cut);
    std::vector<uint8_t> sofa = {0x89, 'H', 'D', 'F', '\r', '\n', 0x1A, '\n', 0, 0};
    WriteBytes(dir_ / "head.sofa", sofa);
    WriteBytes(dir_ / "notes.txt", {'h', 'i'});
    std::string error;
    ASSERT_TRUE(WriteFilterFile(dir_ / "good.orvf", SampleFilterFile(), error)) << error;
    // The file installed before, which the effect plays.
    fs::create_directories(folder_);
    ASSERT_TRUE(WriteFilterFile(folder_ / "listener.orvf", SampleFilterFile(0.5f), error)) << error;
    const std::vector<uint8_t> earlier = FilterFileBytes(SampleFilterFile(0.5f));
    // Four files fail on their own account. The last is valid and fails only because the setting
    // refuses, and even then the folder must end up with the earlier file.
    const struct {
        fs::path chosen;
        bool refuseSetting;
        const char* message;
    } cases[] = {
        {dir_ / "cut.orvf", false, "cut.orvf: truncated"},
        {dir_ / "missing.orvf", false, "missing.orvf: no such file"},
        {dir_ / "notes.txt", false, "notes.txt: not a filter file"},
        {dir_ / "head.sofa", false, "orvane-hrtf fit head.sofa -o listener.orvf"},
        {dir_ / "good.orvf", true, "refused"},
    };
    // The cases share one folder that is not reset between them, while each gets a fresh setting.
    // Damage done to the installed file by one case would thus show in the later ones too.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen.string());
        CFakeSetting setting;
        setting.refuse = c.refuseSetting;
        const FilterChoice choice = InstallFilterFile(c.chosen, folder_, setting);
        EXPECT_FALSE(choice.done);
        EXPECT_NE(choice.message.find(c.message), std::string::npos) << choice.message;
        EXPECT_EQ(setting.stored, "earlier.orvf");
        EXPECT_TRUE(choice.report.empty());
        EXPECT_EQ(ReadBytes(folder_ / "listener.orvf"), earlier);
    }
    // Only a file that was whole ever reached the folder, and nothing is left beside it.
    EXPECT_FALSE(fs::exists(folder_ / "listener.orvf.part"));
    EXPECT_FALSE(fs::exists(folder_ / "listener.orvf.new"));
}

}  // namespace
