// Streams played on a desktop as a user's install leaves it: WirePlumber
// links a player to the default output (or the sink it names), the sink's
// output reaches the sound card, and what the card plays is recorded. Each
// stream is processed once, with its own channels, as orvane-render plays
// the same file; a loud master leaves nothing over full scale.
#include "tests/hosts/support/PrivatePipeWire.h"
#include "tests/hosts/support/SoundFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using orvane::test::CPrivatePipeWire;
using orvane::test::Sound;

constexpr const char* kSink71 = "orvane_headphones_71";
constexpr const char* kSinkStereo = "orvane_headphones_stereo";
// The sinks' output gain, which orvane-render is given to compare.
constexpr const char* kSinkGain = "-6";

CPrivatePipeWire::Desktop InstalledDesktop()
{
    const fs::path confs(ORVANE_PIPEWIRE_CONFS);
    return {{confs / "orvane-headphones-7.1.conf", confs / "orvane-headphones-stereo.conf"},
            {confs / "orvane-headphones-streams.lua"},
            {confs / "60-orvane-headphones.lua"},
            {}};
}

double LevelDb(const Sound& sound)
{
    double sum = 0.0;
    for (const float sample : sound.samples)
        sum += double{sample} * sample;
    return 10.0 * std::log10(sum / static_cast<double>(sound.samples.size()) + 1e-30);
}

size_t OversFullScale(const Sound& sound)
{
    size_t overs = 0;
    for (const float sample : sound.samples)
        overs += std::fabs(sample) > 1.0f;
    return overs;
}

// `sound`'s channels at the first of `channels` channels, the rest silent:
// what a sink with that many inputs gets from a stream it does not upmix.
Sound Widened(const Sound& sound, int channels)
{
    Sound wide{channels, sound.rate, std::vector<float>(sound.Frames() * channels, 0.0f)};
    for (size_t frame = 0; frame < sound.Frames(); ++frame)
        for (int c = 0; c < sound.channels; ++c)
            wide.samples[frame * channels + c] = sound.At(frame, c);
    return wide;
}

class Desktop : public testing::Test {
protected:
    Desktop()
        // A short name: the daemon's socket lies in it.
        : pipewire_(fs::temp_directory_path() / ("orvane-playback-" + std::to_string(getpid()) + "-" +
                                                 std::to_string(++runs_)),
                    InstalledDesktop())
    {
    }

    bool SinksReady()
    {
        return pipewire_.Ready() && pipewire_.WaitForNode(kSink71) && pipewire_.WaitForNode(kSinkStereo);
    }

    orvane::test::ProcessResult Switch(const std::string& what)
    {
        return orvane::test::RunProcess({ORVANE_SWITCH, what}, 20s, pipewire_.ClientEnvironment());
    }

    // Plays `input` with `positions` into the default output (or `target`)
    // and records what the sound card plays, as float stereo.
    ::testing::AssertionResult Play(const Sound& input, const std::vector<std::string>& positions,
                                    const std::string& target, Sound& recording)
    {
        const fs::path folder = pipewire_.Folder();
        if (!orvane::test::WriteSound((folder / "in.wav").string(), input))
            return ::testing::AssertionFailure() << "cannot write the input";
        auto recorder = pipewire_.Start(
            "recorder", {"pw-record", "--target", CPrivatePipeWire::kDevice, "-P",
                         "{ node.name = orvane_test_rec stream.capture.sink = true }", "--rate", "48000",
                         "--channels", "2", "--channel-map", "FL,FR", "--format", "f32",
                         (folder / "out.wav").string()});
        for (const char* channel : {"FL", "FR"})
            if (!orvane::test::WaitFor(
                    [&] {
                        return pipewire_.Linked(std::string(CPrivatePipeWire::kDevice) + ":monitor_" + channel,
                                                std::string("orvane_test_rec:input_") + channel);
                    },
                    15s))
                return ::testing::AssertionFailure() << "the recorder was not linked\n" << pipewire_.Ports();
        std::string map;
        for (const std::string& position : positions)
            map += (map.empty() ? "" : ",") + position;
        std::vector<std::string> argv = {"pw-play", "-P", "{ node.name = orvane_test_play }", "--channel-map", map};
        if (!target.empty())
            argv.insert(argv.end(), {"--target", target});
        argv.push_back((folder / "in.wav").string());
        auto player = pipewire_.Start("player", argv);
        std::string why;
        if (!pipewire_.FinishRecording(*player, *recorder, folder / "out.wav", why))
            return ::testing::AssertionFailure() << why;
        recording = orvane::test::ReadSound((folder / "out.wav").string());
        return ::testing::AssertionSuccess();
    }

