// The sinks as a desktop uses them: a file played into one in a private
// PipeWire daemon, the sink's output recorded, and the recording equal to
// orvane-render at the daemon's quantum, up to where in it the sound starts.
// With the listener's desktop filter file in place, the sink plays it as
// orvane-render --hrtf does.
#include "tests/core/hrtf/FilterFileTestData.h"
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
using orvane::test::k71Positions;
using orvane::test::kStereoPositions;

struct SinkCase {
    const char* label;
    const char* dropIn;
    std::string sink;
    std::vector<std::string> sinkPositions;
    std::vector<std::string> filePositions;  // what the player plays
    const char* layout;                      // of the sink's input, for orvane-render
    bool listenerFile = false;               // the desktop's head-filters.orvf in place
};

void PrintTo(const SinkCase& c, std::ostream* out) { *out << c.label; }

class VirtualSurroundSink : public testing::TestWithParam<SinkCase> {};

TEST_P(VirtualSurroundSink, PlaysAFileAsTheRenderToolDoesAtTheQuantum)
{
    const SinkCase& c = GetParam();
    const auto fileChannels = static_cast<int>(c.filePositions.size());
    const auto sinkChannels = static_cast<int>(c.sinkPositions.size());
    CPrivatePipeWire pipewire(fs::temp_directory_path() /
                              ("orvane-pipewire-" + std::to_string(getpid()) + "-" + c.label));
    ASSERT_TRUE(pipewire.Ready()) << "no private PipeWire daemon";
    const fs::path folder = pipewire.Folder();

    const Sound input = CPrivatePipeWire::PlayableNoise(fileChannels);
    ASSERT_TRUE(orvane::test::WriteSound((folder / "in.wav").string(), input));

    std::vector<std::string> hrtf;
    if (c.listenerFile) {
        const fs::path file = folder / "config" / "orvane" / "head-filters.orvf";
        fs::create_directories(file.parent_path());
        std::string error;
        ASSERT_TRUE(WriteFilterFile(file.string(), SampleFilterFile(0.5f), error)) << error;
        hrtf = {"--hrtf", file.string()};
    }

    auto chain = pipewire.StartConfiguration("orvane-chain", fs::path(ORVANE_PIPEWIRE_CONFS) / c.dropIn);
    ASSERT_TRUE(pipewire.ConfigurePorts(c.sink, false, c.sinkPositions));
    ASSERT_TRUE(pipewire.ConfigurePorts(c.sink + ".output", true, kStereoPositions));

    // The recorder is linked first and the player last, so that nothing the
    // sink plays is lost.
    auto recorder = pipewire.StartRecorder(folder / "out.wav");
    ASSERT_TRUE(recorder);
    for (const std::string& channel : kStereoPositions)
        ASSERT_TRUE(pipewire.Link(c.sink + ".output:output_" + channel,
                                  std::string(CPrivatePipeWire::kRecorder) + ":input_" + channel));
    auto player = pipewire.StartPlayer(folder / "in.wav", c.filePositions);
    ASSERT_TRUE(player);
    for (const std::string& channel : c.filePositions)
        ASSERT_TRUE(pipewire.Link(std::string(CPrivatePipeWire::kPlayer) + ":output_" + channel,
                                  c.sink + ":playback_" + channel));
    std::string why;
    ASSERT_TRUE(pipewire.FinishRecording(*player, *recorder, folder / "out.wav", why)) << why;
    chain.reset();

    // What reached the sink: the file's channels on the sink's first ports
    // (5.1 into 7.1 leaves the side channels silent).
    Sound sinkInput{sinkChannels, 48000, std::vector<float>(input.Frames() * sinkChannels, 0.0f)};
    for (size_t i = 0; i < input.Frames(); ++i)
        for (int channel = 0; channel < fileChannels; ++channel)
            sinkInput.samples[i * sinkChannels + channel] = input.At(i, channel);
    ASSERT_TRUE(orvane::test::WriteSound((folder / "sink-input.wav").string(), sinkInput));
    // The sinks play at their output gain.
    std::vector<std::string> argv = {ORVANE_RENDER, "--live-timing", "--gain", "-6", "--period", "1024",
                                     "--layout", c.layout};
    argv.insert(argv.end(), hrtf.begin(), hrtf.end());
    argv.insert(argv.end(), {(folder / "sink-input.wav").string(), (folder / "expected.wav").string()});
    const auto render = orvane::test::RunProcess(argv, 60s);
    ASSERT_EQ(render.exitCode, 0) << render.output;
    EXPECT_TRUE(orvane::test::EqualAtWholeQuanta(folder / "expected.wav", folder / "out.wav"));
}

INSTANTIATE_TEST_SUITE_P(
    Sinks, VirtualSurroundSink,
    testing::Values(SinkCase{"virtual71_playing_51", "orvane-headphones-7.1.conf", "orvane_headphones_71",
                             k71Positions, k51Positions, "7.1-side"},
                    SinkCase{"stereo_upmix", "orvane-headphones-stereo.conf", "orvane_headphones_stereo",
                             kStereoPositions, kStereoPositions, "stereo"},
                    SinkCase{"stereo_upmix_listener", "orvane-headphones-stereo.conf", "orvane_headphones_stereo",
                             kStereoPositions, kStereoPositions, "stereo", true}),
    [](const testing::TestParamInfo<SinkCase>& info) { return std::string(info.param.label); });

}  // namespace
