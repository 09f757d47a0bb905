// jalv, a JACK host, runs the 5.1 plugin through pw-jack in the private
// daemon: a third host whose blocks are the daemon's quantum.
#include "tests/linux/support/PrivatePipeWire.h"
#include "tests/linux/support/SoundFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using orvane::test::CPrivatePipeWire;
using orvane::test::Sound;

// PaddedNoise puts this much exact silence on both sides of one second of noise, so the input is
// 192000 frames, or 4 s. The player's six links are made one after another, and frames lost
// meanwhile should be zeros, not noise.
constexpr size_t kLeadFrames = 72000;  // 1.5 s
const std::vector<std::string> k51Positions = {"FL", "FR", "FC", "LFE", "RL", "RR"};
// Paired by index with k51Positions, so the order of both lists matters: the player's RL and RR
// feed in_bl and in_br.
const std::vector<std::string> k51Ports = {"in_fl", "in_fr", "in_fc", "in_lfe", "in_bl", "in_br"};


TEST(JalvHost, PlaysThe51PluginAsTheRenderToolDoesAtTheQuantum)
{
    // Declared before the child processes, so it is destroyed after them, and the folder they use
    // goes last. The process id keeps parallel runs apart.
    CPrivatePipeWire pipewire(fs::temp_directory_path() / ("orvane-jalv-" + std::to_string(getpid())));
    ASSERT_TRUE(pipewire.Ready()) << "no private PipeWire daemon";
    const fs::path folder = pipewire.Folder();
    // Silence on each side, as in the sink test.
    const Sound input = orvane::test::PaddedNoise(6, 48000, kLeadFrames);
    ASSERT_TRUE(orvane::test::WriteSound((folder / "in.wav").string(), input));

    // Recording starts before anything plays. Target 0 keeps the program from being linked
    // automatically; the test makes each link itself.
    auto recorder = pipewire.Start("recorder", {"pw-record", "--target", "0", "-P", "{ node.name = orvane_test_rec }",
                                                "--rate", "48000", "--channels", "2", "--channel-map", "FL,FR",
                                                "--format", "f32", (folder / "out.wav").string()});
    ASSERT_TRUE(pipewire.ConfigurePorts("orvane_test_rec", false, {"FL", "FR"}));

    // Headless: no UI; jalv reads commands from standard input and ends
    // with it, so it is held open.
    auto jalv = pipewire.Start("jalv", {"pw-jack", "jalv", "-x", "-n", "orvane_jalv", "-c", "upmix=2", "-c",
                                        "dimension=-2", "https://orvane.com/lv2/headphone#surround51"},
                               true);
    // Link waits for the port to exist, which also waits for jalv to load the plugin.
    ASSERT_TRUE(pipewire.Link("orvane_jalv:out_l", "orvane_test_rec:input_FL")) << pipewire.Ports();
    ASSERT_TRUE(pipewire.Link("orvane_jalv:out_r", "orvane_test_rec:input_FR"));

    auto player = pipewire.Start("player", {"pw-play", "--target", "0", "-P", "{ node.name = orvane_test_play }",
                                            "--channel-map", "FL,FR,FC,LFE,RL,RR", (folder / "in.wav").string()});
    ASSERT_TRUE(pipewire.ConfigurePorts("orvane_test_play", true, k51Positions));
    for (size_t c = 0; c < k51Positions.size(); ++c)
        ASSERT_TRUE(pipewire.Link("orvane_test_play:output_" + k51Positions[c], "orvane_jalv:" + k51Ports[c]));
    EXPECT_EQ(player->Wait(60s), 0) << "the player did not finish";

    // The tail must arrive before the recorder is interrupted, and the recorder must have ended
    // before its file is read.
    EXPECT_TRUE(CPrivatePipeWire::WaitForTail(folder / "out.wav"));
    recorder->Interrupt();
    EXPECT_NE(recorder->Wait(10s), -1) << "the recorder did not stop";
    // Checked before the reset below, which ends jalv.
    EXPECT_TRUE(jalv->Running()) << "jalv ended early";
    jalv.reset();

    // The reference must match the live run: a period of 1024 equals kQuantum, and music and -2 go
    // with jalv's upmix=2 and dimension=-2.
    const auto render = orvane::test::RunProcess({ORVANE_RENDER, "--period", "1024", "--layout", "5.1", "--upmix",
                                                  "music", "--dimension", "-2", (folder / "in.wav").string(),
                                                  (folder / "expected.wav").string()},
                                                 60s);
    ASSERT_EQ(render.exitCode, 0) << render.output;
    const Sound expected = orvane::test::ReadSound((folder / "expected.wav").string());
    const Sound recording = orvane::test::ReadSound((folder / "out.wav").string());
    ASSERT_EQ(recording.channels, 2);
    // A silent reference would match a silent recording, so it must be clearly audible first; the
    // input noise peaks at 0.05.
    ASSERT_GT(orvane::test::Peak(expected), 0.005f);
    // When the recording starts depends on timing, so any offset in whole quanta is accepted; -1
    // means that none gave equal samples.
    EXPECT_GE(orvane::test::WholeBlockOffset(expected, recording, CPrivatePipeWire::kQuantum), 0)
        << "recorded " << recording.Frames() << " frames; no whole-quantum offset matches orvane-render";
}

}  // namespace