    // orvane-render over `input` with `options`, as the sinks play at the
    // daemon's quantum.
    ::testing::AssertionResult Render(const Sound& input, const std::vector<std::string>& options,
                                      const std::string& name)
    {
        const fs::path folder = pipewire_.Folder();
        if (!orvane::test::WriteSound((folder / "render-in.wav").string(), input))
            return ::testing::AssertionFailure() << "cannot write the render's input";
        std::vector<std::string> argv = {ORVANE_RENDER, "--live-timing", "--period", "1024"};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.insert(argv.end(), {(folder / "render-in.wav").string(), (folder / name).string()});
        const auto render = orvane::test::RunProcess(argv, 60s);
        if (render.exitCode != 0)
            return ::testing::AssertionFailure() << render.output;
        return ::testing::AssertionSuccess();
    }

    static inline int runs_ = 0;
    CPrivatePipeWire pipewire_;
};

struct StreamCase {
    const char* label;
    const char* switchTo;              // orvane-headphones on or stereo
    const char* target;                // "": the default output
    std::vector<std::string> positions;  // of the stream
    int sinkChannels;                  // of the sink that should process it
    std::vector<std::string> renderOptions;
};

void PrintTo(const StreamCase& c, std::ostream* out) { *out << c.label; }

class DesktopStreams : public Desktop, public testing::WithParamInterface<StreamCase> {};

// Through the 7.1 sink a stream keeps its channels, the others silent;
// through the stereo sink it is upmixed by the effect's own decoder. A stream
// sent to the sink that is not the default is processed by that one alone.
TEST_P(DesktopStreams, PlayOnceWithTheirOwnChannelsAsTheRendererDoes)
{
    const StreamCase& c = GetParam();
    ASSERT_TRUE(SinksReady()) << "no private PipeWire with WirePlumber and the sinks";
    const auto switched = Switch(c.switchTo);
    ASSERT_EQ(switched.exitCode, 0) << switched.output;

    const Sound input = CPrivatePipeWire::PlayableNoise(static_cast<int>(c.positions.size()));
    Sound recording;
    ASSERT_TRUE(Play(input, c.positions, c.target, recording));

    std::vector<std::string> options = c.renderOptions;
    options.insert(options.end(), {"--gain", kSinkGain});
    ASSERT_TRUE(Render(Widened(input, c.sinkChannels), options, "expected.wav"));
    const Sound expected = orvane::test::ReadSound((pipewire_.Folder() / "expected.wav").string());
    EXPECT_NEAR(LevelDb(recording), LevelDb(expected), 1.0);
    EXPECT_TRUE(orvane::test::EqualAtWholeQuanta(pipewire_.Folder() / "expected.wav",
                                                 pipewire_.Folder() / "out.wav"));
    // Neither sink ever plays into the other.
    for (const auto& [from, to] : {std::pair{kSink71, kSinkStereo}, std::pair{kSinkStereo, kSink71}})
        for (const char* channel : {"FL", "FR"})
            EXPECT_FALSE(pipewire_.Linked(std::string(from) + ".output:output_" + channel,
                                          std::string(to) + ":playback_" + channel))
                << from << " -> " << to;
}

const std::vector<std::string> k71Options = {"--layout", "7.1-side"};
const std::vector<std::string> kStereoOptions = {"--layout", "stereo"};

