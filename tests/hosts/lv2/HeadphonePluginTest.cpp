// The plugin in process: what it reports, how it treats a host's odd
// calls, and the switch's crossfade against orvane-render.
#include "tests/hosts/lv2/PluginHarness.h"
#include "tests/hosts/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace orvane::lv2;
using namespace std::chrono_literals;
using orvane::test::CPluginHarness;
using orvane::test::PluginAt;
using orvane::test::Sound;

constexpr size_t kStereo = 0, k51 = 1, k71 = 2;

// Frames by which `delayed` lags `reference`: the lag of the largest
// cross-correlation within `maxLag`.
size_t MeasuredDelay(const Sound& reference, const Sound& delayed, size_t maxLag)
{
    size_t best = 0;
    double bestValue = -1.0;
    for (size_t lag = 0; lag <= maxLag; ++lag) {
        double sum = 0.0;
        for (size_t i = 0; i + lag < delayed.Frames() && i < reference.Frames(); ++i)
            sum += static_cast<double>(reference.At(i, 0)) * delayed.At(i + lag, 0);
        if (std::fabs(sum) > bestValue) {
            bestValue = std::fabs(sum);
            best = lag;
        }
    }
    return best;
}

struct LatencyCase {
    size_t plugin;
    double rate;
    float upmixMode;
    uint32_t expected;  // frames, 0 when the decoder does not run
};

class ReportedLatency : public testing::TestWithParam<LatencyCase> {};

