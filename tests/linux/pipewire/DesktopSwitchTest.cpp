// The sinks as a user's install leaves them: drop-ins in the daemon's
// pipewire.conf.d, WirePlumber choosing the links, and orvane-headphones
// switching the default output to a sink and back.
#include "tests/linux/support/PrivatePipeWire.h"
#include "tests/linux/support/SoundFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using orvane::test::CPrivatePipeWire;

class DesktopSwitch : public testing::Test {
protected:
    DesktopSwitch()
        : pipewire_(fs::temp_directory_path() / ("orvane-desktop-" + std::to_string(getpid())),
                    {{fs::path(ORVANE_PIPEWIRE_CONFS) / "orvane-headphones-7.1.conf",
                      fs::path(ORVANE_PIPEWIRE_CONFS) / "orvane-headphones-stereo.conf"}})
    {
    }

    orvane::test::ProcessResult Switch(const std::string& what)
    {
        return orvane::test::RunProcess({ORVANE_SWITCH, what}, 20s, pipewire_.ClientEnvironment());
    }

    bool DefaultBecomes(const std::string& node)
    {
        return orvane::test::WaitFor([&] { return pipewire_.DefaultNode("default.audio.sink") == node; }, 10s);
    }

    CPrivatePipeWire pipewire_;
};

TEST_F(DesktopSwitch, MakesTheSinkTheDefaultOutputAndGivesTheDeviceBack)
{
    ASSERT_TRUE(pipewire_.Ready()) << "no private PipeWire with WirePlumber";
    ASSERT_TRUE(pipewire_.WaitForNode("orvane_headphones_71"));
    ASSERT_TRUE(pipewire_.WaitForNode("orvane_headphones_stereo"));
    // Each sink plays to the sound card, never into itself.
    for (const char* sink : {"orvane_headphones_71", "orvane_headphones_stereo"})
        EXPECT_TRUE(orvane::test::WaitFor(
            [&] {
                return pipewire_.Linked(std::string(sink) + ".output:output_FL", "test_headphones:playback_FL") &&
                       pipewire_.Linked(std::string(sink) + ".output:output_FR", "test_headphones:playback_FR");
            },
            10s))
            << sink;

    auto result = Switch("on");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_TRUE(DefaultBecomes("orvane_headphones_71"));

    // A program that plays now is linked to the sink, and the sink still
    // plays to the card.
    const fs::path file = pipewire_.Folder() / "music.wav";
    ASSERT_TRUE(orvane::test::WriteSound(file.string(), orvane::test::PaddedNoise(2, 48000 * 20, 0)));
    auto player = pipewire_.Start("player", {"pw-play", "-P", "{ node.name = orvane_test_play }", file.string()});
    EXPECT_TRUE(orvane::test::WaitFor(
        [&] { return pipewire_.Linked("orvane_test_play:output_FL", "orvane_headphones_71:playback_FL"); }, 10s))
        << pipewire_.Ports();
    EXPECT_TRUE(pipewire_.Linked("orvane_headphones_71.output:output_FL", "test_headphones:playback_FL"));
    player.reset();

    result = Switch("stereo");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_TRUE(DefaultBecomes("orvane_headphones_stereo"));

    // Back to the card, not to the sink chosen first.
    result = Switch("off");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_TRUE(DefaultBecomes("test_headphones"));

    // Nothing more to give back.
    result = Switch("off");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.output.find("no earlier output"), std::string::npos) << result.output;
    EXPECT_EQ(Switch("sideways").exitCode, 2);
}

}  // namespace
