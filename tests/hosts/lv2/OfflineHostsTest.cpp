// The bundle in the offline LV2 hosts, each against orvane-render driving the
// same processing call with the same block size and settings.
#include "tests/hosts/support/ChildProcess.h"
#include "tests/hosts/support/SoundFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using orvane::test::Environment;
using orvane::test::ProcessResult;
using orvane::test::RunProcess;
using orvane::test::Sound;

constexpr const char* kStereo = "https://orvane.com/lv2/headphone#stereo";
constexpr const char* k51 = "https://orvane.com/lv2/headphone#surround51";
constexpr const char* k71 = "https://orvane.com/lv2/headphone#surround71";

// The plugin's control values, by port symbol.
using Controls = std::vector<std::pair<std::string, std::string>>;

enum class Host { kLv2apply, kLv2file, kLv2proc };

struct HostCase {
    const char* label;
    Host host;
    uint32_t blockFrames;  // what the host runs with; lv2apply 1, lv2proc 512
    const char* plugin;
    int channels;
    const char* layout;
    int rate;
    Controls controls;
    std::vector<std::string> renderOptions;  // the same settings for orvane-render
    // Zeros before and after the noise; none: sound from the first frame,
    // where a plugin that starts on the wrong rate's filters shows.
    size_t padFrames = 4800;
};

void PrintTo(const HostCase& c, std::ostream* out) { *out << c.label; }

