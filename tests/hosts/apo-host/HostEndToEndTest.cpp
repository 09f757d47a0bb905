// End to end: apo-host.exe drives OrvaneAPO.dll under Wine (registered with
// regsvr32, created through COM, settings changed by reg.exe) and must write
// exactly the samples that native orvane-render writes for the same input,
// settings and period. This program is native (it runs orvane-render and
// reads and writes sound files with libsndfile); the win64 build runs it with
// the paths of its apo-host.exe, DLL and Wine prefix in the environment.
#include "hosts/apo-host/WavReader.h"
#include "tests/core/hrtf/FilterFileTestData.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kRate = 48000;

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Deterministic noise of a few octaves, so that every path of the effect has
// something to do in every channel.
std::vector<float> Noise(int channels, size_t frames)
{
    std::vector<float> samples(frames * channels);
    uint64_t state = 0x9E3779B97F4A7C15ull;
    for (float& sample : samples) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        sample = 0.25f * (static_cast<float>(state >> 40) / 8388608.0f - 1.0f);
    }
    return samples;
}

void WriteFloatWav(const fs::path& path, int channels, uint32_t mask, const std::vector<float>& samples,
                   int rate = kRate)
{
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = (mask ? SF_FORMAT_WAVEX : SF_FORMAT_WAV) | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    if (mask) {
        // libsndfile's positions in ascending order of the mask's bits.
        static const int kPositions[] = {
            SF_CHANNEL_MAP_LEFT,      SF_CHANNEL_MAP_RIGHT,      SF_CHANNEL_MAP_CENTER,
            SF_CHANNEL_MAP_LFE,       SF_CHANNEL_MAP_REAR_LEFT,  SF_CHANNEL_MAP_REAR_RIGHT,
            SF_CHANNEL_MAP_FRONT_LEFT_OF_CENTER, SF_CHANNEL_MAP_FRONT_RIGHT_OF_CENTER,
            SF_CHANNEL_MAP_REAR_CENTER, SF_CHANNEL_MAP_SIDE_LEFT, SF_CHANNEL_MAP_SIDE_RIGHT};
        std::vector<int> map;
        for (int bit = 0; bit < 11; ++bit)
            if (mask & (1u << bit))
                map.push_back(kPositions[bit]);
        ASSERT_EQ(sf_command(file, SFC_SET_CHANNEL_MAP_INFO, map.data(),
                             static_cast<int>(map.size() * sizeof(int))),
                  SF_TRUE);
    }
    ASSERT_EQ(sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size() / channels)),
              static_cast<sf_count_t>(samples.size() / channels));
    sf_close(file);
}

struct Sound {
    uint32_t channels = 0;
    uint32_t rate = 0;
    std::vector<float> samples;
};

// Read with apo-host's own reader: the files come from three writers
// (libsndfile, CWaveFile for apo-host's output and the captures).
Sound ReadWav(const fs::path& path)
{
    Sound sound;
    CWavReader reader;
    std::string error;
    if (!reader.Open(path, error)) {
        ADD_FAILURE() << error;
        return sound;
    }
    sound.channels = reader.Channels();
    sound.rate = reader.Rate();
    sound.samples.resize(reader.Frames() * reader.Channels());
    EXPECT_EQ(reader.Read(sound.samples.data(), static_cast<uint32_t>(reader.Frames())), reader.Frames());
    return sound;
}

// Bit for bit, and where they first differ if not.
::testing::AssertionResult SameSamples(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << a.size() << " samples against " << b.size();
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0)
            return ::testing::AssertionFailure()
                   << "sample " << i << " (frame " << i / 2 << "): " << a[i] << " against " << b[i];
    return ::testing::AssertionSuccess();
}

struct RunResult {
    int status = -1;
    std::string output;
};

