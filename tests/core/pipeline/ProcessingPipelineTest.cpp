/*
 * Drives the processing pipeline with fake mixers, so that the path a period took can be read off
 * its samples: 0.5 is the bypass, 2.0 the processed path, and a value between them a crossfade.
 * The harness keeps settings, format and buffers as public state; a test changes them, calls Run
 * for one period, then inspects the output, the fakes' records, the fade counters and the shared
 * log. Fade and reset state carry over inside the pipeline, so the order of Run calls matters. The
 * capture tests also read back the WAV files that the pipeline writes.
 */
#include "core/pipeline/ProcessingPipelineT.h"

#include "core/capture/PathJoin.h"

#include "tests/core/capture/CaptureTestFiles.h"
#include "FakeProcessingMixers.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace {

using Pipeline = CProcessingPipelineT<FakeVirtualizerMixer, FakeUpmixMixer>;

constexpr float kBypassLevel = 0.5f;     // stereo input, copied by the bypass fold
constexpr float kProcessedLevel = 2.0f;  // the fake's output after the gain of 2
// Negative, while the levels the tests expect to hear are zero or above, so a sample that still
// holds it was not written.
constexpr float kUntouched = -7.0f;
constexpr uint32_t kPeriod = 480;

// One effect object's worth of pipeline, driven one period at a time.
class PipelineHarness {
public:
    // The log is shared by the whole program, so building a harness drops the lines logged before.
    // A test with two harnesses must check the first one's lines before it builds the second.
    PipelineHarness() { ClearLoggedLines(); }

    // Runs one call; the output buffer starts as kUntouched.
    void Run(uint32_t frames, float value, BlockState state = BlockState::Valid)
    {
        // Both buffers are sized from the format and channel count as they stand now, so a test
        // sets those fields before it calls Run.
        input.assign(static_cast<size_t>(frames) * format.dwSamplesPerFrame, value);
        output.assign(static_cast<size_t>(frames) * outputChannels, kUntouched);
        // An empty vector may hold no storage; a call of no frames still has
        // an output to play into.
        float* samples = output.empty() ? &spare : output.data();
        played = pipeline.Process(settings, format, outputChannels, {input.data(), frames, state},
                                  haveOutput ? samples : nullptr);
    }

    FakeVirtualizerMixer& Virtualizer() { return *pipeline.Virtualizer(); }
    FakeUpmixMixer& Upmix() { return *pipeline.Upmix(); }
    bool PlayedProcessedDirectly() const
    {
        // Equal pointers mean the virtualizer wrote straight into the caller's buffer; during a
        // crossfade it is given another one. lastOutput keeps its value through periods in which
        // the virtualizer does not run, so ask right after one in which it did.
        return pipeline.Virtualizer()->lastOutput == output.data();
    }

    // Only the address counts: the pipeline's log lines carry it as their object.
    int owner = 0;
    Pipeline pipeline{&owner};
    UNCOMPRESSEDAUDIOFORMAT format{{}, 2, 4, 32, 48000.0f, 0x3};
    PipelineSettings settings;
    uint32_t outputChannels = 2;
    bool haveOutput = true;
    std::vector<float> input;
    std::vector<float> output;
    BlockState played = BlockState::Invalid;
    float spare = kUntouched;
};

// ASSERT_EQ leaves only this helper at the first mismatch, which gives one report instead of
// hundreds; the calling test goes on.
void ExpectAll(const std::vector<float>& samples, float value)
{
    for (size_t i = 0; i < samples.size(); ++i)
        ASSERT_EQ(samples[i], value) << "sample " << i;
}

