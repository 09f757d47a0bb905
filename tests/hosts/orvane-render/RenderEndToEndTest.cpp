/*
 * Runs the built orvane-render binary as a child process on small sound files made with
 * libsndfile, and judges it by its exit status, its printed text, the files it leaves and the
 * samples it writes. The fixture gives each test a folder of its own: the test writes inputs
 * there, Render or Shell runs a command line inside it, and ReadSound loads the result. Since
 * relative names resolve in that folder, messages can be matched by bare file name and Files()
 * shows leftovers. Many sample checks compare two renderings of the same deterministic noise, so
 * they need no stored reference audio.
 */
#include "tests/core/hrtf/FilterFileTestData.h"
#include "tests/hosts/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Interleaved samples with what describes them. A default-made Sound has no channels and so 0
// frames, without a division by zero; that is also what a failed ReadSound returns.
struct Sound {
    int channels = 0;
    int rate = 0;
    // Filled in by ReadSound. WriteSound takes the format as an argument and does not look at this
    // field.
    int format = 0;
    // SF_CHANNEL_MAP_ values in channel order; empty when the file assigns no speakers.
    std::vector<int> channelMap;
    std::vector<float> samples;
    size_t Frames() const { return channels ? samples.size() / channels : 0; }
};

// The ASSERT macros need a function returning void, and they leave only this function: after a
// failure here the calling test is marked failed but goes on.
void WriteSound(const fs::path& path, const Sound& sound, int format)
{
    SF_INFO info{};
    info.channels = sound.channels;
    info.samplerate = sound.rate;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    if (!sound.channelMap.empty()) {
        // sf_command takes a pointer to non-const data, hence the copy. The map is set before the
        // first samples, so that it goes into the header, and its size is given in bytes.
        std::vector<int> map = sound.channelMap;
        ASSERT_EQ(sf_command(file, SFC_SET_CHANNEL_MAP_INFO, map.data(),
                             static_cast<int>(map.size() * sizeof(int))),
                  SF_TRUE);
    }
    sf_writef_float(file, sound.samples.data(), static_cast<sf_count_t>(sound.Frames()));
    sf_close(file);
}

// Reads the whole file as float, whatever it stores. A file that cannot be opened records no
// failure here, so it is the caller's checks on channels or frames that catch it.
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
    // The command fails for a file that assigns no speakers. Clearing the vector then keeps "no
    // map" apart from a map full of zeros.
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
    // The fixed seed and wrapping unsigned arithmetic give the same samples on each run, so two
    // calls with the same arguments make identical sounds. Tests rely on this when they write the
    // same noise to two files.
    uint32_t state = 1;
    for (size_t i = silentFrames * channels; i < sound.samples.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        // Read as signed and divided by 2^31, the state lies between -1 and 1, so samples stay
        // within 0.2 of zero, about 14 dB below full scale.
        sound.samples[i] = 0.2f * static_cast<float>(static_cast<int32_t>(state)) / 2147483648.0f;
    }
    return sound;
}

// `status` is what pclose returns, a wait status and not the plain exit code, so tests only ask
// whether it is 0. It is -1 when the shell could not be started. `output` holds standard output
// and standard error together.
struct RunResult {
    int status;
    std::string output;
};