class HostEndToEndTest : public ::testing::Test {
protected:
    HostEndToEndTest()
        : dir_(fs::temp_directory_path() /
               ("apo-host-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    ~HostEndToEndTest() override { fs::remove_all(dir_); }

    void SetUp() override
    {
        ASSERT_FALSE(Environment("APO_HOST_COMMAND").empty() || Environment("APO_HOST_DLL").empty() ||
                     Environment("APO_HOST_WINE").empty())
            << "run this test through ctest in the win64 build, which sets APO_HOST_COMMAND, "
               "APO_HOST_WINE and APO_HOST_DLL";
    }

    fs::path Path(const std::string& name) const { return dir_ / name; }

    // The output goes through a file, not a pipe: the Wine session's own
    // processes inherit the descriptors and hold a pipe open until they
    // leave, seconds after the program has ended.
    RunResult Shell(const std::string& command) const
    {
        const fs::path log = dir_ / "command-output.txt";
        RunResult run;
        const int status =
            std::system(("cd '" + dir_.string() + "' && " + command + " > '" + log.string() + "' 2>&1").c_str());
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream output(log);
        run.output.assign(std::istreambuf_iterator<char>(output), std::istreambuf_iterator<char>());
        fs::remove(log);
        return run;
    }

    // apo-host.exe under Wine in the win64 build's prefix, with the DLL of
    // that build unless `args` names another.
    RunResult Host(const std::string& args) const
    {
        const std::string dll =
            args.find("--dll") == std::string::npos ? "--dll '" + Environment("APO_HOST_DLL") + "' " : "";
        return Shell(Environment("APO_HOST_COMMAND") + " " + dll + args);
    }
    // A system program of the same prefix (reg, regsvr32).
    RunResult Wine(const std::string& args) const { return Shell(Environment("APO_HOST_WINE") + " " + args); }
    // The DLL plays as the engine runs it, so the renderer keeps the same timing.
    RunResult Render(const std::string& args) const { return Shell("'" ORVANE_RENDER "' --live-timing " + args); }

    // Both tools over the same input with the same arguments; apo-host's
    // output must be orvane-render's, sample for sample.
    void ExpectSameAsRender(const std::string& hostArgs, const std::string& renderArgs,
                            const std::string& in = "in.wav")
    {
        const RunResult host = Host(hostArgs + " " + in + " host.wav");
        ASSERT_EQ(host.status, 0) << host.output;
        const RunResult render = Render(renderArgs + " " + in + " render.wav");
        ASSERT_EQ(render.status, 0) << render.output;
        const Sound fromHost = ReadWav(Path("host.wav"));
        const Sound fromRender = ReadWav(Path("render.wav"));
        EXPECT_EQ(fromHost.channels, 2u);
        EXPECT_EQ(fromHost.rate, fromRender.rate);
        EXPECT_TRUE(SameSamples(fromHost.samples, fromRender.samples));
    }

    fs::path dir_;
};

struct SameAsRenderCase {
    const char* name;
    int channels;
    uint32_t mask;  // 0: a plain WAV, laid out by its channel count
    size_t frames;
    const char* hostArgs;
    const char* renderArgs;
    int rate = kRate;
};

// Lengths that end in a short period, so the last call carries fewer frames.
const SameAsRenderCase kSameAsRender[] = {
    {"5.1 from its channel mask", 6, 0x3F, 62450, "", ""},
    {"stereo through the upmix decoder", 2, 0x3, 62450, "", ""},
    {"5.1 without a mask, switched off", 6, 0, 30000, "--switch off", "--switch off"},
    {"stereo with the upmix disabled by its word", 2, 0x3, 30000, "--upmix-word 0x37390043",
     "--upmix-word 0x37390043"},
    {"5.1 side in one buffer, 441-frame periods", 6, 0x60F, 30000, "--in-place --period 441",
     "--period 441"},
    {"mono in one buffer, switched off", 1, 0x4, 20000, "--in-place --switch off", "--switch off"},
    // CWaveFile writes 48000 into every header; the output says the stream's rate.
    {"5.1 at 44.1 kHz", 6, 0x3F, 30000, "", "", 44100},
};

TEST_F(HostEndToEndTest, TheDllWritesWhatOrvaneRenderWrites)
{
    for (const SameAsRenderCase& c : kSameAsRender) {
        SCOPED_TRACE(c.name);
        WriteFloatWav(Path("in.wav"), c.channels, c.mask, Noise(c.channels, c.frames), c.rate);
        ExpectSameAsRender(c.hostArgs, c.renderArgs);
        EXPECT_EQ(ReadWav(Path("host.wav")).rate, static_cast<uint32_t>(c.rate));
    }
}

// The switch flipped by reg.exe from another process while the stream runs:
// off at 0.5 s, and back on at 1.2 s, inside the crossfade that began at 0.5 s.
TEST_F(HostEndToEndTest, ASwitchFlippedByRegAddCrossfadesAsInOrvaneRender)
{
    for (int channels : {6, 2}) {
        SCOPED_TRACE(channels);
        WriteFloatWav(Path("in.wav"), channels, channels == 6 ? 0x3F : 0x3, Noise(channels, 48000 * 3));
        ExpectSameAsRender("--toggle-at 0.5,1.2", "--toggle-at 0.5,1.2");

        // The flips did act: the same up to 0.5 s as without them, not after.
        ASSERT_EQ(Render("in.wav steady.wav").status, 0);
        const Sound steady = ReadWav(Path("steady.wav"));
        const Sound toggled = ReadWav(Path("host.wav"));
        ASSERT_EQ(toggled.samples.size(), steady.samples.size());
        const size_t flip = 24000 * 2;
        EXPECT_TRUE(SameSamples({toggled.samples.begin(), toggled.samples.begin() + flip},
                                {steady.samples.begin(), steady.samples.begin() + flip}));
        EXPECT_FALSE(SameSamples({toggled.samples.begin() + flip, toggled.samples.end()},
                                 {steady.samples.begin() + flip, steady.samples.end()}));
    }
}

// Settings left as an earlier run (or the tray program) stored them: the
// stream starts with the stored switch, and a flip turns it the other way.
TEST_F(HostEndToEndTest, KeptSettingsStartFromTheStoredSwitch)
{
    WriteFloatWav(Path("in.wav"), 2, 0x3, Noise(2, 48000));
    const RunResult earlier = Host("--switch off in.wav earlier.wav");
    ASSERT_EQ(earlier.status, 0) << earlier.output;
    ExpectSameAsRender("--keep-settings --toggle-at 0.4", "--switch off --toggle-at 0.4");
}

// Debug mode, the capture folder and both capture switches turned on by
// reg.exe at 0.3 s: from that period on the captures hold the stream's input
// and output, and the effect logs the next change (the flip at 0.6 s) to the
// log file in that folder.
TEST_F(HostEndToEndTest, CaptureAndTheLogTurnedOnThroughTheRegistryRecordTheRestOfTheStream)
{
    const std::vector<float> input = Noise(2, 48000);
    WriteFloatWav(Path("in.wav"), 2, 0x3, input);
    ExpectSameAsRender(
        "--set-at 0.3:PKEY_APO_DebugOutputPath=. --set-at 0.3:PKEY_LFX_Enable_Incoming_Capture=1 "
        "--set-at 0.3:PKEY_LFX_Enable_Outgoing_Capture=1 --set-at 0.3:PKEY_DebugMode_Settings=0x1B "
        "--toggle-at 0.6",
        "--toggle-at 0.6");

    const size_t first = 14400;  // the first period that starts at or after 0.3 s
    const Sound in = ReadWav(Path("sound_in.wav"));
    const Sound out = ReadWav(Path("sound_out.wav"));
    const Sound host = ReadWav(Path("host.wav"));
    EXPECT_EQ(in.channels, 2u);
    EXPECT_TRUE(SameSamples(in.samples, {input.begin() + first * 2, input.end()}));
    EXPECT_TRUE(SameSamples(out.samples, {host.samples.begin() + first * 2, host.samples.end()}));

    std::ifstream log(Path("OrvaneAPO.log"));
    const std::string lines{std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
    EXPECT_NE(lines.find("(APOProperties:109): Change has occurred.\r\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("--> CAPOProperties::UnregisterNotificationCallback"), std::string::npos) << lines;
}

TEST_F(HostEndToEndTest, TheDemoThroughTheDllIsOrvaneRendersDemo)
{
    const RunResult host = Host("--demo host.wav");
    ASSERT_EQ(host.status, 0) << host.output;
    ASSERT_EQ(Render("--demo render.wav").status, 0);
    EXPECT_TRUE(SameSamples(ReadWav(Path("host.wav")).samples, ReadWav(Path("render.wav")).samples));
}

// What apo-host refuses, and that an output of an earlier run survives it
// (the reader's and the command line's own cases are tested with them).
TEST_F(HostEndToEndTest, BadInputGetsAMessageAndLeavesTheOutputAlone)
{
    WriteFloatWav(Path("stereo.wav"), 2, 0x3, Noise(2, 4800));
    WriteFloatWav(Path("nine.wav"), 9, 0, Noise(9, 4800));
    WriteFloatWav(Path("empty.wav"), 2, 0x3, {});
    std::ofstream(Path("text.wav")) << "not a sound";
    struct Case {
        const char* args;
        const char* message;
    } cases[] = {
        {"--dll missing.dll stereo.wav out.wav", "no DLL at"},
        {"text.wav out.wav", "text.wav is not a WAV file"},
        {"empty.wav out.wav", "empty.wav has no audio frames"},
        {"nine.wav out.wav", "has 9 channels, which no layout has; use --layout"},
        {"--layout 0x5 stereo.wav out.wav", "OrvaneAPO does not take ch(2) mask(0x5)"},
        {"--period 0 stereo.wav out.wav", "bad value '0' for --period"},
        {"--set-at 0:PKEY_DebugMode_Settings=- stereo.wav out.wav", "reg delete of PKEY_DebugMode_Settings failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        std::ofstream(Path("out.wav")) << "earlier";
        const RunResult run = Host(c.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        std::ifstream kept(Path("out.wav"));
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()),
                  "earlier");
        for (const auto& entry : fs::directory_iterator(dir_))
            EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos);
    }
}

// The listener's filter file named in the settings key plays through the DLL
// exactly as orvane-render plays it with --hrtf.
TEST_F(HostEndToEndTest, TheFilterFileInTheSettingsPlaysAsOrvaneRenderPlaysIt)
{
    std::string error;
    ASSERT_TRUE(WriteFilterFile(Path("listener.orvf"), SampleFilterFile(0.6f), error)) << error;
    const struct {
        int channels;
        uint32_t mask;
        int rate;
    } cases[] = {{6, 0x3F, 48000}, {2, 0x3, 44100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        WriteFloatWav(Path("in.wav"), c.channels, c.mask, Noise(c.channels, 30000), c.rate);
        ExpectSameAsRender("--hrtf listener.orvf", "--hrtf listener.orvf");
        // Not the built-in filters, and gone again once the value is.
        ASSERT_EQ(Render("in.wav plain.wav").status, 0);
        EXPECT_FALSE(SameSamples(ReadWav(Path("host.wav")).samples, ReadWav(Path("plain.wav")).samples));
        ExpectSameAsRender("", "");
    }
}

// Filter files named while the stream plays (by reg.exe, from another
// process): a good one is faded to, a bad one gets one log line and the
// filters playing play on, without a gap.
TEST_F(HostEndToEndTest, AFilterFileNamedWhilePlayingIsFadedToAndABadOneChangesNothing)
{
    std::string error;
    ASSERT_TRUE(WriteFilterFile(Path("listener.orvf"), SampleFilterFile(0.6f), error)) << error;
    std::vector<uint8_t> bytes = FilterFileBytes(SampleFilterFile(0.3f));
    ASSERT_FALSE(bytes.empty());
    bytes[200] ^= 0x40;
    std::ofstream(Path("damaged.orvf"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    WriteFloatWav(Path("in.wav"), 2, 0x3, Noise(2, 48000 * 3));
    const std::string log = "--set-at 0:PKEY_APO_DebugOutputPath=. --set-at 0:PKEY_DebugMode_Settings=0x1B ";

    // The damaged file: the built-in filters play through, sample for sample.
    ExpectSameAsRender("--real-time " + log + "--set-at 0.5:PKEY_Virtualizer_FilterFile=damaged.orvf", "");
    std::ifstream logFile(Path("OrvaneAPO.log"));
    const std::string lines{std::istreambuf_iterator<char>(logFile), std::istreambuf_iterator<char>()};
    const size_t at = lines.find("(FilterLoader:110): Filter file not used, the filters playing play on: ");
    ASSERT_NE(at, std::string::npos) << lines;
    EXPECT_NE(lines.find("damaged.orvf: checksum mismatch", at), std::string::npos) << lines;
    EXPECT_EQ(lines.find("(FilterLoader:110)", at + 1), std::string::npos) << lines;

    // A path too long to be read while the listener's file plays: one line,
    // and that file plays on rather than the built-in filters.
    ExpectSameAsRender("--real-time " + log + "--hrtf listener.orvf --set-at 0.5:PKEY_Virtualizer_FilterFile=" +
                           std::string(300, 'p') + ".orvf",
                       "--hrtf listener.orvf");
    std::ifstream longLogFile(Path("OrvaneAPO.log"));
    const std::string longLines{std::istreambuf_iterator<char>(longLogFile), std::istreambuf_iterator<char>()};
    const std::string tooLong = "(FilterLoader:97): The filter file's path does not fit in 259 characters";
    const size_t refused = longLines.find(tooLong);
    ASSERT_NE(refused, std::string::npos) << longLines;
    EXPECT_EQ(longLines.find(tooLong, refused + 1), std::string::npos) << longLines;

    // The good file: the built-in filters up to the change, the file's
    // filters on the stream's own memory once the fade is over.
    const RunResult host =
        Host("--real-time --set-at 0.5:PKEY_Virtualizer_FilterFile=listener.orvf in.wav host.wav");
    ASSERT_EQ(host.status, 0) << host.output;
    ASSERT_EQ(Render("in.wav plain.wav").status, 0);
    ASSERT_EQ(Render("--hrtf listener.orvf in.wav listener.wav").status, 0);
    const std::vector<float> changed = ReadWav(Path("host.wav")).samples;
    const std::vector<float> plain = ReadWav(Path("plain.wav")).samples;
    const std::vector<float> listener = ReadWav(Path("listener.wav")).samples;
    ASSERT_EQ(changed.size(), plain.size());
    const size_t change = 24000 * 2, settled = 96000 * 2;
    EXPECT_TRUE(SameSamples({changed.begin(), changed.begin() + change}, {plain.begin(), plain.begin() + change}));
    EXPECT_TRUE(SameSamples({changed.begin() + settled, changed.end()}, {listener.begin() + settled, listener.end()}));
}

// The registration the host finds must be the one the effect reports, and it
// must be there at all.
TEST_F(HostEndToEndTest, ARegistrationThatDisagreesWithTheEffectIsReported)
{
    WriteFloatWav(Path("in.wav"), 2, 0x3, Noise(2, 4800));
    ASSERT_EQ(Host("in.wav out.wav").status, 0);
    const std::string key =
        "'HKCR\\AudioEngine\\AudioProcessingObjects\\{6E2B1C44-93A7-4D05-8F1E-7A3C52D9B018}'";
    ASSERT_EQ(Wine("reg add " + key + " /v MaxInstances /t REG_DWORD /d 4 /f").status, 0);
    RunResult run = Host("--no-register in.wav out.wav");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("MaxInstances is 4 but the effect reports 4294967295"), std::string::npos)
        << run.output;

    ASSERT_EQ(Wine("regsvr32 /u /s '" + Environment("APO_HOST_DLL") + "'").status, 0);
    run = Host("--no-register in.wav out.wav");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("is OrvaneAPO.dll registered?"), std::string::npos) << run.output;

    // Registering again puts everything right.
    run = Host("in.wav out.wav");
    EXPECT_EQ(run.status, 0) << run.output;
}

}  // namespace
