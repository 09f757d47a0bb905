// `make install` as a user runs it, into folders whose names have a space and
// a quote in them, against this build tree (whose build step it skips), and
// PipeWire with WirePlumber started on what it installed. The folders it
// records in the tree are put back afterwards.
#include "tests/hosts/support/ChildProcess.h"
#include "tests/hosts/support/PrivatePipeWire.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using orvane::test::CPrivatePipeWire;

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
    std::string root;                        // under HOME: where the folders below are
    std::string lv2, pipewire, wireplumber, bin;
};

// The files of an install, relative to its root.
std::vector<std::string> InstalledFiles(const InstallCase& c)
{
    return {c.lv2 + "/orvane-headphone.lv2/orvane-headphone.so",
            c.lv2 + "/orvane-headphone.lv2/manifest.ttl",
            c.lv2 + "/orvane-headphone.lv2/orvane-headphone.ttl",
            c.pipewire + "/orvane-headphones-7.1.conf",
            c.pipewire + "/orvane-headphones-stereo.conf",
            c.wireplumber + "/scripts/orvane-headphones-streams.lua",
            c.wireplumber + "/policy.lua.d/60-orvane-headphones.lua",
            c.bin + "/orvane-headphones",
            c.bin + "/orvane-render",
            c.bin + "/orvane-hrtf"};
}

// Where PipeWire and WirePlumber look: the user's own folders, a system's
// data folder for PREFIX=/usr, /etc for every other prefix; DESTDIR stages it.
const InstallCase kCases[] = {
    {"for the user alone", {}, "", ".lv2", "my config/pipewire/pipewire.conf.d", "my config/wireplumber",
     ".local/bin"},
    {"under /usr/local, staged", {"PREFIX=/usr/local", "DESTDIR=HOME/stage root"}, "stage root",
     "usr/local/lib/lv2", "etc/pipewire/pipewire.conf.d", "etc/wireplumber", "usr/local/bin"},
    {"under /usr, staged", {"PREFIX=/usr", "DESTDIR=HOME/stage root"}, "stage root", "usr/lib/lv2",
     "usr/share/pipewire/pipewire.conf.d", "usr/share/wireplumber", "usr/bin"},
};

class MakeInstall : public testing::TestWithParam<InstallCase> {};

void PrintTo(const InstallCase& c, std::ostream* out) { *out << c.label; }

TEST_P(MakeInstall, PutsEveryFileWherePipeWireFindsTheSinks)
{
    const InstallCase& c = GetParam();
    const fs::path root = fs::temp_directory_path() / ("orvane-install-" + std::to_string(getpid()));
    const fs::path home = root / "Jane's home folder";
    const std::string lv2 = CacheValue("ORVANE_LV2_DIR");
    const std::string pipewire = CacheValue("ORVANE_PIPEWIRE_DIR");
    const std::string wireplumber = CacheValue("ORVANE_WIREPLUMBER_DIR");
    fs::remove_all(root);
    fs::create_directories(home);
    std::vector<std::string> argv = {"make", "-C", ORVANE_SOURCE_DIR, "-o", "build-installed", "install",
                                     "BUILD=" + fs::path(ORVANE_BINARY_DIR).parent_path().string()};
    for (std::string argument : c.makeArguments) {
        const size_t at = argument.find("HOME");
        if (at != std::string::npos)
            argument.replace(at, 4, home.string());
        argv.push_back(argument);
    }
    const auto result = orvane::test::RunProcess(
        argv, 120s,
        // Not the settings of a make that runs this test.
        {{"HOME", home.string()}, {"XDG_CONFIG_HOME", (home / "my config").string()}, {"MAKEFLAGS", ""}});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    const fs::path installed = home / c.root;
    for (const std::string& file : InstalledFiles(c))
        EXPECT_TRUE(fs::is_regular_file(installed / file)) << file << "\n" << result.output;

    // PipeWire and WirePlumber given what was installed find both sinks, and
    // the installed switch makes one the default output.
    {
        const fs::path sinks = installed / c.pipewire;
        const fs::path session = installed / c.wireplumber;
        CPrivatePipeWire desktop(root / "desktop",
                                 {{sinks / "orvane-headphones-7.1.conf", sinks / "orvane-headphones-stereo.conf"},
                                  {session / "scripts" / "orvane-headphones-streams.lua"},
                                  {session / "policy.lua.d" / "60-orvane-headphones.lua"},
                                  {{"LV2_PATH", (installed / c.lv2).string()}}});
        ASSERT_TRUE(desktop.Ready()) << "no private PipeWire with WirePlumber";
        EXPECT_TRUE(desktop.WaitForNode("orvane_headphones_71"));
        EXPECT_TRUE(desktop.WaitForNode("orvane_headphones_stereo"));
        const auto on = orvane::test::RunProcess({(installed / c.bin / "orvane-headphones").string(), "on"}, 20s,
                                                 desktop.ClientEnvironment());
        EXPECT_EQ(on.exitCode, 0) << on.output;
        const auto render = orvane::test::RunProcess({(installed / c.bin / "orvane-render").string(), "--help"}, 20s);
        EXPECT_EQ(render.exitCode, 0) << render.output;
    }
    fs::remove_all(root);
    const auto restored = orvane::test::RunProcess({"cmake", "-DORVANE_LV2_DIR:PATH=" + lv2,
                                                    "-DORVANE_PIPEWIRE_DIR:PATH=" + pipewire,
                                                    "-DORVANE_WIREPLUMBER_DIR:PATH=" + wireplumber, ORVANE_BINARY_DIR},
                                                   120s);
    EXPECT_EQ(restored.exitCode, 0) << restored.output;
}

INSTANTIATE_TEST_SUITE_P(Installs, MakeInstall, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<InstallCase>& info) {
                             std::string name = info.param.label;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

}  // namespace