// The latency port tells the delay the upmix path really adds against the
// virtualizer alone, so that a host that compensates lines the sound up.
TEST_P(ReportedLatency, IsTheDelayTheUpmixPathAdds)
{
    const LatencyCase& c = GetParam();
    const Sound input = orvane::test::PaddedNoise(static_cast<int>(PluginAt(c.plugin).inputChannels),
                                                  4000, 2000, static_cast<int>(c.rate));
    CPluginHarness plain(PluginAt(c.plugin), c.rate);
    CPluginHarness tested(PluginAt(c.plugin), c.rate);
    if (PluginAt(c.plugin).controlCount > kUpmixMode) {
        plain.Control(kUpmixMode) = kUpmixOff;
        tested.Control(kUpmixMode) = c.upmixMode;
    }
    float latency = -1.0f;
    tested.Instance()->ConnectPort(PluginAt(c.plugin).ControlPort(kLatency), &latency);

    const Sound reference = plain.Render(input, 256);
    const Sound output = tested.Render(input, 256);
    EXPECT_EQ(latency, static_cast<float>(c.expected));
    EXPECT_EQ(MeasuredDelay(reference, output, 1200), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Plugins, ReportedLatency,
                         testing::Values(LatencyCase{kStereo, 48000, kUpmixMovie, 247},
                                         LatencyCase{kStereo, 44100, kUpmixMusic, 227},
                                         LatencyCase{k51, 96000, kUpmixCustom, 487},
                                         LatencyCase{k51, 48000, kUpmixOff, 0},
                                         LatencyCase{kStereo, 22050, kUpmixMovie, 0},
                                         LatencyCase{k71, 48000, 0, 0}));

TEST(HeadphonePlugin, RefusesRatesTheEngineDoesNotRun)
{
    for (const double rate : {0.0, 5.0, -48000.0, std::nan(""), 768000.0}) {
        CPluginHarness harness(PluginAt(kStereo), rate);
        EXPECT_EQ(harness.Instance(), nullptr) << rate;
        EXPECT_EQ(harness.Failure(), CreateFailure::kRate) << rate;
    }
    CPluginHarness unlisted(PluginAt(k51), 22050);
    EXPECT_NE(unlisted.Instance(), nullptr);
}

// A host may run with no frames (to read the latency, say); such a run must
// not count as a buffer of silence that restarts the virtualizer.
TEST(HeadphonePlugin, RunWithoutFramesLeavesTheSoundAlone)
{
    const Sound input = orvane::test::PaddedNoise(6, 6000, 100);
    CPluginHarness steady(PluginAt(k51), 48000);
    CPluginHarness interrupted(PluginAt(k51), 48000);
    const Sound expected = steady.Render(input, 480);

    interrupted.Reserve(480);
    Sound output{2, 48000, {}};
    for (size_t first = 0; first < input.Frames(); first += 480) {
        interrupted.Run(input, first, 0);
        interrupted.Run(input, first, static_cast<uint32_t>(std::min<size_t>(480, input.Frames() - first)),
                        &output.samples);
    }
    EXPECT_EQ(output.samples, expected.samples);
}

// Runs longer than the host's announced maximum are processed in parts of
// that size: the same sound as the same parts run one by one.
TEST(HeadphonePlugin, RunLongerThanTheBlockCapacityPlaysInParts)
{
    const Sound input = orvane::test::PaddedNoise(2, 5000, 300);
    CPluginHarness bounded(PluginAt(kStereo), 48000, 300);
    ASSERT_EQ(bounded.Instance()->BlockCapacity(), 300u);
    const Sound whole = bounded.Render(input, 1000);

    CPluginHarness parts(PluginAt(kStereo), 48000);
    parts.Reserve(300);
    Sound output{2, 48000, {}};
    for (size_t run = 0; run < input.Frames(); run += 1000) {
        const size_t end = std::min(run + 1000, input.Frames());
        for (size_t first = run; first < end; first += 300)
            parts.Run(input, first, static_cast<uint32_t>(std::min<size_t>(300, end - first)), &output.samples);
    }
    EXPECT_EQ(whole.samples, output.samples);
}

// Controls from a careless host: out of range, between steps, not a number.
TEST(HeadphonePlugin, OddControlValuesPlayAsTheirNearestValidSetting)
{
    const Sound input = orvane::test::PaddedNoise(2, 3000, 100);
    CPluginHarness odd(PluginAt(kStereo), 48000);
    CPluginHarness valid(PluginAt(kStereo), 48000);
    odd.Control(kVirtualizerSwitch) = NAN;  // the default: on
    odd.Control(kUpmixMode) = 2.4f;          // music
    odd.Control(kDimension) = 40.0f;         // +7
    odd.Control(kCenterWidth) = -3.0f;       // 0
    odd.Control(kPanorama) = 0.7f;           // on
    valid.Control(kUpmixMode) = kUpmixMusic;
    valid.Control(kDimension) = 7;
    valid.Control(kCenterWidth) = 0;
    valid.Control(kPanorama) = 1;
    EXPECT_EQ(odd.Render(input, 512).samples, valid.Render(input, 512).samples);
}

TEST(HeadphonePlugin, UnconnectedAudioPortsReadAsSilenceAndAreNotWritten)
{
    CPluginHarness harness(PluginAt(k71), 48000);
    const Sound input = orvane::test::PaddedNoise(8, 512, 0);
    harness.Reserve(512);
    harness.Instance()->ConnectPort(3, nullptr);
    harness.Instance()->ConnectPort(PluginAt(k71).OutputPort(1), nullptr);
    std::vector<float> output;
    harness.Run(input, 0, 512, &output);
    EXPECT_GT(orvane::test::Peak(Sound{2, 48000, output}), 0.0f);
}

// A run longer than the block capacity reads an unconnected input as silence
// and leaves an unconnected output alone in every part, not only the first.
TEST(HeadphonePlugin, UnconnectedPortsStaySilentInEveryPartOfALongRun)
{
    const Sound input = orvane::test::PaddedNoise(8, 1000, 0);
    Sound muted = input;
    for (size_t i = 0; i < muted.Frames(); ++i)
        muted.samples[i * 8 + 3] = 0.0f;
    CPluginHarness reference(PluginAt(k71), 48000, 300);
    const Sound expected = reference.Render(muted, 1000);

    CPluginHarness harness(PluginAt(k71), 48000, 300);
    harness.Reserve(1000);
    harness.Instance()->ConnectPort(3, nullptr);
    harness.Instance()->ConnectPort(PluginAt(k71).OutputPort(1), nullptr);
    std::vector<float> output;
    harness.Run(input, 0, 1000, &output);
    ASSERT_EQ(output.size(), expected.samples.size());
    for (size_t i = 0; i < expected.Frames(); ++i)
        ASSERT_EQ(output[2 * i], expected.samples[2 * i]) << "frame " << i;
}

// Flipping the switch port mid-stream crossfades exactly as the effect does
// when its switch changes at the same period: orvane-render's --toggle-at.
TEST(HeadphonePlugin, SwitchToggleCrossfadesLikeTheRenderTool)
{
    const fs::path dir = fs::temp_directory_path() / ("orvane-toggle-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const Sound input = orvane::test::PaddedNoise(6, 48000 * 3, 4800);
    ASSERT_TRUE(orvane::test::WriteSound((dir / "in.wav").string(), input));
    const auto result = orvane::test::RunProcess(
        {ORVANE_RENDER, "--live-timing", "--period", "480", "--layout", "5.1", "--toggle-at", "1,1.5", (dir / "in.wav").string(),
         (dir / "out.wav").string()},
        60s);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const Sound expected = orvane::test::ReadSound((dir / "out.wav").string());
    fs::remove_all(dir);

    CPluginHarness harness(PluginAt(k51), 48000);
    harness.Reserve(480);
    Sound output{2, 48000, {}};
    for (size_t first = 0; first < input.Frames(); first += 480) {
        if (first == 48000)
            harness.Control(kVirtualizerSwitch) = 0;  // off halfway through: fades back
        if (first == 72000)
            harness.Control(kVirtualizerSwitch) = 1;
        harness.Run(input, first, static_cast<uint32_t>(std::min<size_t>(480, input.Frames() - first)),
                    &output.samples);
    }
    ASSERT_EQ(output.Frames(), expected.Frames());
    EXPECT_EQ(output.samples, expected.samples);
}

}  // namespace
