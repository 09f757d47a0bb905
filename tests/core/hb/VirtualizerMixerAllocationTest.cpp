// The mixer's heap use: nothing in steady processing, and every allocation
// failure logged and survived.
#include "core/hb/VirtualizerMixer.h"
#include "core/hb/hb_filter_set.h"
#include "common/log/Logger.h"
#include "tests/support/CountingAllocator.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Counts heap allocations around mixer calls and forces chosen ones to fail, then checks output,
// log and the next mixer. FailNothrowAllocation(n) arms the nth following nothrow allocation to
// fail and 0 disarms it, so each test arms it just before the step under test and disarms it right
// after. AllocationCount is compared as a difference, with the test's own buffers built before the
// first reading. The armed failure and the recorded log lines are shared between tests, so the log
// is cleared before a failure is provoked.
const wchar_t kNoMemory[] = L"ERROR: Insufficient memory for headphone virtualizer processing";

// Stands in for the next mixer in the chain. It leaves the output alone, so whatever the tests
// find there was written by the virtualizer itself.
class CountingMixer final : public IMixer {
public:
    void AddMixer(std::shared_ptr<IMixer>) override {}
    void Process(uint32_t, uint32_t, const float*, float*) override { ++calls; }
    uint32_t GetInputChannels() override { return 2; }
    uint32_t GetOutputChannels() override { return 2; }
    int calls = 0;
};

UNCOMPRESSEDAUDIOFORMAT Format(uint32_t channels, uint32_t mask, float rate)
{
    return {{}, channels, 4, 32, rate, mask};
}

