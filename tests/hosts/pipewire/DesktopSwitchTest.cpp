// The sinks as a user's install leaves them: drop-ins in the daemon's
// pipewire.conf.d, WirePlumber choosing the links, and orvane-headphones
// switching the default output to a sink and back.
#include "tests/hosts/support/PrivatePipeWire.h"
#include "tests/hosts/support/SoundFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using orvane::test::CPrivatePipeWire;

// A drop-in of the test's own, written to a folder of its own: the daemon's
// folder is made afresh when it starts.
fs::path WriteDropIn(const std::string& name, const std::string& text)
{
    const fs::path folder = fs::temp_directory_path() / ("orvane-drop-ins-" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / name) << text;
    return folder / name;
}

// A second device, not the default, with a name of the user's own.
constexpr const char* kOddDevice = "Jane's desk speakers (USB) #2";

fs::path OddDeviceDropIn()
{
    return WriteDropIn("odd-device.conf", std::string(R"(
context.objects = [
    { factory = adapter
      args = { factory.name = support.null-audio-sink node.name = ")") + kOddDevice + R"("
               media.class = Audio/Sink audio.position = [ FL FR ] priority.session = 500 } }
]
)");
}

// What `make install` leaves for the session: the two sinks, `more` drop-ins,
// and the WirePlumber script that keeps a stream's channels.
CPrivatePipeWire::Desktop InstalledDesktop(std::vector<fs::path> more)
{
    const fs::path confs(ORVANE_PIPEWIRE_CONFS);
    more.insert(more.begin(), {confs / "orvane-headphones-7.1.conf", confs / "orvane-headphones-stereo.conf"});
    return {more, {confs / "orvane-headphones-streams.lua"}, {confs / "60-orvane-headphones.lua"}, {}};
}

std::string TestFolderName(const char* what)
{
    return std::string(what) + "-" + std::to_string(getpid()) + "-" +
           testing::UnitTest::GetInstance()->current_test_info()->name();
}

class DesktopSwitch : public testing::Test {
protected:
    DesktopSwitch()
        : pipewire_(fs::temp_directory_path() / TestFolderName("orvane-desktop"), InstalledDesktop({OddDeviceDropIn()}))
    {
        fs::remove_all(OddDeviceDropIn().parent_path());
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
    // Named as the sound settings show it.
    EXPECT_NE(result.output.find("playing through \"Orvane Headphones (virtual 7.1)\""), std::string::npos)
        << result.output;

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
    EXPECT_NE(result.output.find("playing through \"Test headphones\" again"), std::string::npos) << result.output;

    // Nothing more to give back.
    result = Switch("off");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.output.find("no earlier output"), std::string::npos) << result.output;
    EXPECT_EQ(Switch("sideways").exitCode, 2);
}

// The output chosen before is given back whatever its name, as long as it
// fits in the metadata's quoted value unchanged.
TEST_F(DesktopSwitch, GivesBackAnOutputWithSpacesAndQuotesInItsName)
{
    ASSERT_TRUE(pipewire_.Ready()) << "no private PipeWire with WirePlumber";
    ASSERT_TRUE(pipewire_.WaitForNode("orvane_headphones_71"));
    ASSERT_TRUE(pipewire_.WaitForNode(kOddDevice));
    const auto chosen = orvane::test::RunProcess(
        {"pw-metadata", "0", "default.configured.audio.sink", std::string("{ \"name\": \"") + kOddDevice + "\" }",
         "Spa:String:JSON"},
        20s, pipewire_.ClientEnvironment());
    ASSERT_EQ(chosen.exitCode, 0) << chosen.output;
    ASSERT_TRUE(DefaultBecomes(kOddDevice));

    auto result = Switch("on");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_TRUE(DefaultBecomes("orvane_headphones_71"));
    result = Switch("off");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_TRUE(DefaultBecomes(kOddDevice));
}

// A desktop whose PipeWire has not loaded the sinks: not restarted since the
// install.
class DesktopWithoutTheSinks : public testing::Test {
protected:
    DesktopWithoutTheSinks()
        : pipewire_(fs::temp_directory_path() / TestFolderName("orvane-bare-desktop"),
                    {{WriteDropIn("nothing.conf", "# no sinks\n")}, {}, {}, {}})
    {
        fs::remove_all(WriteDropIn("nothing.conf", "").parent_path());
    }