class OfflineHosts : public testing::TestWithParam<HostCase> {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("orvane-offline-" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // Runs `host` over `input` into `output`; the result for the assertion.
    static ProcessResult RunHost(Host host, uint32_t blockFrames, const char* plugin,
                                 const Controls& controls, const std::string& input,
                                 const std::string& output)
    {
        std::vector<std::string> argv;
        switch (host) {
        case Host::kLv2apply:
            argv = {"lv2apply", "-i", input, "-o", output};
            for (const auto& [symbol, value] : controls)
                argv.insert(argv.end(), {"-c", symbol, value});
            break;
        case Host::kLv2file:
            argv = {"lv2file", "-i", input, "-o", output, "-b", std::to_string(blockFrames)};
            for (const auto& [symbol, value] : controls)
                argv.insert(argv.end(), {"-p", symbol + ":" + value});
            break;
        case Host::kLv2proc:
            argv = {"lv2proc", "-i", input, "-o", output};
            for (const auto& [symbol, value] : controls)
                argv.insert(argv.end(), {"-c", symbol + ":" + value});
            break;
        }
        argv.push_back(plugin);
        return RunProcess(argv, 60s, Environment{{"LV2_PATH", ORVANE_LV2_PATH}});
    }

    static ProcessResult Render(const std::vector<std::string>& options, uint32_t period,
                                const std::string& input, const std::string& output)
    {
        std::vector<std::string> argv = {ORVANE_RENDER, "--live-timing", "--period", std::to_string(period)};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.insert(argv.end(), {input, output});
        return RunProcess(argv, 60s);
    }

    fs::path dir_;
};

TEST_P(OfflineHosts, OutputEqualsTheRenderToolAtTheSameBlockSize)
{
    const HostCase& c = GetParam();
    // Not a multiple of any block size here, so every host ends on a shorter block.
    Sound input = orvane::test::PaddedNoise(c.channels, 30011, c.padFrames, c.rate);
    ASSERT_TRUE(orvane::test::WriteSound(Path("in.wav"), input));

    const ProcessResult host = RunHost(c.host, c.blockFrames, c.plugin, c.controls, Path("in.wav"),
                                       Path("host.wav"));
    ASSERT_EQ(host.exitCode, 0) << host.output;
    std::vector<std::string> options = c.renderOptions;
    options.insert(options.end(), {"--layout", c.layout});
    const ProcessResult render = Render(options, c.blockFrames, Path("in.wav"), Path("render.wav"));
    ASSERT_EQ(render.exitCode, 0) << render.output;

    const Sound fromHost = orvane::test::ReadSound(Path("host.wav"));
    const Sound fromRender = orvane::test::ReadSound(Path("render.wav"));
    ASSERT_EQ(fromHost.channels, 2);
    ASSERT_EQ(fromHost.Frames(), input.Frames());
    ASSERT_EQ(fromRender.Frames(), input.Frames());
    EXPECT_EQ(fromHost.samples, fromRender.samples) << "largest difference "
                                                    << orvane::test::MaxDifference(fromHost, fromRender);
    // Not silence: the comparison must have had something to compare.
    EXPECT_GT(orvane::test::Peak(fromHost), 0.005f);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, OfflineHosts,
    testing::Values(
        HostCase{"lv2apply_51_defaults", Host::kLv2apply, 1, k51, 6, "5.1", 48000, {}, {}},
        HostCase{"lv2apply_stereo_upmix_off_44k", Host::kLv2apply, 1, kStereo, 2, "stereo", 44100,
                 {{"upmix", "0"}}, {"--upmix", "off"}},
        HostCase{"lv2file_480_stereo_music", Host::kLv2file, 480, kStereo, 2, "stereo", 48000,
                 {{"upmix", "2"}, {"dimension", "3"}, {"center_width", "5"}, {"panorama", "1"}},
                 {"--upmix", "music", "--dimension", "3", "--center-width", "5", "--panorama"}},
        HostCase{"lv2file_333_71_switched_off", Host::kLv2file, 333, k71, 8, "7.1-side", 48000,
                 {{"virtualizer", "0"}}, {"--switch", "off"}},
        HostCase{"lv2file_256_stereo_unlisted_rate", Host::kLv2file, 256, kStereo, 2, "stereo", 22050,
                 {}, {}},
        HostCase{"lv2proc_51_custom", Host::kLv2proc, 512, k51, 6, "5.1", 48000,
                 {{"upmix", "3"}, {"surround_shelf", "1"}, {"autobalance", "0"}, {"dimension", "-5"}},
                 {"--upmix", "custom", "--shelf", "--no-autobalance", "--dimension", "-5"}},
        HostCase{"lv2proc_71_defaults", Host::kLv2proc, 512, k71, 8, "7.1-side", 96000, {}, {}},
        HostCase{"lv2proc_51_movie_inverted", Host::kLv2proc, 512, k51, 6, "5.1", 44100,
                 {{"inverted_matrix", "1"}}, {"--inverted-matrix"}},
        HostCase{"lv2apply_stereo_44k_from_the_first_frame", Host::kLv2apply, 1, kStereo, 2, "stereo", 44100,
                 {}, {}, 0},
        HostCase{"lv2file_512_51_44k_from_the_first_frame", Host::kLv2file, 512, k51, 6, "5.1", 44100,
                 {}, {}, 0},
        HostCase{"lv2proc_71_44k_from_the_first_frame", Host::kLv2proc, 512, k71, 8, "7.1-side", 44100,
                 {}, {}, 0},
        HostCase{"lv2file_480_stereo_gain", Host::kLv2file, 480, kStereo, 2, "stereo", 48000,
                 {{"gain", "-4.5"}}, {"--gain", "-4.5"}}),
    [](const testing::TestParamInfo<HostCase>& info) { return std::string(info.param.label); });

// The virtualizer restarts after a call whose input is all exact zeros, so a
// stretch of digital silence shorter than the host's block leaves its
// reverberation running, and one that fills whole blocks cuts it.
TEST_F(OfflineHosts, SilenceRestartsTheVirtualizerOnlyWhenItFillsAWholeRun)
{
    constexpr size_t kGapStart = 12000;
    constexpr size_t kGapFrames = 300;
    Sound input = orvane::test::PaddedNoise(2, 24000, 2400);
    orvane::test::Silence(input, kGapStart, kGapFrames);
    ASSERT_TRUE(orvane::test::WriteSound(Path("gap.wav"), input));

    ASSERT_EQ(RunHost(Host::kLv2apply, 1, kStereo, {}, Path("gap.wav"), Path("frame.wav")).exitCode, 0);
    ASSERT_EQ(Render({}, 1, Path("gap.wav"), Path("render1.wav")).exitCode, 0);
    ASSERT_EQ(Render({}, 512, Path("gap.wav"), Path("render512.wav")).exitCode, 0);
    const Sound perFrame = orvane::test::ReadSound(Path("frame.wav"));
    const Sound per1 = orvane::test::ReadSound(Path("render1.wav"));
    const Sound per512 = orvane::test::ReadSound(Path("render512.wav"));
    ASSERT_EQ(perFrame.Frames(), input.Frames());
    ASSERT_EQ(per512.Frames(), input.Frames());

    EXPECT_EQ(perFrame.samples, per1.samples);
    // Up to the gap, block size makes no difference; in the gap, one-frame
    // runs have cut the tail that 512-frame runs still play.
    const auto frames = [](const Sound& s, size_t first, size_t count) {
        return std::vector<float>(s.samples.begin() + first * 2, s.samples.begin() + (first + count) * 2);
    };
    EXPECT_EQ(frames(perFrame, 0, kGapStart), frames(per512, 0, kGapStart));
    EXPECT_NE(frames(perFrame, kGapStart, kGapFrames), frames(per512, kGapStart, kGapFrames));
}

}  // namespace