TEST(VirtualizerMixerAllocation, SteadyProcessingAllocatesNothing)
{
    const struct {
        uint32_t channels, mask;
        float rate;
    } cases[] = {{2, 0x3, 48000.0f}, {6, 0x3F, 44100.0f}, {8, 0x63F, 96000.0f}, {6, 0x707, 32000.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        auto mixer = std::make_unique<CVirtualizerMixer>();
        mixer->AddMixer(std::make_shared<CountingMixer>());
        std::vector<float> input(c.channels * 480, 0.25f), output(2 * 480);
        // The first period allocates nothing either: the engine input is
        // there from construction.
        const long before = AllocationCount();
        for (int call = 0; call < 50; ++call) {
            mixer->Setup(Format(c.channels, c.mask, c.rate));
            // Even calls pass 441 frames and odd ones 480, so a change of period length must not
            // allocate either.
            mixer->Process(c.channels, call % 2 ? 480 : 441, input.data(), output.data());
        }
        // The buffer after a Reset runs at configuration 0 even though Setup asks for 88.2 kHz, so
        // this covers the restart path.
        mixer->Reset();
        mixer->Setup(Format(c.channels, c.mask, 88200.0f));
        mixer->Process(c.channels, 480, input.data(), output.data());
        EXPECT_EQ(AllocationCount() - before, 0);
    }
}

TEST(VirtualizerMixerAllocation, TakingAndFadingToASetAllocatesNothing)
{
    hb_filter_set set;
    hb_builtin_filter_set(&set);
    set.taps[0][0] *= 0.5f;
    CVirtualizerMixer mixer;
    mixer.AddMixer(std::make_shared<CountingMixer>());
    mixer.Setup(Format(6, 0x3F, 48000.0f));
    // 4800 frames must still fit the engine input made at construction, or the long call below
    // would allocate. The 6000 frames used in the last test do not fit.
    std::vector<float> input(6 * 4800, 0.25f), output(2 * 4800);
    mixer.Process(6, 480, input.data(), output.data());
    for (int change = 0; change < 3; ++change) {
        ASSERT_TRUE(mixer.SetFilters(set));  // builds the records: not on the audio thread
        const long before = AllocationCount();
        // One period takes the set and starts the fade, one long one renders
        // it through in steps and settles, and a reset takes the next set.
        mixer.Process(6, 100, input.data(), output.data());
        // At 48 kHz the fade lasts 480 frames; 100 are done, so the remaining 380 end inside this
        // call.
        mixer.Process(6, 4800, input.data(), output.data());
        mixer.Reset();
        mixer.Process(6, 480, input.data(), output.data());
        EXPECT_EQ(AllocationCount() - before, 0);
    }
}

TEST(VirtualizerMixerAllocation, WithoutRoomForASecondSetTheBuiltinFiltersPlayOn)
{
    for (int failing : {4, 5, 6}) {  // after the engine and its input: tables, state, buffer
        SCOPED_TRACE(failing);
        ClearLoggedLines();
        FailNothrowAllocation(failing);
        CVirtualizerMixer mixer;
        FailNothrowAllocation(0);
        // Construction stays silent about the missing second set; the error is logged only once
        // SetFilters needs it.
        EXPECT_TRUE(LoggedLines().empty());
        hb_filter_set set;
        hb_builtin_filter_set(&set);
        EXPECT_FALSE(mixer.SetFilters(set));
        ASSERT_EQ(LoggedLines().size(), 1u);
        // The line number tells which log call reported: 140 here, 22 or 31 during construction,
        // 121 in Process.
        EXPECT_EQ(LoggedLines()[0].line, 140);
        EXPECT_EQ(LoggedLines()[0].text, kNoMemory);
        mixer.Setup(Format(2, 0x3, 48000.0f));
        std::vector<float> input(2 * 480, 0.25f), output(2 * 480);
        mixer.Process(2, 480, input.data(), output.data());
        // Index 2 is the left ear of the second frame. The buffer started as zeros, so a nonzero
        // value means the engine rendered.
        EXPECT_NE(output[2], 0.0f);
    }
}

TEST(VirtualizerMixerAllocation, MixerWithoutEngineTouchesNothing)
{
    const struct {
        int failing;  // which allocation of the construction fails
        int line;
    } cases[] = {{1, 22}, {2, 31}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ClearLoggedLines();
        FailNothrowAllocation(c.failing);
        auto mixer = std::make_unique<CVirtualizerMixer>();
        FailNothrowAllocation(0);
        // ASSERT rather than EXPECT, because the checks below index the first entry and an empty
        // log has none.
        ASSERT_EQ(LoggedLines().size(), 1u);
        EXPECT_EQ(LoggedLines()[0].level, LOG_ERROR);
        EXPECT_EQ(LoggedLines()[0].source, "VirtualizerMixer");
        EXPECT_EQ(LoggedLines()[0].line, c.line);
        EXPECT_EQ(LoggedLines()[0].object, mixer.get());
        EXPECT_EQ(LoggedLines()[0].text, kNoMemory);

        auto next = std::make_shared<CountingMixer>();
        mixer->AddMixer(next);
        mixer->Setup(Format(2, 0x3, 44100.0f));
        mixer->Reset();
        // The output is prefilled with 3.0, which tells an untouched buffer from one filled with
        // silence.
        std::vector<float> input(2 * 480, 0.5f), output(2 * 480, 3.0f);
        const long before = AllocationCount();
        mixer->Process(2, 480, input.data(), output.data());
        EXPECT_EQ(AllocationCount(), before);
        // Without an engine the chain stops here: the next mixer is not called either.
        EXPECT_EQ(next->calls, 0);
        for (float v : output)
            ASSERT_EQ(v, 3.0f);
        EXPECT_EQ(mixer->GetInputChannels(), 2u);
        // Still the one line from construction, so Setup, Reset and Process do not log the failure
        // again.
        EXPECT_EQ(LoggedLines().size(), 1u);
    }
}

TEST(VirtualizerMixerAllocation, EngineInputFailureSkipsTheCallAndTheNextOneRetries)
{
    CVirtualizerMixer mixer;
    auto next = std::make_shared<CountingMixer>();
    mixer.AddMixer(next);
    mixer.Setup(Format(6, 0x3F, 48000.0f));
    std::vector<float> input(6 * 6000, 0.5f), output(2 * 6000, 3.0f);
    mixer.Process(6, 480, input.data(), output.data());
    ASSERT_EQ(next->calls, 1);

    ClearLoggedLines();
    // The first call wrote rendered sound over the first 480 frames, so the marker value has to be
    // restored.
    std::fill(output.begin(), output.end(), 3.0f);
    FailNothrowAllocation(1);
    mixer.Process(6, 6000, input.data(), output.data());  // needs a larger engine input
    FailNothrowAllocation(0);
    ASSERT_EQ(LoggedLines().size(), 1u);
    EXPECT_EQ(LoggedLines()[0].level, LOG_ERROR);
    EXPECT_EQ(LoggedLines()[0].line, 121);
    EXPECT_EQ(LoggedLines()[0].object, &mixer);
    EXPECT_EQ(LoggedLines()[0].text, kNoMemory);
    EXPECT_EQ(next->calls, 1);
    for (float v : output)
        ASSERT_EQ(v, 3.0f);

    // The old engine input is gone, so even a small call allocates again.
    const long before = AllocationCount();
    mixer.Process(6, 480, input.data(), output.data());
    EXPECT_EQ(AllocationCount() - before, 1);
    EXPECT_EQ(next->calls, 2);
    // The failed call left 3.0 here, so a different value shows that this call rendered.
    EXPECT_NE(output[2], 3.0f);
}

}  // namespace