// Checks one period of a crossfade that started `faded` frames earlier.
void ExpectCrossfade(const std::vector<float>& output, uint32_t faded, float from, float to)
{
    for (uint32_t frame = 0; frame < output.size() / 2; ++frame) {
        // The weight counts frames across periods. With 480 frames already faded, frame 0 has t =
        // 0.01, so a fade from 0.5 to 2.0 expects 0.02 + 0.495 = 0.515. The divisor is fixed, so
        // this suits 48000 Hz streams only.
        const float t = static_cast<float>(faded + frame) / 48000.0f;
        const float expected = t * to + (1.0f - t) * from;
        // The tolerance allows for rounding in the blend. The ears are compared exactly, because
        // both paths put the same level on left and right.
        ASSERT_NEAR(output[2 * frame], expected, 1e-4f) << "frame " << faded + frame;
        ASSERT_EQ(output[2 * frame + 1], output[2 * frame]);
    }
}

// The first period has no earlier sound to fade from, so the pipeline takes up the switch's state
// at once.
TEST(ProcessingPipelineTest, SwitchOnFromTheFirstBufferPlaysProcessedWithoutCrossfade)
{
    PipelineHarness h;
    h.settings.virtualizerEnabled = true;
    h.Run(kPeriod, kBypassLevel);
    EXPECT_EQ(h.pipeline.FadeState(), FADE_PROCESSED);
    EXPECT_TRUE(h.PlayedProcessedDirectly());
    ExpectAll(h.output, kProcessedLevel);
    EXPECT_EQ(h.played, BlockState::Valid);
}

TEST(ProcessingPipelineTest, SwitchOnCrossfadesOneSecondThenPlaysProcessedDirectly)
{
    PipelineHarness h;
    h.Run(kPeriod, kBypassLevel);
    EXPECT_EQ(h.pipeline.FadeState(), FADE_BYPASS);
    EXPECT_EQ(h.Virtualizer().Count("process"), 0);
    ExpectAll(h.output, kBypassLevel);

    h.settings.virtualizerEnabled = true;
    // 100 periods of 480 frames are the 48000 frames of the fade, so the position reaches the
    // length in the last pass and the period after the loop is the first without a blend.
    for (uint32_t buffer = 0; buffer < 100; ++buffer) {
        SCOPED_TRACE(buffer);
        h.Run(kPeriod, kBypassLevel);
        EXPECT_EQ(h.pipeline.FadeState(), FADE_PROCESSED);
        EXPECT_EQ(h.pipeline.FadeLength(), 48000u);
        EXPECT_EQ(h.pipeline.FadePosition(), kPeriod * (buffer + 1));
        EXPECT_FALSE(h.PlayedProcessedDirectly());
        ExpectCrossfade(h.output, kPeriod * buffer, kBypassLevel, kProcessedLevel);
        if (buffer == 0) {
            // Exact, unlike the check above: the first frame has weight 0, so the fade begins at
            // the old level without a step.
            EXPECT_EQ(h.output[0], kBypassLevel);
        }
    }
    h.Run(kPeriod, kBypassLevel);
    EXPECT_TRUE(h.PlayedProcessedDirectly());
    ExpectAll(h.output, kProcessedLevel);
}

TEST(ProcessingPipelineTest, SwitchOffHalfwayFadesOutAFullSecondFromFullLevel)
{
    PipelineHarness h;
    h.Run(kPeriod, kBypassLevel);
    h.settings.virtualizerEnabled = true;
    for (int buffer = 0; buffer < 50; ++buffer)
        h.Run(kPeriod, kBypassLevel);

    // The fade in stands at 24000 of 48000 frames here, a blend of 1.25. Switching off does not
    // carry on from that blend: the position restarts at 0 and the new fade runs its whole length
    // down from 2.0.
    h.settings.virtualizerEnabled = false;
    for (uint32_t buffer = 0; buffer < 100; ++buffer) {
        SCOPED_TRACE(buffer);
        h.Run(kPeriod, kBypassLevel);
        EXPECT_EQ(h.pipeline.FadeState(), FADE_BYPASS);
        EXPECT_EQ(h.pipeline.FadePosition(), kPeriod * (buffer + 1));
        ExpectCrossfade(h.output, kPeriod * buffer, kProcessedLevel, kBypassLevel);
        if (buffer == 0) {
            EXPECT_EQ(h.output[0], kProcessedLevel);
        }
    }
    // With the fade over, the bypass plays alone; an unchanged count shows that the virtualizer is
    // no longer run just to be discarded.
    const int processed = h.Virtualizer().Count("process");
    h.Run(kPeriod, kBypassLevel);
    EXPECT_EQ(h.Virtualizer().Count("process"), processed);
    ExpectAll(h.output, kBypassLevel);
}