    orvane::test::ProcessResult Switch(const std::string& what)
    {
        return orvane::test::RunProcess({ORVANE_SWITCH, what}, 20s, pipewire_.ClientEnvironment());
    }

    CPrivatePipeWire pipewire_;
};

// Asked for a sink PipeWire does not have, the switch says so and leaves the
// default output as it is, instead of reporting a sink that never plays.
TEST_F(DesktopWithoutTheSinks, RefusesASinkThatIsNotLoaded)
{
    ASSERT_TRUE(pipewire_.Ready()) << "no private PipeWire with WirePlumber";
    for (const char* what : {"on", "stereo"}) {
        SCOPED_TRACE(what);
        const auto result = Switch(what);
        EXPECT_EQ(result.exitCode, 1) << result.output;
        EXPECT_NE(result.output.find("restart PipeWire"), std::string::npos) << result.output;
        EXPECT_EQ(pipewire_.DefaultNode("default.configured.audio.sink"), "");
    }
    EXPECT_FALSE(fs::exists(pipewire_.Folder() / "state" / "orvane" / "previous-sink"));
}

// A saved output that is one of the sinks would leave them nothing to play
// to: the switch refuses it and leaves the default as it is.
TEST_F(DesktopSwitch, RefusesToGiveBackOneOfTheSinks)
{
    ASSERT_TRUE(pipewire_.Ready()) << "no private PipeWire with WirePlumber";
    ASSERT_TRUE(pipewire_.WaitForNode("orvane_headphones_stereo"));
    fs::create_directories(pipewire_.Folder() / "state" / "orvane");
    std::ofstream(pipewire_.Folder() / "state" / "orvane" / "previous-sink") << "orvane_headphones_stereo\n";
    const auto result = Switch("off");
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_NE(result.output.find("one of the Orvane sinks"), std::string::npos) << result.output;
    EXPECT_EQ(pipewire_.DefaultNode("default.audio.sink"), CPrivatePipeWire::kDevice);
}

// Help is asked for: it goes to standard output with success; a wrong word
// gets the usage on standard error and status 2.
TEST(DesktopSwitchWithoutPipeWire, HelpGoesToStandardOutput)
{
    const struct {
        const char* arguments;
        const char* redirect;  // what is thrown away
        int status;
    } cases[] = {
        {"--help", "2>/dev/null", 0},
        {"-h", "2>/dev/null", 0},
        {"sideways", ">/dev/null", 2},
        {"", ">/dev/null", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const auto result = orvane::test::RunProcess(
            {"sh", "-c", std::string("'") + ORVANE_SWITCH + "' " + c.arguments + " " + c.redirect}, 20s);
        EXPECT_EQ(result.exitCode, c.status);
        EXPECT_NE(result.output.find("usage: orvane-headphones on|stereo|off"), std::string::npos) << result.output;
    }
}

// With no PipeWire to talk to, the switch says so and keeps what it saved.
TEST(DesktopSwitchWithoutPipeWire, SaysSoAndKeepsTheSavedOutput)
{
    const fs::path folder = fs::temp_directory_path() / ("orvane-nopipewire-" + std::to_string(getpid()));
    fs::create_directories(folder / "run");
    fs::create_directories(folder / "state" / "orvane");
    std::ofstream(folder / "state" / "orvane" / "previous-sink") << "alsa_output.usb-headset\n";
    const orvane::test::Environment environment = {{"XDG_RUNTIME_DIR", (folder / "run").string()},
                                                   {"PIPEWIRE_RUNTIME_DIR", (folder / "run").string()},
                                                   {"XDG_STATE_HOME", (folder / "state").string()},
                                                   {"PIPEWIRE_REMOTE", "pipewire-0"}};
    for (const char* what : {"on", "stereo", "off"}) {
        SCOPED_TRACE(what);
        const auto result = orvane::test::RunProcess({ORVANE_SWITCH, what}, 20s, environment);
        EXPECT_EQ(result.exitCode, 1) << result.output;
        EXPECT_NE(result.output.find("PipeWire is not running"), std::string::npos) << result.output;
        std::ifstream saved(folder / "state" / "orvane" / "previous-sink");
        std::string name;
        std::getline(saved, name);
        EXPECT_EQ(name, "alsa_output.usb-headset");
    }
    fs::remove_all(folder);
}

}  // namespace
