// `make install` as a user runs it, into folders whose names have a space and
// a quote in them, against this build tree (whose build step it skips). The
// folders it records in the tree are put back afterwards.
#include "tests/hosts/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The value of a cache entry of this build tree, "" when it has none. Given
// back with its type, a relative folder stays relative to the prefix.
std::string CacheValue(const std::string& name)
{
    std::ifstream cache(fs::path(ORVANE_BINARY_DIR) / "CMakeCache.txt");
    const std::string prefix = name + ":";
    for (std::string line; std::getline(cache, line);) {
        const size_t equals = line.find('=');
        if (line.rfind(prefix, 0) == 0 && equals != std::string::npos)
            return line.substr(equals + 1);
    }
    return {};
}

struct InstallCase {
    const char* label;
    std::vector<std::string> makeArguments;  // HOME stands for the user's folder
    std::vector<std::string> installed;      // relative to HOME
};

TEST(MakeInstall, PutsEveryFileIntoFoldersWithSpacesAndQuotes)
{
    const fs::path root = fs::temp_directory_path() / ("orvane-install-" + std::to_string(getpid()));
    const fs::path home = root / "Jane's home folder";
    const std::string lv2 = CacheValue("ORVANE_LV2_DIR");
    const std::string pipewire = CacheValue("ORVANE_PIPEWIRE_DIR");
    const std::vector<std::string> bundle = {"orvane-headphone.lv2/orvane-headphone.so",
                                             "orvane-headphone.lv2/manifest.ttl",
                                             "orvane-headphone.lv2/orvane-headphone.ttl"};
    const std::vector<std::string> sinks = {"orvane-headphones-7.1.conf", "orvane-headphones-stereo.conf"};
    const auto files = [&](const std::string& lv2Dir, const std::string& pipewireDir, const std::string& bin) {
        std::vector<std::string> all;
        for (const std::string& file : bundle)
            all.push_back(lv2Dir + "/" + file);
        for (const std::string& file : sinks)
            all.push_back(pipewireDir + "/" + file);
        all.push_back(bin + "/orvane-headphones");
        all.push_back(bin + "/orvane-hrtf");
        return all;
    };
    const InstallCase cases[] = {
        {"for the user alone", {}, files(".lv2", "my config/pipewire/pipewire.conf.d", ".local/bin")},
        {"under a prefix", {"PREFIX=HOME/usr local"},
         files("usr local/lib/lv2", "usr local/share/pipewire/pipewire.conf.d", "usr local/bin")},
    };
    for (const InstallCase& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(root);
        fs::create_directories(home);
        std::vector<std::string> argv = {"make", "-C", ORVANE_SOURCE_DIR, "-o", "build-native", "install",
                                         "BUILD=" + fs::path(ORVANE_BINARY_DIR).parent_path().string()};
        for (std::string argument : c.makeArguments)
            argv.push_back(argument.replace(argument.find("HOME"), 4, home.string()));
        const auto result = orvane::test::RunProcess(
            argv, 120s,
            // Not the settings of a make that runs this test.
            {{"HOME", home.string()}, {"XDG_CONFIG_HOME", (home / "my config").string()}, {"MAKEFLAGS", ""}});
        EXPECT_EQ(result.exitCode, 0) << result.output;
        for (const std::string& file : c.installed)
            EXPECT_TRUE(fs::is_regular_file(home / file)) << file << "\n" << result.output;
    }
    fs::remove_all(root);
    const auto restored = orvane::test::RunProcess(
        {"cmake", "-DORVANE_LV2_DIR:PATH=" + lv2, "-DORVANE_PIPEWIRE_DIR:PATH=" + pipewire, ORVANE_BINARY_DIR},
        120s);
    EXPECT_EQ(restored.exitCode, 0) << restored.output;
}

}  // namespace