INSTANTIATE_TEST_SUITE_P(
    Streams, DesktopStreams,
    testing::Values(
        StreamCase{"stereo_through_on", "on", "", orvane::test::kStereoPositions, 8, k71Options},
        StreamCase{"surround51_through_on", "on", "", orvane::test::k51Positions, 8, k71Options},
        StreamCase{"stereo_through_stereo", "stereo", "", orvane::test::kStereoPositions, 2, kStereoOptions},
        StreamCase{"stereo_sent_to_the_stereo_sink_after_on", "on", kSinkStereo,
                   orvane::test::kStereoPositions, 2, kStereoOptions},
        StreamCase{"stereo_sent_to_the_71_sink_after_stereo", "stereo", kSink71, orvane::test::kStereoPositions,
                   8, k71Options}),
    [](const testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.label); });

// A dense master limited to -0.3 dBFS, as loud music is: kick and bass on
// both channels, a chord, hi-hats and noise. Through the effect alone it goes
// over full scale; through the sinks, with their output gain, it does not.
Sound LoudMaster()
{
    constexpr double kRate = 48000;
    constexpr size_t kStart = 72000, kFrames = 96000;  // between the player's silences
    Sound sound = CPrivatePipeWire::PlayableNoise(2);
    std::fill(sound.samples.begin(), sound.samples.end(), 0.0f);
    std::vector<double> mix(kFrames * 2);
    uint32_t state = 99;
    const auto noise = [&] {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(static_cast<int32_t>(state)) / 2147483648.0;
    };
    double raw = 0.0;
    for (size_t frame = 0; frame < kFrames; ++frame) {
        const double t = static_cast<double>(frame) / kRate;
        const double beat = std::fmod(t, 0.5);
        const double kick = std::sin(2 * M_PI * (50 + 80 * std::exp(-beat * 30)) * beat) * std::exp(-beat * 8);
        const double tone = std::sin(2 * M_PI * 55 * t);
        const double bass = 0.3 * (tone > 0 ? 1 : -1) + 0.5 * tone;
        double chord = 0.0;
        for (const double f : {220.0, 277.0, 330.0, 440.0, 554.0})
            chord += std::sin(2 * M_PI * f * t + f) / 5;
        const bool hat = std::fmod(t, 0.25) < 0.03;
        for (int c = 0; c < 2; ++c) {
            const double value = 0.9 * kick + 0.6 * bass + 0.5 * chord * (1 + (c ? -0.3 : 0.3) * std::sin(t)) +
                                 (hat ? 0.3 * noise() : 0.0) + 0.05 * noise();
            mix[frame * 2 + c] = value;
            raw = std::max(raw, std::fabs(value));
        }
    }
    double peak = 0.0;
    for (double& value : mix) {
        value = std::tanh(2.5 * value / raw);
        peak = std::max(peak, std::fabs(value));
    }
    const double scale = std::pow(10.0, -0.3 / 20.0) / peak;
    for (size_t i = 0; i < mix.size(); ++i)
        sound.samples[kStart * 2 + i] = static_cast<float>(mix[i] * scale);
    return sound;
}

TEST_F(Desktop, LoudMasterPlaysWithoutASampleOverFullScale)
{
    ASSERT_TRUE(SinksReady()) << "no private PipeWire with WirePlumber and the sinks";
    const Sound master = LoudMaster();
    struct Case {
        const char* switchTo;
        int sinkChannels;
        std::vector<std::string> renderOptions;
    };
    const Case cases[] = {{"on", 8, k71Options}, {"stereo", 2, kStereoOptions}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.switchTo);
        const auto switched = Switch(c.switchTo);
        ASSERT_EQ(switched.exitCode, 0) << switched.output;
        Sound recording;
        ASSERT_TRUE(Play(master, orvane::test::kStereoPositions, "", recording));
        EXPECT_EQ(OversFullScale(recording), 0u) << "peak " << orvane::test::Peak(recording);
        EXPECT_GT(orvane::test::Peak(recording), 0.25f);
        // Without the sinks' gain the same master goes over.
        ASSERT_TRUE(Render(Widened(master, c.sinkChannels), c.renderOptions, "ungained.wav"));
        const Sound ungained = orvane::test::ReadSound((pipewire_.Folder() / "ungained.wav").string());
        EXPECT_GT(OversFullScale(ungained), 0u) << "peak " << orvane::test::Peak(ungained);
    }
}

}  // namespace
