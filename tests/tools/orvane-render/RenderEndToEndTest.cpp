/*
 * Runs the orvane-render binary as a separate process and judges it by its exit status, its
 * printed text and the files it leaves. A test that needs input writes it with WriteSound, mostly
 * from Noise, calls Render with a command line, then loads the result with ReadSound and compares
 * shape or samples. The fixture gives each test its own folder, which is also the binary's working
 * directory, so command lines can use bare file names.
 */
#include <gtest/gtest.h>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Sound {
    int channels = 0;
    int rate = 0;
    int format = 0;
    std::vector<int> channelMap;
    std::vector<float> samples;
    // Samples are interleaved: 12 floats in 6 channels are 2 frames. Zero channels, as in the
    // empty Sound that ReadSound returns for an unreadable file, yields 0 instead of dividing by
    // zero.
    size_t Frames() const { return channels ? samples.size() / channels : 0; }
};

// The container and encoding come from `format`; sound.format is not used. The function returns
// void because the ASSERT macros need that, and a failed one leaves only this function, not the
// calling test.
void WriteSound(const fs::path& path, const Sound& sound, int format)
{
    SF_INFO info{};
    info.channels = sound.channels;
    info.samplerate = sound.rate;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    if (!sound.channelMap.empty()) {
        // sf_command takes a non-const pointer, so the map is copied out of the const Sound.
        std::vector<int> map = sound.channelMap;
        ASSERT_EQ(sf_command(file, SFC_SET_CHANNEL_MAP_INFO, map.data(),
                             static_cast<int>(map.size() * sizeof(int))),
                  SF_TRUE);
    }
    sf_writef_float(file, sound.samples.data(), static_cast<sf_count_t>(sound.Frames()));
    sf_close(file);
}

Sound ReadSound(const fs::path& path)
{
    Sound sound;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return sound;
    sound.channels = info.channels;
    sound.rate = info.samplerate;
    sound.format = info.format;
    sound.channelMap.resize(static_cast<size_t>(info.channels));
    // When the file carries no channel map the call does not return SF_TRUE, and the map is
    // emptied. An empty map thus means "none" both here and in WriteSound.
    if (sf_command(file, SFC_GET_CHANNEL_MAP_INFO, sound.channelMap.data(),
                   static_cast<int>(sound.channelMap.size() * sizeof(int))) != SF_TRUE)
        sound.channelMap.clear();
    sound.samples.resize(static_cast<size_t>(info.frames) * info.channels);
    sf_readf_float(file, sound.samples.data(), info.frames);
    sf_close(file);
    return sound;
}

// Deterministic noise, `silentFrames` of exact zeros first.
Sound Noise(int channels, size_t frames, size_t silentFrames = 0)
{
    Sound sound;
    sound.channels = channels;
    sound.rate = 48000;
    sound.samples.resize(frames * channels);
    uint32_t state = 1;
    // Samples before this index keep the zeros that resize gave them. The index counts floats, so
    // 24000 silent frames in stereo skip 48000 entries.
    for (size_t i = silentFrames * channels; i < sound.samples.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        // The state wraps modulo 2^32 and is read as signed, which scales to -0.2..0.2. The first
        // state, 1015568748, gives about 0.095.
        sound.samples[i] = 0.2f * static_cast<float>(static_cast<int32_t>(state)) / 2147483648.0f;
    }
    return sound;
}

// `status` is the raw pclose result: 0 only if the command exited with 0, and -1 if the pipe could
// not be opened.
struct RunResult {
    int status;
    std::string output;
};

