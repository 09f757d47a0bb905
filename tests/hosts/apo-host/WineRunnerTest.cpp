// The runner the README's apo-host command goes through takes the Wine prefix
// as given: relative to the current folder, or absolute. Wine itself takes
// only an absolute one. `env` stands in for Wine, so what the runner hands
// on is what this reads; the prefix is marked ready, so no wineboot runs.
#include "tests/hosts/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(WineRunner, HandsWineAnAbsolutePrefixForARelativeOne)
{
    const fs::path folder = fs::temp_directory_path() / ("orvane-wine-runner-" + std::to_string(getpid()));
    fs::create_directories(folder / "build" / "win64" / "wineprefix");
    std::ofstream(folder / "build" / "win64" / "wineprefix" / ".orvane-ready");
    const std::string absolute = (folder / "build" / "win64" / "wineprefix").string();
    for (const std::string& given : {std::string("build/win64/wineprefix"), absolute}) {
        SCOPED_TRACE(given);
        const auto result = orvane::test::RunProcess(
            {"sh", "-c", "cd \"$0\" && exec \"$1\" /usr/bin/env \"$2\"", folder.string(), ORVANE_WINE_RUNNER, given},
            20s);
        EXPECT_EQ(result.exitCode, 0) << result.output;
        EXPECT_NE(result.output.find("WINEPREFIX=" + absolute + "\n"), std::string::npos) << result.output;
    }
    fs::remove_all(folder);
}

}  // namespace