// Makes an empty folder for each test and runs command lines with it as the working directory. The
// destructor removes it even when an ASSERT ended the test early.
class RenderTest : public ::testing::Test {
protected:
    RenderTest()
        // The process id keeps runs of the same test in other builds apart.
        : dir_(fs::temp_directory_path() /
               ("orvane-render-" + std::to_string(getpid()) + "-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())))
    {
        // Clears what an earlier process with the same id may have left, so that Files() starts
        // from nothing.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    ~RenderTest() override { fs::remove_all(dir_); }

    fs::path Path(const std::string& name) const { return dir_ / name; }
    // The macro is a string literal, joined with the quotes at compile time. The single quotes
    // keep a path with spaces one word for the shell.
    static std::string Tool() { return "'" ORVANE_RENDER "'"; }

    // Runs the binary in the test's folder with `args`.
    RunResult Render(const std::string& args) const { return Shell(Tool() + " " + args); }

    // Runs a shell command line in the test's folder; what it writes to
    // standard error is in the result.
    RunResult Shell(const std::string& line) const
    {
        // The braces make the final redirection cover each part of a pipeline or list, while
        // redirections inside `line` still win. With && nothing runs if the folder cannot be
        // entered.
        const std::string command = "cd '" + dir_.string() + "' && { " + line + "; } 2>&1";
        RunResult run{-1, {}};
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe)
            return run;
        char buffer[512];
        // A line longer than the buffer arrives in pieces, which join up again unchanged. Reading
        // to the end comes before pclose, so a child with much to say is not left blocked on a
        // full pipe.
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
        // Directory order is unspecified; sorting makes two listings comparable with ==.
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
        // 48123 frames is an odd number and so no multiple of an even block length: a render that
        // drops or pads its last partial block gives the wrong length.
        Sound input = Noise(6, 48000 + 123);
        input.channelMap = {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT, SF_CHANNEL_MAP_CENTER,
                            SF_CHANNEL_MAP_LFE, c.left, c.right};
        // WAVEX is the form of WAV whose header carries a channel mask, which is what this test is
        // about.
        WriteSound(Path("in.wav"), input, SF_FORMAT_WAVEX | SF_FORMAT_PCM_24);

        const RunResult run = Render("in.wav out.wav");
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find(c.layout), std::string::npos) << run.output;
        const Sound output = ReadSound(Path("out.wav"));
        EXPECT_EQ(output.channels, 2);
        EXPECT_EQ(output.rate, 48000);
        EXPECT_EQ(output.format & SF_FORMAT_SUBMASK, SF_FORMAT_FLOAT);
        EXPECT_EQ(output.Frames(), input.Frames());
        double energy = 0.0;
        for (float s : output.samples)
            energy += static_cast<double>(s) * s;
        // Only a check against silence. The noise has a mean square of 0.2² / 3, which over 288738
        // input samples makes about 3850, so 1.0 is far below what a working render gives.
        EXPECT_GT(energy, 1.0);
        // The exact list also shows that no temporary file stays behind. The second case writes
        // over the out.wav of the first.
        EXPECT_EQ(Files(), (std::vector<std::string>{"in.wav", "out.wav"}));
    }
}

TEST_F(RenderTest, FileWithoutAMaskPlaysAsTheEngineRepairsItOrAsTheLayoutSays)
{
    struct Case {
        const char* options;
        const char* layout;
    };
    // The first row lets the tool choose from the channel count; the others override that choice
    // by name and by mask. 0x707 has six bits set, three in 0x700 and three in 0x007, which
    // matches the six channels.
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
    // The second run has to append to the capture files of the first, although out.wav itself is
    // replaced.
    for (int run = 1; run <= 2; ++run) {
        const RunResult render = Render("--capture-dir cap in.wav out.wav");
        ASSERT_EQ(render.status, 0);
        // Files that did not exist yet are no error of the user's.
        EXPECT_EQ(render.output.find("Error"), std::string::npos) << render.output;
        for (const char* name : {"sound_in.wav", "sound_out.wav"}) {
            SCOPED_TRACE(name);
            // A 44-byte header and float samples: 4800 frames * 2 channels * 4 bytes is 38400
            // bytes a run, so 38444 bytes after the first run and 76844 after the second.
            EXPECT_EQ(fs::file_size(Path("cap") / name), 44u + run * 4800u * 2 * 4);
            EXPECT_EQ(ReadSound(Path("cap") / name).Frames(), run * 4800u);
        }
    }
}

TEST_F(RenderTest, ToggleGivesALinearOneSecondCrossfadeBetweenTheTwoRenderings)
{
    // Silence until the toggle, so both paths start it from the same state.
    const size_t toggle = 24000;
    // Three seconds at 48000 Hz: half a second of zeros, then noise that covers the one-second
    // fade and a second and a half after it.
    WriteSound(Path("in.wav"), Noise(2, 48000 * 3, toggle), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    // The switch starts off and turns on at 0.5 s, which is frame 24000. The next two runs give
    // the pure ends of the fade, with the upmix off in all three so that they differ in the switch
    // alone.
    ASSERT_EQ(Render("--upmix off --switch off --toggle-at 0.5 in.wav faded.wav").status, 0);
    ASSERT_EQ(Render("--upmix off --switch off in.wav bypass.wav").status, 0);
    ASSERT_EQ(Render("--upmix off --switch on in.wav processed.wav").status, 0);
    const Sound faded = ReadSound(Path("faded.wav"));
    const Sound bypass = ReadSound(Path("bypass.wav"));
    const Sound processed = ReadSound(Path("processed.wav"));
    ASSERT_EQ(faded.Frames(), 48000u * 3);

    for (size_t frame = 0; frame < faded.Frames(); ++frame) {
        // The share of the processed path: 0 up to the toggle, 0.5 at frame 48000, and 1 from
        // frame 72000 on. The subtraction is unsigned, so frames before the toggle must be sorted
        // out first.
        const double g = frame < toggle ? 0.0 : std::min(1.0, (frame - toggle) / 48000.0);
        for (int c = 0; c < 2; ++c) {
            const size_t i = frame * 2 + c;
            const double expected = g * processed.samples[i] + (1.0 - g) * bypass.samples[i];
            // ASSERT stops at the first wrong frame; EXPECT could report as many as 288000
            // samples.
            ASSERT_NEAR(faded.samples[i], expected, 1e-4) << "frame " << frame;
        }
    }
}

// With --upmix-only the decoder's own channels are the output, so the file must have eight of them
// and say which speaker each one is for.
TEST_F(RenderTest, UpmixOnlyWritesTheEightDecodedChannelsAsSevenPointOne)
{
    // The five frames past 4800 must come out too, although they do not fill a block.
    WriteSound(Path("in.wav"), Noise(2, 4800 + 5), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const RunResult run = Render("--upmix-only --upmix music in.wav out.wav");
    ASSERT_EQ(run.status, 0) << run.output;
    const Sound output = ReadSound(Path("out.wav"));
    EXPECT_EQ(output.channels, 8);
    EXPECT_EQ(output.Frames(), 4805u);
    // The rear pair comes before the side pair, as in the bit order of a WAV channel mask.
    EXPECT_EQ(output.channelMap,
              (std::vector<int>{SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT, SF_CHANNEL_MAP_CENTER,
                                SF_CHANNEL_MAP_LFE, SF_CHANNEL_MAP_REAR_LEFT,
                                SF_CHANNEL_MAP_REAR_RIGHT, SF_CHANNEL_MAP_SIDE_LEFT,
                                SF_CHANNEL_MAP_SIDE_RIGHT}));
}

TEST_F(RenderTest, WithoutFilesItRendersTheDemo)
{
    // With no arguments the tool chooses the output name itself and writes into the working
    // directory, here the test's folder.
    const RunResult run = Render("");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Listen with headphones"), std::string::npos);
    const Sound demo = ReadSound(Path("orvane-demo.wav"));
    EXPECT_EQ(demo.channels, 2);
    EXPECT_GT(demo.Frames(), 48000u * 15);
}

// Makes one file for each kind of damage, then expects each row to fail with its own message and
// to leave the folder exactly as it was.
TEST_F(RenderTest, BadInputGetsAMessageAndLeavesNoOutput)
{
    WriteSound(Path("stereo.wav"), Noise(2, 4800), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    WriteSound(Path("nine.wav"), Noise(9, 480), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    WriteSound(Path("empty.wav"), Noise(2, 0), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    // FLAC files whose header promises more than their frames give: one with
    // its frames overwritten (the decoder loses sync), one cut in half.
    WriteSound(Path("garbled.flac"), Noise(2, 4800), SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    WriteSound(Path("cut.flac"), Noise(2, 4800), SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    {
        const auto size = fs::file_size(Path("garbled.flac"));
        // "r+b" overwrites in place and keeps the length. Starting at byte 200 spares the stream
        // header, which goes on promising 4800 frames.
        FILE* file = fopen(Path("garbled.flac").c_str(), "r+b");
        fseek(file, 200, SEEK_SET);
        // Each byte follows from its position, so the garbage is the same on each run.
        for (auto i = 200u; i < size; ++i)
            fputc(static_cast<int>(i * 37u & 0xFFu), file);
        fclose(file);
        fs::resize_file(Path("cut.flac"), fs::file_size(Path("cut.flac")) / 2);
    }
    {
        FILE* text = fopen(Path("text.wav").c_str(), "w");
        fputs("not a sound file\n", text);
        fclose(text);
    }
    // A WAV file whose header claims 4800 frames and which holds 1000, and
    // one whose header gives no sample rate.
    WriteSound(Path("cut.wav"), Noise(2, 4800), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    // A frame is 2 channels * 4 bytes, so this removes 3800 * 8 = 30400 bytes of samples and
    // leaves 1000 frames under a header that still says 4800.
    fs::resize_file(Path("cut.wav"), fs::file_size(Path("cut.wav")) - 3800 * 8);
    WriteSound(Path("rateless.wav"), Noise(2, 480), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    {
        FILE* file = fopen(Path("rateless.wav").c_str(), "r+b");
        const unsigned char zero[4] = {};
        fseek(file, 24, SEEK_SET);  // the rate, in the format chunk that libsndfile writes first
        fwrite(zero, 1, 4, file);
        fclose(file);
    }
    // Listed once the last input is made; a failed run must leave just these names.
    const std::vector<std::string> inputs = Files();

    struct Case {
        const char* args;
        const char* message;
    };
    // The row for cut.flac leaves the frame count open, because where a halved compressed stream
    // gives out depends on its encoding. Uncompressed cut.wav stops at a known frame, so its row
    // names the number.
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
        {"garbled.flac out.wav", "cannot read garbled.flac: it stopped after 0 of its 4800 frames"},
        {"cut.flac out.wav", "cannot read cut.flac: it stopped after"},
        {"cut.wav out.wav", "cannot read cut.wav: it stopped after 1000 of its 4800 frames"},
        {"rateless.wav out.wav", "cannot read rateless.wav: its header gives a sample rate of 0 Hz"},
        {"--log-file missing/render.log stereo.wav out.wav", "cannot write the log file"},
        {"--upmix-only --upmix off stereo.wav out.wav", "cannot be switched off"},
        {"--layout 0x0x3 stereo.wav out.wav", "bad value '0x0x3' for --layout"},
        {"--upmix-word 0x stereo.wav out.wav", "bad value '0x' for --upmix-word"},
        {"--bits 12 stereo.wav out.wav", "bad value '12' for --bits"},
        {"--bits 32f stereo.wav out.flac", "FLAC cannot hold 32-bit float samples"},
        {"--bits 16 stereo.wav out.ogg", "--bits does not apply to OGG"},
        {"stereo.wav out.xyz", "cannot tell a sound file format from the name out.xyz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const RunResult run = Render(c.args);
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        // Compared after each row, so a leftover file is blamed on the run that made it.
        EXPECT_EQ(Files(), inputs);
    }
}

// The header of a WAV stream whose writer did not know its length, as
// streaming tools write it on a pipe: RIFF and data sizes all ones.
void MarkAsStream(const fs::path& path)
{
    FILE* file = fopen(path.c_str(), "r+b");
    // The start of the file must hold the tag of the data chunk, which is looked up because other
    // chunks may stand before it.
    std::vector<char> head(4096);
    const size_t got = fread(head.data(), 1, head.size(), file);
    const std::string text(head.data(), got);
    const unsigned char ones[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    // The RIFF size is in bytes 4 to 7, straight after the four letters of the tag.
    fseek(file, 4, SEEK_SET);
    fwrite(ones, 1, 4, file);
    // A chunk's size follows its four-letter tag, hence the 4. The samples after it stay as they
    // were, so only the stated lengths are unknown.
    fseek(file, static_cast<long>(text.find("data") + 4), SEEK_SET);
    fwrite(ones, 1, 4, file);
    fclose(file);
}

TEST_F(RenderTest, StandardInputAndOutputCarryWavStreamsThroughPipelines)
{
    WriteSound(Path("in.wav"), Noise(6, 4800 + 7), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    // The same arguments give the same noise, so stream.wav differs from in.wav in its two size
    // fields alone and must render the same.
    WriteSound(Path("stream.wav"), Noise(6, 4800 + 7), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    MarkAsStream(Path("stream.wav"));
    // A file named "-" beside them, longer than the input, is not what "-"
    // stands for.
    WriteSound(Path("-"), Noise(6, 48000), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    // The plain run from file to file gives the samples that each pipeline below has to match
    // exactly.
    ASSERT_EQ(Render("in.wav file.wav").status, 0);
    const Sound reference = ReadSound(Path("file.wav"));

    struct Case {
        const char* line;  // RENDER stands for the tool
        const char* output;
    };
    // A pipe cannot seek, whereas a file given with < or > can, so both kinds are tried on both
    // sides of the tool.
    const Case cases[] = {
        {"RENDER in.wav - | cat > piped.wav", "piped.wav"},
        {"RENDER in.wav - > redirected.wav", "redirected.wav"},
        {"cat in.wav | RENDER - fromstdin.wav", "fromstdin.wav"},
        {"RENDER - redirectedin.wav < in.wav", "redirectedin.wav"},
        // What a decoder writing to a pipe gives: a length it did not know.
        {"cat stream.wav | RENDER - unknown.wav", "unknown.wav"},
        {"cat stream.wav | RENDER - - | cat > both.wav", "both.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string line = c.line;
        // Each pass replaces the first RENDER and searches again from the front, which ends only
        // because the tool's own path does not contain that word.
        for (size_t at; (at = line.find("RENDER")) != std::string::npos;)
            line.replace(at, 6, Tool());
        // The status of a pipeline is that of its last command. Where that is cat, a failed render
        // shows in the frame and sample comparison below and not here.
        const RunResult run = Shell(line);
        ASSERT_EQ(run.status, 0) << run.output;
        const Sound output = ReadSound(Path(c.output));
        EXPECT_EQ(output.channels, 2);
        EXPECT_EQ(output.Frames(), reference.Frames());
        EXPECT_EQ(output.samples, reference.samples);
    }
    // A stream redirected to a file is corrected to its real length.
    const auto size = fs::file_size(Path("redirected.wav"));
    FILE* file = fopen(Path("redirected.wav").c_str(), "rb");
    unsigned char riff[8];
    ASSERT_EQ(fread(riff, 1, 8, file), 8u);
    fclose(file);
    // The size is little-endian and leaves out the 8 bytes of the tag and of the size itself. The
    // top byte is widened before its shift, because shifting it by 24 as an int could overflow.
    EXPECT_EQ(riff[4] | riff[5] << 8 | riff[6] << 16 | static_cast<uint64_t>(riff[7]) << 24,
              size - 8);
}

// A reader that stops early (a player closed, `head`): the render ends with a
// message and a failure, not silently killed by the broken pipe.
TEST_F(RenderTest, ReaderThatStopsEarlyGetsAMessageAndAFailure)
{
    // Far more than a pipe holds, so that writes are left after the reader goes.
    WriteSound(Path("in.wav"), Noise(2, 48000 * 5), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    // The pipeline's own status is that of head, so the inner braces echo the tool's exit code. It
    // goes to standard error because standard output is the pipe that head has closed. The render
    // has 48000 * 5 frames of 8 bytes, about 1.9 MB, to write.
    const RunResult run = Shell("{ " + Tool() + " in.wav -; echo \"exit $?\" >&2; } | head -c 100 > /dev/null");
    EXPECT_NE(run.output.find("cannot write to standard output: Broken pipe"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("exit 1"), std::string::npos) << run.output;
}

// Ended by Ctrl-C, a closed terminal or a kill while it writes, the render
// leaves neither the output nor its temporary file behind.
TEST_F(RenderTest, SignalThatEndsTheRenderLeavesNoFileBehind)
{
    using namespace std::chrono_literals;
    WriteSound(Path("in.wav"), Noise(2, 4800), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    // With the length unknown, the tool cannot tell from the header that it has had all the
    // samples; only the end of the pipe would say so, and the sleep holds the pipe open.
    MarkAsStream(Path("in.wav"));
    const std::vector<std::string> inputs = Files();
    for (const int signal : {SIGINT, SIGHUP, SIGTERM}) {
        SCOPED_TRACE(signal);
        // A stream of unknown length whose pipe stays open: the render waits
        // for more, its output half written.
        orvane::test::CBackgroundProcess render(
            {"sh", "-c", "cd '" + Path("").string() + "' && { cat in.wav; sleep 120; } | " + Tool() + " - out.wav"},
            {}, "/dev/null");
        // While it writes, the tool uses a temporary name that begins with out.wav.partial-.
        // Seeing that name shows that there is something to clean up; a signal sent earlier could
        // pass the test without trying the cleanup.
        const auto partial = [&] {
            for (const std::string& name : Files())
                if (name.rfind("out.wav.partial-", 0) == 0)
                    return true;
            return false;
        };
        ASSERT_TRUE(orvane::test::WaitFor(partial, 60s));
        render.Signal(signal);
        // The folder is listed only after the process has ended, since the cleanup happens on its
        // way out.
        render.Wait(60s);
        // This also clears the way for the next signal: a partial file left over would satisfy the
        // wait above before the new render had begun.
        EXPECT_EQ(Files(), inputs);
    }
}

TEST_F(RenderTest, OutputFormatFollowsTheExtensionAndBits)
{
    WriteSound(Path("in.wav"), Noise(2, 4800), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    // The float rendering is the yardstick: each other format is compared with it, sample by
    // sample.
    ASSERT_EQ(Render("in.wav float.wav").status, 0);
    const Sound reference = ReadSound(Path("float.wav"));

    struct Case {
        const char* args;
        const char* output;
        int format;
        double tolerance;  // of a sample against the float rendering
    };
    // The size of one step when the range from -1 to 1 is stored in 16 bits (2^15 steps a side) or
    // 24 bits (2^23).
    const double step16 = 1.0 / 32768, step24 = 1.0 / 8388608;
    // A tolerance of 0.0 asks for equal samples, as float output loses nothing, and a negative one
    // marks a lossy format. The row with no extension in its name expects float WAV. Rows that
    // share a name write over each other's file.
    const Case cases[] = {
        {"in.wav out.flac", "out.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, step24},
        {"--bits 16 in.wav out.flac", "out.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1.5 * step16},
        {"--bits 24 in.wav out.wav", "out.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, step24},
        {"--bits 16 in.wav out.wav", "out.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1.5 * step16},
        {"in.wav out.aiff", "out.aiff", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 0.0},
        {"in.wav out", "out", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.0},
        {"in.wav out.ogg", "out.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, -1.0},
        {"--bits 16 in.wav - > stream16.wav", "stream16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16,
         1.5 * step16},
        {"--bits 24 in.wav - > stream24.wav", "stream24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24,
         step24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const RunResult run = Render(c.args);
        ASSERT_EQ(run.status, 0) << run.output;
        const Sound output = ReadSound(Path(c.output));
        EXPECT_EQ(output.format, c.format);
        // ASSERT and not EXPECT, because the loop below indexes the reference by the output's
        // length.
        ASSERT_EQ(output.Frames(), reference.Frames());
        if (c.tolerance < 0)
            continue;  // lossy: only the format and length are the tool's
        double worst = 0.0;
        for (size_t i = 0; i < output.samples.size(); ++i)
            worst = std::max(worst, std::fabs(double{output.samples[i]} - reference.samples[i]));
        EXPECT_LE(worst, c.tolerance);
    }
}

TEST_F(RenderTest, IntegerOutputClipsAtFullScaleAndTheSummarySaysSo)
{
    // The stereo downmix passes samples through unchanged, so what the file
    // holds is the conversion alone.
    Sound input;
    input.channels = 2;
    input.rate = 48000;
    for (int i = 0; i < 4800; ++i)
        input.samples.insert(input.samples.end(), {1.5f, -3.0f});
    // The one sample within range. Of 4800 * 2 = 9600 samples the other 9599 are over, which is
    // the count the summary must give.
    input.samples[0] = 0.5f;
    WriteSound(Path("loud.wav"), input, SF_FORMAT_WAV | SF_FORMAT_FLOAT);

    RunResult run = Render("--switch off --bits 24 loud.wav out.wav");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("9599 samples clipped"), std::string::npos) << run.output;
    SF_INFO info{};
    // Read as integers, so that the stored codes themselves are compared and not their conversion
    // to float.
    SNDFILE* file = sf_open(Path("out.wav").c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    std::vector<int> samples(9600);
    ASSERT_EQ(sf_read_int(file, samples.data(), 9600), 9600);
    sf_close(file);
    // libsndfile gives 24-bit samples at 32-bit scale: the top of the range
    // is 0x7FFFFF00.
    EXPECT_EQ(samples[0], 0x400000 << 8);
    // -3.0 stops at the lowest 24-bit code, -2^23; times 256 for the 32-bit scale that is -2^31,
    // which is INT32_MIN.
    EXPECT_EQ(samples[1], INT32_MIN);
    // The left sample of the second frame: 1.5 stops at 2^23 - 1 = 0x7FFFFF, shifted up by 8 bits.
    // The top of the range is one step nearer to zero than the bottom.
    EXPECT_EQ(samples[2], 0x7FFFFF00);

    // Float can hold values beyond full scale, so the same input must come through exactly and
    // with no word of clipping.
    run = Render("--switch off loud.wav float.wav");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("clipped"), std::string::npos) << run.output;
    EXPECT_EQ(ReadSound(Path("float.wav")).samples, input.samples);
}

TEST_F(RenderTest, RateTheEnginesDoNotListStillRendersAndTheSummarySaysSo)
{
    Sound input = Noise(2, 2205);
    // Noise labels its samples 48000 Hz; changing the label is enough, as the samples themselves
    // have no rate. 2205 frames are then a tenth of a second.
    input.rate = 22050;
    WriteSound(Path("in.wav"), input, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const RunResult run = Render("in.wav out.wav");
    ASSERT_EQ(run.status, 0) << run.output;
    // Two separate notices, both beside a render that succeeds and keeps its full length.
    EXPECT_NE(run.output.find("no configuration for 22050 Hz"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("does not run at 22050 Hz"), std::string::npos) << run.output;
    EXPECT_EQ(ReadSound(Path("out.wav")).Frames(), 2205u);
}

// The listener's filters in the three forms --hrtf takes: the built-in set as
// a filter file, another set, and the measured KEMAR set fitted at load.
TEST_F(RenderTest, HrtfPlaysTheNamedFiltersAndTheBuiltinSetInAnyFormUnchanged)
{
    WriteSound(Path("in.wav"), Noise(6, 9600), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    // The comparison below rests on this file holding the same filters as the tool's own: the run
    // that reads it must equal the run without --hrtf to the last bit.
    FilterFileContents builtin = SampleFilterFile(1.0f);
    std::string error;
    ASSERT_TRUE(WriteFilterFile(Path("builtin.orvf"), builtin, error)) << error;
    ASSERT_TRUE(WriteFilterFile(Path("other.orvf"), SampleFilterFile(0.5f), error)) << error;

    RunResult run = Render("in.wav plain.wav");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<float> plain = ReadSound(Path("plain.wav")).samples;
    // Rules out an empty read, which would let the equality checks below pass with nothing
    // compared.
    ASSERT_EQ(plain.size(), 2u * 9600);

    run = Render("--hrtf builtin.orvf in.wav builtin.wav");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(ReadSound(Path("builtin.wav")).samples, plain);

    run = Render("--hrtf other.orvf in.wav other.wav");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<float> other = ReadSound(Path("other.wav")).samples;
    // With equal lengths established, the inequality below means different samples and not a short
    // or unreadable file.
    ASSERT_EQ(other.size(), plain.size());
    EXPECT_NE(other, plain);

    // The compiled taps are KEMAR's fit: fitted again here, they play the same.
    const char* kemar = "/usr/share/libmysofa/MIT_KEMAR_normal_pinna.sofa";
    // The set is read from where it is installed on the system. Its absence fails the test and
    // does not skip it.
    ASSERT_TRUE(fs::exists(kemar));
    run = Render(std::string("--hrtf ") + kemar + " in.wav kemar.wav");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(ReadSound(Path("kemar.wav")).samples, plain);
}

TEST_F(RenderTest, ABadFilterFileGetsItsNameAndReasonAndLeavesNoOutput)
{
    WriteSound(Path("in.wav"), Noise(2, 4800), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    // Starts from the bytes of one valid file. The damaged .orvf files are copies altered in one
    // way each, so each message has a single cause.
    std::vector<uint8_t> bytes = FilterFileBytes(SampleFilterFile());
    ASSERT_FALSE(bytes.empty());
    const auto write = [&](const char* name, const std::vector<uint8_t>& content) {
        FILE* file = fopen(Path(name).c_str(), "wb");
        fwrite(content.data(), 1, content.size(), file);
        fclose(file);
    };
    write("cut.orvf", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 1000));
    std::vector<uint8_t> flipped = bytes;
    // One bit changed inside the file, which leaves its length and its first bytes correct.
    flipped[300] ^= 1;
    write("flipped.orvf", flipped);
    std::vector<uint8_t> later = bytes;
    // A reader that meets 9 in this byte has to name the version, which tells the user more than a
    // report of general damage.
    later[4] = 9;
    write("later.orvf", later);
    write("text.sofa", std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'});
    // SOFA files are HDF5 files, and these eight bytes are the HDF5 signature. The zeros after it
    // make a file that is taken for SOFA by its start and fails when it is opened. Its row asks
    // for no more than the file's name.
    std::vector<uint8_t> hdf5 = {0x89, 'H', 'D', 'F', '\r', '\n', 0x1A, '\n'};
    hdf5.resize(2000, 0);
    write("broken.sofa", hdf5);
    const std::vector<std::string> inputs = Files();
    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {"missing.orvf", "missing.orvf: no such file"},
        {"cut.orvf", "cut.orvf: truncated"},
        {"flipped.orvf", "flipped.orvf: checksum mismatch"},
        {"later.orvf", "later.orvf: version 9"},
        {"text.sofa", "text.sofa: neither a filter file (.orvf) nor a SOFA file"},
        {"broken.sofa", "broken.sofa"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const RunResult run = Render(std::string("--hrtf ") + c.file + " in.wav out.wav");
        EXPECT_NE(run.status, 0);
        // The text begins with the program's name and then the file, so a message that left out
        // either would not match.
        EXPECT_NE(run.output.find(std::string("orvane-render: ") + c.message), std::string::npos)
            << run.output;
        EXPECT_EQ(Files(), inputs);
    }
}

}  // namespace

namespace {

// Index of the first frame with any channel not exactly zero; -1 if none.
long FirstSound(const Sound& sound)
{
    // The comparison is exact, so even the faintest sample counts as sound. Negative zero equals
    // zero and counts as silence.
    for (size_t frame = 0; frame < sound.Frames(); ++frame)
        for (int c = 0; c < sound.channels; ++c)
            if (sound.samples[frame * sound.channels + c] != 0.0f)
                return static_cast<long>(frame);
    return -1;
}

// A single frame of 0.5 in each channel at frame `at`, with zeros around it, which makes any delay
// readable as a frame number. `at` must be below `frames`, or the fill would run past the end.
Sound Impulse(int channels, size_t frames, size_t at, int rate)
{
    Sound sound;
    sound.channels = channels;
    sound.rate = rate;
    sound.samples.assign(frames * channels, 0.0f);
    std::fill_n(sound.samples.begin() + static_cast<long>(at * channels), channels, 0.5f);
    return sound;
}

// Every path's output starts where its input does; the live timing keeps
// the processed path's delay instead.
TEST_F(RenderTest, OutputKeepsTimeWithTheInputOnEveryPath)
{
    struct Case {
        const char* options;
        int channels;
        int rate;
        long liveDelay;  // frames, with --live-timing
    };
    // The delay is the same 5 ms plus 7 frames at both rates: 240 + 7 = 247 at 48000 Hz, and 220.5
    // cut to 220, plus 7 = 227, at 44100 Hz. A period of 333 does not change it. The rows that do
    // not use the decoder expect 0.
    const Case cases[] = {
        {"", 2, 48000, 247},                    // the upmix decoder: 5 ms and a block
        {"", 2, 44100, 227},
        {"--layout 5.1", 6, 48000, 247},
        {"--upmix music --period 333", 2, 48000, 247},
        {"--upmix off", 2, 48000, 0},
        {"--switch off", 2, 48000, 0},
        {"--layout 7.1-side", 8, 48000, 0},
        {"--upmix-only", 2, 48000, 247},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.options) + " at " + std::to_string(c.rate));
        // The impulse at frame 100 leaves zeros before it, so sound that comes too early would
        // show as well. The latest expected start, 100 + 247 = 347, is well inside the 4801
        // frames.
        WriteSound(Path("impulse.wav"), Impulse(c.channels, 4801, 100, c.rate), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        ASSERT_EQ(Render(std::string(c.options) + " impulse.wav aligned.wav").status, 0);
        ASSERT_EQ(Render(std::string(c.options) + " --live-timing impulse.wav live.wav").status, 0);
        const Sound aligned = ReadSound(Path("aligned.wav"));
        const Sound live = ReadSound(Path("live.wav"));
        ASSERT_EQ(aligned.Frames(), 4801u);
        ASSERT_EQ(live.Frames(), 4801u);
        EXPECT_EQ(FirstSound(aligned), 100);
        EXPECT_EQ(FirstSound(live), 100 + c.liveDelay);
        // The same rendering, only earlier.
        const size_t shift = static_cast<size_t>(c.liveDelay) * aligned.channels;
        // Skips the delay in the live output and compares the rest with the start of the aligned
        // one: 247 stereo frames are 494 samples. The last 247 aligned frames have no counterpart
        // in the live file and are not compared.
        EXPECT_TRUE(std::equal(live.samples.begin() + static_cast<long>(shift), live.samples.end(),
                               aligned.samples.begin()));
    }
}

// A file shorter than the delay still sounds, and --tail adds the decay of
// the reverberation after the last frame.
TEST_F(RenderTest, ShortFilesSoundAndTheTailAddsTheDecay)
{
    // Ten frames are far fewer than the decoder's delay of 247 at this rate, so an output that
    // kept the delay would be silent throughout.
    WriteSound(Path("ten.wav"), Noise(2, 10), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    ASSERT_EQ(Render("ten.wav short.wav").status, 0);
    const Sound shortOne = ReadSound(Path("short.wav"));
    ASSERT_EQ(shortOne.Frames(), 10u);
    EXPECT_EQ(FirstSound(shortOne), 0);

    const RunResult run = Render("--tail 0.5 ten.wav tail.wav");
    ASSERT_EQ(run.status, 0) << run.output;
    const Sound tail = ReadSound(Path("tail.wav"));
    // Half a second at 48000 Hz adds 24000 frames to the ten of the input.
    ASSERT_EQ(tail.Frames(), 10u + 24000u);
    // Asking for a tail must not change the frames that come before it.
    EXPECT_TRUE(std::equal(shortOne.samples.begin(), shortOne.samples.end(), tail.samples.begin()));
    // Still sounding a quarter of a second after the input ended.
    float late = 0.0f;
    // Frames 12000 to 12999, doubled because the samples are stereo.
    for (size_t i = 12000 * 2; i < 13000 * 2; ++i)
        late = std::max(late, std::fabs(tail.samples[i]));
    // (A restarted virtualizer would leave nothing near this.)
    EXPECT_GT(late, 1e-6f);

    // One value on each side of the permitted range, and one that is no number.
    for (const char* bad : {"--tail -1", "--tail 61", "--tail x"}) {
        const RunResult refused = Render(std::string(bad) + " ten.wav out.wav");
        EXPECT_NE(refused.status, 0) << bad;
        EXPECT_NE(refused.output.find("for --tail (expected 0 to 60 seconds)"), std::string::npos) << refused.output;
    }
}

// --gain scales the finished output, bit for bit as the plugin's control
// does; overs are counted in float output too, with the gain that avoids them.
TEST_F(RenderTest, GainScalesTheOutputAndOversAreReportedInEveryFormat)
{
    Sound loud;
    loud.channels = 2;
    loud.rate = 48000;
    // Just the right channel of the first ten frames is over full scale, which gives the count of
    // 10; the other samples are well below it.
    for (int i = 0; i < 4800; ++i)
        loud.samples.insert(loud.samples.end(), {0.5f, i < 10 ? 1.25f : -0.25f});
    WriteSound(Path("loud.wav"), loud, SF_FORMAT_WAV | SF_FORMAT_FLOAT);

    RunResult run = Render("--switch off loud.wav float.wav");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("10 samples over full scale"), std::string::npos) << run.output;
    // A peak of 1.25 is 20 * log10(1.25) = +1.94 dB, printed as +1.9. Lowering by 1.9 would still
    // leave 1.25 * 0.8035 = 1.004, so the advice has to be -2.0, which gives 1.25 * 0.7943 =
    // 0.993.
    EXPECT_NE(run.output.find("peak +1.9 dBFS; --gain -2.0 renders below full scale"), std::string::npos)
        << run.output;

    run = Render("--switch off --gain -2 loud.wav lowered.wav");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("full scale"), std::string::npos) << run.output;
    const Sound lowered = ReadSound(Path("lowered.wav"));
    // Worked out in double and rounded once to float, and then multiplied in float. The comparison
    // below is exact, so another order of rounding could miss by the last bit.
    const auto factor = static_cast<float>(std::pow(10.0, -2.0 / 20.0));
    ASSERT_EQ(lowered.samples.size(), loud.samples.size());
    for (size_t i = 0; i < loud.samples.size(); ++i)
        ASSERT_EQ(lowered.samples[i], loud.samples[i] * factor) << "sample " << i;

    // In 16 bits the same ten samples really are cut off, so the wording changes while the peak
    // and the advised gain stay the same.
    run = Render("--switch off --bits 16 loud.wav sixteen.wav");
    EXPECT_NE(run.output.find("samples clipped at full scale (peak +1.9 dBFS; --gain -2.0"), std::string::npos)
        << run.output;
    // One step outside each end, a number with a unit behind it, and a number with a blank before
    // it. The last is quoted so that the shell passes the blank on; many number parsers would skip
    // it.
    for (const char* bad : {"--gain 13", "--gain -61", "--gain 3dB", "--gain ' -3'"}) {
        const RunResult refused = Render(std::string(bad) + " loud.wav out.wav");
        EXPECT_NE(refused.status, 0) << bad;
        EXPECT_NE(refused.output.find("(expected -60 to +12 dB)"), std::string::npos) << refused.output;
    }
}

}  // namespace

namespace {

// What the tool tells of a file it had to guess about, or of a request it
// could not carry out, beside a render that otherwise succeeds.
TEST_F(RenderTest, GuessesAndRequestsLeftUndoneAreNamed)
{
    Sound eight = Noise(8, 480);
    WriteSound(Path("eight.flac"), eight, SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
    // Plain WAV files with no speaker map, so the tool has nothing but the channel count to go by.
    for (int channels : {2, 3, 4, 5})
        WriteSound(Path(std::to_string(channels) + ".wav"), Noise(channels, 4800), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    struct Case {
        const char* args;
        const char* said;     // empty: nothing of the kind
        const char* notSaid;  // empty: nothing to rule out
    };
    // The toggle row uses 2.wav, whose 4800 frames last 0.1 s: 0.05 and 0.085 fall inside it and 7
    // does not, so just 7 may be named. The demo rows check that the text fits a run with the
    // virtualizer off.
    const Case cases[] = {
        {"3.wav out.wav", "its 3 channels play as 2.1 (0xb), as the audio engine takes them (--layout", ""},
        {"4.wav out.wav", "its 4 channels play as quad (0x33)", ""},
        {"5.wav out.wav", "its 5 channels play as 4.1 (0x3b)", ""},
        {"2.wav out.wav", "", "names no speaker layout"},
        {"--layout 3.0 3.wav out.wav", "of 3.0 (0x7)", "names no speaker layout"},
        // FLAC has an order of its own for eight channels: the sides last.
        {"eight.flac out.wav", "480 frames of 7.1-side (0x63f)", "names no speaker layout"},
        {"--toggle-at 0.05,0.085,7 2.wav out.wav", "--toggle-at 7 comes after the last period of 2.wav", "--toggle-at 0.085 "},
        {"--switch off --demo plain.wav", "the plain stereo downmix", "outside your head"},
        {"--switch off --demo plain.wav", "Compare with the headphone rendering", "--switch off --demo"},
        {"--help", "without one, 1 channel is mono, 2 stereo, 3 2.1, 4 quad, 5 4.1, 6 5.1, 7 6.1,\n8 7.1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const RunResult run = Render(c.args);
        // Status 0 is required in each row: what the tool has to say here comes beside a finished
        // job and is no error.
        ASSERT_EQ(run.status, 0) << run.output;
        if (*c.said) {
            EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
        }
        // An empty string is found at position 0 of any text, so without this test a row with
        // nothing to rule out would fail.
        if (*c.notSaid) {
            EXPECT_EQ(run.output.find(c.notSaid), std::string::npos) << run.output;
        }
    }
}

}  // namespace