class RenderTest : public ::testing::Test {
protected:
    RenderTest()
        : dir_(fs::temp_directory_path() /
               ("orvane-render-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())))
    {
        // Clears what an interrupted earlier run may have left, since the folder name depends only
        // on the test name and Files would list the leftovers.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    ~RenderTest() override { fs::remove_all(dir_); }

    fs::path Path(const std::string& name) const { return dir_ / name; }

    // Runs the binary in the test's folder with `args`.
    RunResult Render(const std::string& args) const
    {
        // ORVANE_RENDER has to be a string literal macro, as it is joined to its neighbours at
        // compile time. `args` goes to the shell unquoted so that it splits into words, and stderr
        // is merged so that error messages reach `output`.
        const std::string command =
            "cd '" + dir_.string() + "' && '" ORVANE_RENDER "' " + args + " 2>&1";
        RunResult run{-1, {}};
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe)
            return run;
        char buffer[512];
        // Reads to end of file before pclose, so the child is never cut off while still printing.
        // Lines longer than the buffer arrive in pieces and are joined again.
        while (fgets(buffer, sizeof buffer, pipe))
            run.output += buffer;
        run.status = pclose(pipe);
        return run;
    }

    // Only the files a test made itself: no output, no temporary left over.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_))
            names.push_back(entry.path().filename().string());
        // Directory order is unspecified; sorting lets tests compare the list with ==.
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    fs::path dir_;
};

TEST_F(RenderTest, FivePointOneWavWithAChannelMaskRendersTwoChannelsOfEqualLength)
{
    struct Case {
        int left;
        int right;
        const char* layout;
    };
    // The side variant shows the mask is read: six channels alone say 0x3f.
    const Case cases[] = {
        {SF_CHANNEL_MAP_REAR_LEFT, SF_CHANNEL_MAP_REAR_RIGHT, "5.1 (0x3f)"},
        {SF_CHANNEL_MAP_SIDE_LEFT, SF_CHANNEL_MAP_SIDE_RIGHT, "5.1-side (0x60f)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        // 48123 frames is an odd number, so it is no whole number of blocks of any even size.
        // Output padded or cut to such blocks would fail the frame count check below.
        Sound input = Noise(6, 48000 + 123);
        input.channelMap = {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT, SF_CHANNEL_MAP_CENTER,
                            SF_CHANNEL_MAP_LFE, c.left, c.right};
        WriteSound(Path("in.wav"), input, SF_FORMAT_WAVEX | SF_FORMAT_PCM_24);

        const RunResult run = Render("in.wav out.wav");
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find(c.layout), std::string::npos) << run.output;
        const Sound output = ReadSound(Path("out.wav"));
        EXPECT_EQ(output.channels, 2);
        EXPECT_EQ(output.rate, 48000);
        EXPECT_EQ(output.format & SF_FORMAT_SUBMASK, SF_FORMAT_FLOAT);
        EXPECT_EQ(output.Frames(), input.Frames());
        // An all-zero output would pass every shape check above; the sum of squares rules it out.
        double energy = 0.0;
        for (float s : output.samples)
            energy += static_cast<double>(s) * s;
        EXPECT_GT(energy, 1.0);
        EXPECT_EQ(Files(), (std::vector<std::string>{"in.wav", "out.wav"}));
    }
}

TEST_F(RenderTest, FileWithoutAMaskPlaysAsTheEngineRepairsItOrAsTheLayoutSays)
{
    struct Case {
        const char* options;
        const char* layout;
    };
    // The same six-channel file is read three ways. Both masks given as options also have six bits
    // set, so they fit the channel count: 0x707 is 0x700 plus 0x7, three bits each.
    const Case cases[] = {
        {"", "5.1 (0x3f)"},
        {"--layout 5.1-side", "5.1-side (0x60f)"},
        {"--layout 0x707", "6.0 (0x707)"},
    };
    WriteSound(Path("in.flac"), Noise(6, 4800), SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const RunResult run = Render(std::string(c.options) + " in.flac out.wav");
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find(c.layout), std::string::npos) << run.output;
        EXPECT_EQ(ReadSound(Path("out.wav")).Frames(), 4800u);
    }
}

TEST_F(RenderTest, CaptureDirGetsBothCaptureFilesGrowingAcrossRuns)
{
    WriteSound(Path("in.wav"), Noise(2, 4800), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    fs::create_directories(Path("cap"));
    for (int run = 1; run <= 2; ++run) {
        ASSERT_EQ(Render("--capture-dir cap in.wav out.wav").status, 0);
        for (const char* name : {"sound_in.wav", "sound_out.wav"}) {
            SCOPED_TRACE(name);
            // A 44-byte header plus 4800 stereo frames of 4-byte floats per run: 38444 bytes after
            // the first, 76844 after the second. A capture that was rewritten instead of extended
            // would stay at 38444.
            EXPECT_EQ(fs::file_size(Path("cap") / name), 44u + run * 4800u * 2 * 4);
            EXPECT_EQ(ReadSound(Path("cap") / name).Frames(), run * 4800u);
        }
    }
}

TEST_F(RenderTest, ToggleGivesALinearOneSecondCrossfadeBetweenTheTwoRenderings)
{
    // Silence until the toggle, so both paths start it from the same state.
    const size_t toggle = 24000;
    WriteSound(Path("in.wav"), Noise(2, 48000 * 3, toggle), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    ASSERT_EQ(Render("--upmix off --switch off --toggle-at 0.5 in.wav faded.wav").status, 0);
    ASSERT_EQ(Render("--upmix off --switch off in.wav bypass.wav").status, 0);
    ASSERT_EQ(Render("--upmix off --switch on in.wav processed.wav").status, 0);
    const Sound faded = ReadSound(Path("faded.wav"));
    const Sound bypass = ReadSound(Path("bypass.wav"));
    const Sound processed = ReadSound(Path("processed.wav"));
    ASSERT_EQ(faded.Frames(), 48000u * 3);

    for (size_t frame = 0; frame < faded.Frames(); ++frame) {
        // The gain is 0 up to frame 24000, 0.5 at frame 48000 and 1 from frame 72000 on, one
        // second after the toggle at 0.5 s.
        const double g = frame < toggle ? 0.0 : std::min(1.0, (frame - toggle) / 48000.0);
        for (int c = 0; c < 2; ++c) {
            const size_t i = frame * 2 + c;
            const double expected = g * processed.samples[i] + (1.0 - g) * bypass.samples[i];
            // ASSERT stops at the first bad sample; EXPECT could print up to 288000 failures.
            ASSERT_NEAR(faded.samples[i], expected, 1e-4) << "frame " << frame;
        }
    }
}

TEST_F(RenderTest, UpmixOnlyWritesTheEightDecodedChannelsAsSevenPointOne)
{
    WriteSound(Path("in.wav"), Noise(2, 4800 + 5), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const RunResult run = Render("--upmix-only --upmix music in.wav out.wav");
    ASSERT_EQ(run.status, 0) << run.output;
    const Sound output = ReadSound(Path("out.wav"));
    EXPECT_EQ(output.channels, 8);
    EXPECT_EQ(output.Frames(), 4805u);
    // The order is that of ascending mask bits, which puts the rear pair (0x10, 0x20) before the
    // side pair (0x200, 0x400).
    EXPECT_EQ(output.channelMap,
              (std::vector<int>{SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT, SF_CHANNEL_MAP_CENTER,
                                SF_CHANNEL_MAP_LFE, SF_CHANNEL_MAP_REAR_LEFT,
                                SF_CHANNEL_MAP_REAR_RIGHT, SF_CHANNEL_MAP_SIDE_LEFT,
                                SF_CHANNEL_MAP_SIDE_RIGHT}));
}

TEST_F(RenderTest, WithoutFilesItRendersTheDemo)
{
    const RunResult run = Render("");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Listen with headphones"), std::string::npos);
    const Sound demo = ReadSound(Path("orvane-demo.wav"));
    EXPECT_EQ(demo.channels, 2);
    // The bound is 720000 frames, 15 seconds at 48 kHz.
    EXPECT_GT(demo.Frames(), 48000u * 15);
}

TEST_F(RenderTest, BadInputGetsAMessageAndLeavesNoOutput)
{
    WriteSound(Path("stereo.wav"), Noise(2, 4800), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    WriteSound(Path("nine.wav"), Noise(9, 480), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    WriteSound(Path("empty.wav"), Noise(2, 0), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    {
        // The name ends in .wav but the content is plain text, so the rejection has to come from
        // reading the file.
        FILE* text = fopen(Path("text.wav").c_str(), "w");
        fputs("not a sound file\n", text);
        fclose(text);
    }
    // Taken after the inputs are written and before the first Render. All cases share the folder,
    // so a file left by one would also fail the cases after it.
    const std::vector<std::string> inputs = Files();

    struct Case {
        const char* args;
        const char* message;
    };
    // Each message is matched as a substring. 0x5 has two bits, as many as stereo.wav has
    // channels, yet is refused as a value; 5.1 is a valid layout refused for its channel count.
    const Case cases[] = {
        {"missing.wav out.wav", "cannot read missing.wav"},
        {"text.wav out.wav", "cannot read text.wav"},
        {"empty.wav out.wav", "has no audio frames"},
        {"nine.wav out.wav", "has 9 channels"},
        {"--layout 5.5 stereo.wav out.wav", "bad value '5.5' for --layout"},
        {"--layout 0x5 stereo.wav out.wav", "bad value '0x5' for --layout"},
        {"--layout 5.1 stereo.wav out.wav", "has 2 channels but layout 5.1 (0x3f) has 6"},
        {"stereo.wav missing/out.wav", "cannot write missing/out.wav"},
        {"--loud stereo.wav out.wav", "unknown option --loud"},
        {"--dimension 9 stereo.wav out.wav", "bad value '9' for --dimension"},
        {"--center-width -1 stereo.wav out.wav", "bad value '-1' for --center-width"},
        {"--period 0 stereo.wav out.wav", "bad value '0' for --period"},
        {"--switch maybe stereo.wav out.wav", "bad value 'maybe' for --switch"},
        {"--toggle-at 1,x stereo.wav out.wav", "bad value '1,x' for --toggle-at"},
        {"--upmix-word 0x1 --panorama stereo.wav out.wav", "cannot be combined"},
        {"--upmix-only --layout 3.0 nine.wav out.wav", "has 9 channels but layout 3.0"},
        {"stereo.wav", "missing OUT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const RunResult run = Render(c.args);
        // A non-zero status would also come from a binary that failed to start; the message check
        // tells the two apart.
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_EQ(Files(), inputs);
    }
}

TEST_F(RenderTest, RateTheEnginesDoNotListStillRendersAndTheSummarySaysSo)
{
    Sound input = Noise(2, 2205);
    // Noise sets 48000, so the rate is replaced before writing; 2205 frames are then 0.1 s.
    input.rate = 22050;
    WriteSound(Path("in.wav"), input, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const RunResult run = Render("in.wav out.wav");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("no configuration for 22050 Hz"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("does not run at 22050 Hz"), std::string::npos) << run.output;
    EXPECT_EQ(ReadSound(Path("out.wav")).Frames(), 2205u);
}

}  // namespace