TEST(ProcessingPipelineTest, SilentBufferEndsACrossfadeAndResetsTheDecoder)
{
    PipelineHarness h;
    h.Run(kPeriod, kBypassLevel);
    h.settings.virtualizerEnabled = true;
    for (int buffer = 0; buffer < 10; ++buffer)
        h.Run(kPeriod, kBypassLevel);

    // The fade is 4800 frames in. A silent period moves the position straight to the end, so the
    // next valid period plays the target path alone instead of resuming the blend at a tenth.
    h.Run(kPeriod, kBypassLevel, BlockState::Silent);
    EXPECT_EQ(h.Upmix().resets, 1);
    EXPECT_EQ(h.pipeline.FadePosition(), h.pipeline.FadeLength());
    EXPECT_EQ(h.pipeline.FadeState(), FADE_PROCESSED);
    EXPECT_EQ(h.played, BlockState::Silent);
    ExpectAll(h.output, kUntouched);

    h.Run(kPeriod, kBypassLevel);
    EXPECT_TRUE(h.PlayedProcessedDirectly());
    ExpectAll(h.output, kProcessedLevel);
}

TEST(ProcessingPipelineTest, InvalidBufferAndMissingOutputTouchNothing)
{
    struct Case {
        const char* name;
        BlockState state;
        bool haveOutput;
        BlockState played;
    };
    // A state outside the enumerators counts as Invalid, and a valid period with nowhere to play
    // becomes Invalid too. A silent period writes no samples, so it stays Silent even without an
    // output.
    const Case cases[] = {
        {"invalid", BlockState::Invalid, true, BlockState::Invalid},
        {"unknown state", static_cast<BlockState>(5), true, BlockState::Invalid},
        {"no output", BlockState::Valid, false, BlockState::Invalid},
        {"silent, no output", BlockState::Silent, false, BlockState::Silent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PipelineHarness h;
        h.haveOutput = c.haveOutput;
        h.Run(kPeriod, kBypassLevel, c.state);
        EXPECT_EQ(h.played, c.played);
        ExpectAll(h.output, kUntouched);
        // No setups and an empty journal show that these calls end before the mixers are
        // configured.
        EXPECT_EQ(h.Upmix().setups, 0);
        EXPECT_TRUE(h.Virtualizer().journal.empty());
    }
}

TEST(ProcessingPipelineTest, ZeroChannelMaskIsRepairedOnceOrLoggedAtEveryCall)
{
    PipelineHarness six;
    six.format.dwSamplesPerFrame = 6;
    six.format.dwChannelMask = 0;
    for (int call = 0; call < 3; ++call)
        six.Run(kPeriod, kBypassLevel);
    // The repaired mask is written back into the caller's format, so the second and third calls
    // arrive with 0x3F and have nothing to log.
    EXPECT_EQ(six.format.dwChannelMask, 0x3Fu);
    EXPECT_EQ(six.Virtualizer().lastFormat.dwChannelMask, 0x3Fu);
    ASSERT_EQ(CountLogged("OrvaneAPOLFX", 149), 1);
    EXPECT_EQ(LoggedLines()[0].text, L"Input channel mask was corrected to: (0x3f)");
    EXPECT_EQ(LoggedLines()[0].level, 4);
    EXPECT_EQ(LoggedLines()[0].object, &six.owner);

    // Nine channels have no layout: the mask stays 0, the bypass that plays
    // writes nothing, and both lines come at every call.
    PipelineHarness nine;
    nine.format.dwSamplesPerFrame = 9;
    nine.format.dwChannelMask = 0;
    for (int call = 0; call < 3; ++call) {
        nine.Run(kPeriod, kBypassLevel);
        ExpectAll(nine.output, kUntouched);
    }
    EXPECT_EQ(nine.format.dwChannelMask, 0u);
    EXPECT_EQ(CountLogged("OrvaneAPOLFX", 149), 3);
    EXPECT_EQ(CountLogged("OrvaneAPOLFX", 624), 3);
}

TEST(ProcessingPipelineTest, DigitalSilenceResetsTheVirtualizerBeforeItProcesses)
{
    struct Case {
        const char* name;
        uint32_t frames;
        float value;
        bool reset;
    };
    // Zeros of either sign compare equal to 0.0f, and a period of no frames holds no sample that
    // differs, so these count as silence. 1e-30 is tiny but still not zero, and NaN compares
    // unequal to zero, so both count as signal.
    const Case cases[] = {
        {"zeros", kPeriod, 0.0f, true},
        {"negative zeros", kPeriod, -0.0f, true},
        {"no frames", 0, 0.5f, true},
        {"signal", kPeriod, 1e-30f, false},
        {"NaN", kPeriod, std::numeric_limits<float>::quiet_NaN(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PipelineHarness h;
        h.settings.virtualizerEnabled = true;
        h.Run(c.frames, c.value);
        // The whole journal is compared, so a reset that comes after setup or process fails the
        // test just as a missing one does.
        const std::vector<std::string> expected =
            c.reset ? std::vector<std::string>{"reset", "setup", "process"}
                    : std::vector<std::string>{"setup", "process"};
        EXPECT_EQ(h.Virtualizer().journal, expected);
    }
}

// A virtualizer that has not processed since its last reset is still clear:
// on the bypass path a pause resets it once, while wherever it processes
// (the processed path, either side of a crossfade) every period of zeros
// resets it first.
TEST(ProcessingPipelineTest, ZerosResetTheVirtualizerOnlyWhenItProcessedSinceItsLastReset)
{
    struct Period {
        bool on;
        float value;
    };
    struct Case {
        const char* name;
        std::vector<Period> periods;
        int resets;
    };
    // In the processed pause, three periods of zeros give three resets. The bypass does not run
    // the virtualizer, so its three periods of zeros cost one reset between them. In the last case
    // the switch goes off as the zeros begin; the new fade still runs the virtualizer in both
    // periods, hence two.
    const Case cases[] = {
        {"processed pause", {{true, 0.5f}, {true, 0.0f}, {true, 0.0f}, {true, 0.0f}}, 3},
        {"bypass pause", {{false, 0.0f}, {false, 0.5f}, {false, 0.0f}, {false, 0.0f}}, 1},
        {"crossfading pause", {{false, 0.5f}, {true, 0.5f}, {false, 0.0f}, {false, 0.0f}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PipelineHarness h;
        for (const Period& period : c.periods) {
            h.settings.virtualizerEnabled = period.on;
            h.Run(kPeriod, period.value);
        }
        EXPECT_EQ(h.Virtualizer().Count("reset"), c.resets);
    }
}

TEST(ProcessingPipelineTest, BothMixersAreSetUpOnEveryValidBufferWhicheverPathPlays)
{
    PipelineHarness h;
    h.settings.upmixSettings = 0x37390041;
    h.format.fFramesPerSecond = 44100.0f;
    h.Run(441, kBypassLevel);
    h.settings.virtualizerEnabled = true;
    h.Run(441, kBypassLevel);
    // The first period plays the bypass and the second a crossfade, yet each sets up both mixers,
    // so a switch finds them ready for the format. The fade length follows the sample rate: one
    // second is 44100 frames here.
    EXPECT_EQ(h.Virtualizer().Count("setup"), 2);
    EXPECT_EQ(h.Upmix().setups, 2);
    EXPECT_EQ(h.Upmix().lastWord, 0x37390041u);
    EXPECT_EQ(h.Upmix().lastFormat.fFramesPerSecond, 44100.0f);
    EXPECT_EQ(h.pipeline.FadeLength(), 44100u);
}

TEST(ProcessingPipelineTest, UpmixPlaysOnlyWhenEnabledAndAbleToDecode)
{
    struct Case {
        uint32_t word;
        bool canDecode;
        bool upmixPlays;
    };
    // 0x37390043 differs from 0x37390041 only in the bit 0x2, and that bit alone also turns the
    // upmix off, while a word of 0 leaves it on. A decoder that refuses the format has the same
    // effect as the bit.
    const Case cases[] = {
        {0x0, true, true},
        {0x37390041, true, true},
        {0x37390043, true, false},  // upmix disabled
        {0x2, true, false},
        {0x0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        PipelineHarness h;
        h.settings.virtualizerEnabled = true;
        h.settings.upmixSettings = c.word;
        h.Upmix().canDecode = c.canDecode;
        h.Run(kPeriod, kBypassLevel);
        EXPECT_EQ(h.Upmix().processes, c.upmixPlays ? 1 : 0);
        // Eight channels mean the virtualizer was fed by the upmix, two that it got the stereo
        // input itself. The output level cannot tell these apart, since the fake ignores its
        // input.
        EXPECT_EQ(h.Virtualizer().lastChannels, c.upmixPlays ? 8u : 2u);
        ExpectAll(h.output, kProcessedLevel);
    }
}

TEST(ProcessingPipelineTest, InPlaceMonoBypassReadsEveryFrameBeforeItIsOverwritten)
{
    PipelineHarness h;
    h.format.dwSamplesPerFrame = 1;
    h.format.dwChannelMask = 0x4;
    // One buffer for both sides, sized for the wider output.
    std::vector<float> shared(2 * 8, 0.0f);
    // Distinct values reveal a sample that was overwritten too early. Frame i is read from slot i
    // and written to slots 2i and 2i + 1, so a plain forward loop would spoil slot 1 in frame 0,
    // before frame 1 reads it. Frame 3 holds 4 and must put about 2.83 in slots 6 and 7.
    for (int i = 0; i < 8; ++i)
        shared[i] = static_cast<float>(i + 1);
    h.pipeline.Process(h.settings, h.format, 2, {shared.data(), 8, BlockState::Valid}, shared.data());
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(shared[2 * i], 0.70710677f * static_cast<float>(i + 1)) << i;
        EXPECT_EQ(shared[2 * i + 1], shared[2 * i]);
    }
}

TEST(ProcessingPipelineTest, OutputNarrowerThanStereoIsNotOverrun)
{
    PipelineHarness h;
    h.outputChannels = 1;
    h.settings.virtualizerEnabled = true;
    h.Run(kPeriod, kBypassLevel);
    // A stereo result needs 960 samples and this buffer has 480, so nothing is written, though the
    // period is still reported as Valid.
    ExpectAll(h.output, kUntouched);
    EXPECT_EQ(h.played, BlockState::Valid);
}

TEST(ProcessingPipelineTest, NonFiniteInputPlaysAsZeroOnTheBypassAndCrossfadePaths)
{
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity()};
    for (float value : bad) {
        SCOPED_TRACE(value);
        PipelineHarness h;
        // NaN and infinity would survive scaling and blending, so they have to become zero before
        // the fold; the bypass level in this test is therefore 0.
        h.Run(kPeriod, value);
        ExpectAll(h.output, 0.0f);

        // Into the processed path and back out again.
        for (bool on : {true, false}) {
            h.settings.virtualizerEnabled = on;
            h.Run(kPeriod, value);
            for (float x : h.output)
                ASSERT_TRUE(std::isfinite(x));
            // Each flip of the switch starts a new fade at frame 0, so both passes expect `faded`
            // to be 0: first from 0 up to 2.0, then from 2.0 back to 0.
            ExpectCrossfade(h.output, 0, on ? 0.0f : kProcessedLevel, on ? kProcessedLevel : 0.0f);
        }
    }
}

// The audio engine's thread is not ours: subnormals are flushed within the
// call, on every path, and the caller's floating-point mode is back after it.
TEST(ProcessingPipelineTest, SubnormalsAreFlushedWithinTheCallOnly)
{
#if defined(__SSE2__)
    const unsigned callers = _mm_getcsr();
    // 0x6000 masks the rounding control bits of MXCSR, and 0x2000 selects rounding down. Starting
    // from a mode that is not the default shows whether the call restores the caller's own value
    // or merely a standard one.
    const unsigned roundingDown = (callers & ~0x6000u) | 0x2000u;
    _mm_setcsr(roundingDown);
#endif
    PipelineHarness h;
    h.format.dwSamplesPerFrame = 3;
    h.format.dwChannelMask = 0x7;  // 3.0: the centre is scaled, not copied
    // 1e-39 lies below the smallest normal float, about 1.18e-38, so with flushing on the fold
    // must give exactly 0.
    h.Run(kPeriod, 1e-39f);
    ExpectAll(h.output, 0.0f);

    h.settings.virtualizerEnabled = true;
    h.Run(kPeriod, 1e-39f);
    EXPECT_TRUE(h.Virtualizer().flushesSubnormals);
    // volatile keeps the compiler from working out the product at build time, so the
    // multiplication runs in the mode the call left behind, where the subnormal must survive.
    volatile float subnormal = 1e-39f;
    EXPECT_NE(subnormal * 1.0f, 0.0f);
#if defined(__SSE2__)
    // The low six bits are the sticky exception flags, which arithmetic sets.
    EXPECT_EQ(_mm_getcsr() & ~0x3Fu, roundingDown & ~0x3Fu);
    // The mode belongs to the thread, so without this the tests that run later would round down as
    // well.
    _mm_setcsr(callers);
#endif
}

class PipelineCaptureTest : public ::testing::Test {
protected:
    void SetUp() override { ClearLoggedLines(); }
    // The fixture is built while its test is the current one, so current_test_info is not null
    // here, and the name keeps the folders of different tests apart.
    ScratchFolder folder{::testing::UnitTest::GetInstance()->current_test_info()->name()};
};

TEST_F(PipelineCaptureTest, CaptureWithoutPathLogsOncePerDirectionPerCall)
{
    PipelineHarness h;
    h.settings.incomingCapture = true;
    h.settings.outgoingCapture = true;
    h.Run(kPeriod, kBypassLevel);
    h.Run(kPeriod, kBypassLevel);
    // Each direction has its own line number. Two periods give two lines apiece: a path that is
    // not set is reported at each call, unlike a lasting failure to open the file.
    EXPECT_EQ(CountLogged("OrvaneAPOLFX", 178), 2);
    EXPECT_EQ(CountLogged("OrvaneAPOLFX", 272), 2);
    for (const LoggedLine& line : LoggedLines()) {
        EXPECT_EQ(line.text, L"Output path is not set");
        EXPECT_EQ(line.level, 4);
    }
}

TEST_F(PipelineCaptureTest, CapturesInputAndOutputWithAHeaderThatSays48000)
{
    const std::wstring path = folder.Wide();
    PipelineHarness h;
    h.format.fFramesPerSecond = 44100.0f;
    h.format.dwSamplesPerFrame = 6;
    h.format.dwChannelMask = 0x3F;
    h.settings.incomingCapture = true;
    h.settings.outgoingCapture = true;
    h.settings.outputPath = path;
    h.Run(480, 0.25f);

    const std::vector<uint8_t> in = ReadAll(folder.Path() / "sound_in.wav");
    // A header of 44 bytes, then 480 frames of 6 channels at 4 bytes: 11564 bytes in all.
    ASSERT_EQ(in.size(), 44u + 480 * 6 * 4);
    EXPECT_EQ(Le16(in, 22), 6u);
    // The WAV header keeps the channel count at offset 22 and the sample rate at 24. The rate
    // reads 48000 although the stream runs at 44100.
    EXPECT_EQ(Le32(in, 24), 48000u);
    const std::vector<uint8_t> out = ReadAll(folder.Path() / "sound_out.wav");
    // 480 frames of 2 channels at 4 bytes are 3840 bytes, and the header adds 44. The samples must
    // match what was played bit for bit.
    ASSERT_EQ(out.size(), 3884u);
    EXPECT_EQ(Le16(out, 22), 2u);
    EXPECT_EQ(std::memcmp(out.data() + 44, h.output.data(), 3840), 0);
}

TEST_F(PipelineCaptureTest, MissingFolderAndOverlongPathAreLoggedAndNotOpened)
{
    const std::wstring missing = (folder.Path() / "missing").wstring();
    // The added characters alone fill the limit, so joining this folder with a file name fails
    // wherever the scratch folder lies.
    const std::wstring overlong = folder.Wide() + std::wstring(kMaxJoinedPath, L'x');
    PipelineHarness h;
    h.settings.outgoingCapture = true;

    h.settings.outputPath = missing;
    h.Run(kPeriod, kBypassLevel);
    ASSERT_EQ(CountLogged("OrvaneAPOLFX", 263), 1);
    EXPECT_EQ(LoggedLines().back().level, 1);
    EXPECT_EQ(LoggedLines().back().text,
              L"Error in wf.Open: (" + missing + kPathSeparator + L"sound_out.wav)");

    h.settings.outputPath = overlong;
    h.Run(kPeriod, kBypassLevel);
    EXPECT_EQ(CountLogged("OrvaneAPOLFX", 266), 1);
    // Still one: an overlong path is turned down at the join, before an open is tried.
    EXPECT_EQ(CountLogged("OrvaneAPOLFX", 263), 1);
    // An empty folder shows that no file was made under a shortened name.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
                            std::filesystem::directory_iterator()),
              0);
    ExpectAll(h.output, kBypassLevel);
}

// A capture folder that is missing stays missing for period after period:
// its error is logged when it begins, and again only after the capture has
// worked or fails another way.
TEST_F(PipelineCaptureTest, LastingFailureIsLoggedOncePerChange)
{
    const std::filesystem::path missing = folder.Path() / "missing";
    const std::wstring other = (folder.Path() / "other").wstring();
    const std::wstring overlong = folder.Wide() + std::wstring(kMaxJoinedPath, L'x');
    PipelineHarness h;
    h.settings.outgoingCapture = true;
    // The totals add up over the steps. A repeated failure adds nothing; the step that works arms
    // the log again, so removing the folder makes 2. A different missing path makes 3. The
    // overlong path logs its own error once, and that change of error lets the first path log a
    // fourth time.
    const struct {
        const char* step;
        std::wstring path;
        bool folderThere;
        int openFailures;  // logged so far
        int tooLong;
    } steps[] = {
        {"missing", missing.wstring(), false, 1, 0},
        {"still missing", missing.wstring(), false, 1, 0},
        {"made", missing.wstring(), true, 1, 0},
        {"removed again", missing.wstring(), false, 2, 0},
        {"removed, a period later", missing.wstring(), false, 2, 0},
        {"another missing folder", other, false, 3, 0},
        {"too long", overlong, false, 3, 1},
        {"still too long", overlong, false, 3, 1},
        {"missing after too long", missing.wstring(), false, 4, 1},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        // remove_all on a folder that does not exist is no error, so it can run at each step that
        // wants the folder gone.
        if (step.folderThere)
            std::filesystem::create_directories(missing);
        else
            std::filesystem::remove_all(missing);
        h.settings.outputPath = step.path;
        h.Run(kPeriod, kBypassLevel);
        EXPECT_EQ(CountLogged("OrvaneAPOLFX", 263), step.openFailures);
        EXPECT_EQ(CountLogged("OrvaneAPOLFX", 266), step.tooLong);
        // The file exists just when the folder was there: a failed open must not create the
        // folder, and playback goes on either way.
        EXPECT_EQ(std::filesystem::exists(missing / "sound_out.wav"), step.folderThere);
        ExpectAll(h.output, kBypassLevel);
    }
}

}  // namespace
