// jalv, a JACK host, runs the 5.1 plugin through pw-jack in the private
// daemon: a third host whose blocks are the daemon's quantum.
#include "tests/hosts/support/PrivatePipeWire.h"
#include "tests/hosts/support/SoundFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using orvane::test::CPrivatePipeWire;
using orvane::test::Sound;
using orvane::test::k51Positions;

// Paired by index with k51Positions when the player is linked, so both lists must keep the same
// length and channel order; a swap would feed a channel to the wrong plugin input.
const std::vector<std::string> k51Ports = {"in_fl", "in_fr", "in_fc", "in_lfe", "in_bl", "in_br"};

TEST(JalvHost, PlaysThe51PluginAsTheRenderToolDoesAtTheQuantum)
{
    // The process id in the folder name keeps test runs going on at the same time apart.
    CPrivatePipeWire pipewire(fs::temp_directory_path() / ("orvane-jalv-" + std::to_string(getpid())));
    ASSERT_TRUE(pipewire.Ready()) << "no private PipeWire daemon";
    const fs::path folder = pipewire.Folder();
    const Sound input = CPrivatePipeWire::PlayableNoise(6);
    ASSERT_TRUE(orvane::test::WriteSound((folder / "in.wav").string(), input));

    auto recorder = pipewire.StartRecorder(folder / "out.wav");
    ASSERT_TRUE(recorder);

    // Headless: no UI; jalv reads commands from standard input and ends
    // with it, so it is held open.
    auto jalv = pipewire.Start("jalv", {"pw-jack", "jalv", "-x", "-n", "orvane_jalv", "-c", "upmix=2", "-c",
                                        "dimension=-2", "https://orvane.com/lv2/headphone#surround51"},
                               true);
    const std::string recorderPort = std::string(CPrivatePipeWire::kRecorder) + ":input_";
    // The plugin's outputs are linked before the player starts, so the recording cannot miss the
    // beginning of the sound.
    ASSERT_TRUE(pipewire.Link("orvane_jalv:out_l", recorderPort + "FL")) << pipewire.Ports();
    ASSERT_TRUE(pipewire.Link("orvane_jalv:out_r", recorderPort + "FR"));

    auto player = pipewire.StartPlayer(folder / "in.wav", k51Positions);
    ASSERT_TRUE(player);
    for (size_t c = 0; c < k51Positions.size(); ++c)
        ASSERT_TRUE(pipewire.Link(std::string(CPrivatePipeWire::kPlayer) + ":output_" + k51Positions[c],
                                  "orvane_jalv:" + k51Ports[c]));
    std::string why;
    ASSERT_TRUE(pipewire.FinishRecording(*player, *recorder, folder / "out.wav", why)) << why;
    // Checked before the handle is dropped: only a host that is still running has processed the
    // whole recording.
    EXPECT_TRUE(jalv->Running()) << "jalv ended early";
    jalv.reset();

    // The render has to match the controls given to jalv: dimension is -2 in both, and the
    // plugin's upmix=2 is the tool's "music". The period of 1024 frames is the daemon's quantum.
    // No --gain is passed, because the signal goes straight from the plugin to the recorder and
    // not through a sink with an output gain.
    const auto render = orvane::test::RunProcess({ORVANE_RENDER, "--live-timing", "--period", "1024", "--layout", "5.1", "--upmix",
                                                  "music", "--dimension", "-2", (folder / "in.wav").string(),
                                                  (folder / "expected.wav").string()},
                                                 60s);
    ASSERT_EQ(render.exitCode, 0) << render.output;
    EXPECT_TRUE(orvane::test::EqualAtWholeQuanta(folder / "expected.wav", folder / "out.wav"));
}

}  // namespace
