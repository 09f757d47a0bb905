// The effect object as the audio engine drives it: Initialize, format
// negotiation, locking and the processing call, including what a faulty host
// may hand it. Created through its COM wrapper, on the real registry.
#include "APO/OrvaneAPOLFXWin32.h"
#include "tests/APO/ApoTestSupport.h"
#include "tests/common/settings/SettingsKeyFixture.h"
#include "tests/support/LogRecorder.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using testing::ElementsAre;

// Log entries are told apart by their source and the number they carry. The numbers expected below
// are part of the effect's log output, so moving its log calls changes what these tests have to
// expect.
const char* const kSource = "OrvaneAPOLFX";

// Keeps the logged order and repeats, so a comparison with ElementsAre also catches an entry that
// is written twice, out of turn or unexpectedly.
std::vector<int> LinesFrom(const char* source)
{
    std::vector<int> lines;
    for (const LoggedLine& l : LoggedLines()) {
        if (l.source == source)
            lines.push_back(l.line);
    }
    return lines;
}

// Returns the first match, so a test that repeats an action has to clear the log in between. The
// text for a missing entry lets a test expect that nothing was written.
std::wstring TextOf(const char* source, int line)
{
    for (const LoggedLine& l : LoggedLines()) {
        if (l.source == source && l.line == line)
            return l.text;
    }
    return L"(no line)";
}

// Gives each test a fresh effect that is neither initialised nor locked, seen through the three
// interfaces the engine uses. All three pointers lead to the same object.
class OrvaneAPOLFXTest : public SettingsKeyFixture {
protected:
    void SetUp() override
    {
        // The base fixture and the settings key come first, so the key is there before the effect
        // exists.
        SettingsKeyFixture::SetUp();
        CreateKey();
        // A fatal failure in SetUp skips the test body, so the tests can use the three pointers
        // without checking them.
        ASSERT_EQ(ComCreateInstance<COrvaneAPOLFX>(nullptr, IID_IAudioProcessingObject, &apo_), S_OK);
        ASSERT_EQ(apo_.As(&rt_), S_OK);
        ASSERT_EQ(apo_.As(&config_), S_OK);
        // Drops what creation logged, so each test counts only its own entries.
        ClearLoggedLines();
    }
    void TearDown() override
    {
        // The effect goes before the base cleans up, so it is not left running, with the settings
        // watcher Initialize started, while the fixture takes its settings away.
        rt_.Reset();
        config_.Reset();
        apo_.Reset();
        SettingsKeyFixture::TearDown();
    }

    // Reaches behind the interface for what COM does not expose, such as Pipeline(). The casts
    // adjust the pointer without any check at run time; they hold because SetUp created exactly
    // this class.
    COrvaneAPOLFX& Object() { return *static_cast<COrvaneAPOLFX*>(static_cast<CBaseAudioProcessingObject*>(apo_.Get())); }

    // The plain successful way in. The size is given twice, in the record and as the argument, and
    // the two have to agree.
    HRESULT Initialize()
    {
        APOInitSystemEffects init{};
        init.APOInit = {sizeof init, CLSID_OrvaneAPOLFX};
        return apo_->Initialize(sizeof init, reinterpret_cast<BYTE*>(&init));
    }

    // One connection on each side, the only counts the effect accepts.
    HRESULT Lock(LockConnections& c) { return config_->LockForProcess(1, c.inputs, 1, c.outputs); }

    // Declared before the interface pointers and so destroyed after them, because members go in
    // reverse order.
    ComApartment com_;
    ComPtr<IAudioProcessingObject> apo_;
    ComPtr<IAudioProcessingObjectRT> rt_;
    ComPtr<IAudioProcessingObjectConfiguration> config_;
};

TEST_F(OrvaneAPOLFXTest, InitializeAcceptsOnlyTheSystemEffectsRecords)
{
    // Big enough for the largest record; each case says its own size in cbSize.
    alignas(8) BYTE data[96] = {};
    // The first number is the argument, the second what the record claims. The sizes accepted are
    // 56, 80 and 88, and only when both agree: 56/88 is refused, and so are 72/72 and 96/96. Note
    // the two pointer cases: a null record with size 56 gives E_INVALIDARG, while size 0 with a
    // real pointer gives E_POINTER.
    const struct {
        UINT32 size;
        UINT32 cbSize;
        bool null;
        HRESULT expected;
    } cases[] = {
        {56, 56, true, E_INVALIDARG}, {0, 0, false, E_POINTER},      {40, 40, false, E_INVALIDARG},
        {20, 20, false, E_INVALIDARG}, {57, 57, false, E_INVALIDARG}, {56, 0, false, E_INVALIDARG},
        {56, 88, false, E_INVALIDARG}, {88, 56, false, E_INVALIDARG}, {80, 88, false, E_INVALIDARG},
        {96, 96, false, E_INVALIDARG}, {72, 72, false, E_INVALIDARG},
    };
    for (const auto& c : cases) {
        ClearLoggedLines();
        // cbSize is the first field of the record. The rest of the buffer stays zero, so these
        // cases differ only in sizes and pointer.
        std::memcpy(data, &c.cbSize, sizeof c.cbSize);
        EXPECT_EQ(apo_->Initialize(c.size, c.null ? nullptr : data), c.expected) << c.size << "/" << c.cbSize;
        // All cases run on the same object, so a refused call must leave it as uninitialised as
        // before; the valid call at the end relies on that.
        EXPECT_EQ(Object().Pipeline(), nullptr) << "no mixers built for size " << c.size;
        // Entry 366 is written on the way in, 394 only on success. A refused call therefore shows
        // the first alone.
        EXPECT_THAT(LinesFrom(kSource), ElementsAre(366)) << c.size;
    }
    // The larger records of later Windows versions are taken as well.
    for (UINT32 size : {80u, 88u}) {
        // A new object for each size, since an object can be initialised only once.
        ComPtr<IAudioProcessingObject> apo;
        ASSERT_EQ(ComCreateInstance<COrvaneAPOLFX>(nullptr, IID_IAudioProcessingObject, &apo), S_OK);
        std::memcpy(data, &size, sizeof size);
        EXPECT_EQ(apo->Initialize(size, data), S_OK) << size;
    }
    // Ties the 56 written out in the table to the real record, so a different structure size stops
    // the build instead of confusing the cases.
    static_assert(sizeof(APOInitSystemEffects) == 56);
    const UINT32 own = 56;
    std::memcpy(data, &own, sizeof own);
    ClearLoggedLines();
    EXPECT_EQ(apo_->Initialize(56, data), S_OK);
    ASSERT_NE(Object().Pipeline(), nullptr);
    EXPECT_TRUE(Object().Pipeline()->IsReady());
    // Nothing has been processed yet, so no fade has been chosen.
    EXPECT_EQ(Object().Pipeline()->FadeState(), FADE_UNSET);
    EXPECT_THAT(LinesFrom(kSource), ElementsAre(366, 394));
    EXPECT_EQ(TextOf(kSource, 366), L"--> COrvaneAPOLFX::Initialize");
    EXPECT_EQ(TextOf(kSource, 394), L"<-- COrvaneAPOLFX::Initialize");
    // The settings watcher started with it.
    EXPECT_EQ(CountLogged("APOProperties", 130), 1);
    EXPECT_EQ(CountLogged("APOProperties", 152), 1);
}

TEST_F(OrvaneAPOLFXTest, SecondInitializeIsRefusedAndKeepsTheFirstMixers)
{
    ASSERT_EQ(Initialize(), S_OK);
    const CProcessingPipeline* first = Object().Pipeline();
    EXPECT_EQ(Initialize(), APOERR_ALREADY_INITIALIZED);
    // The same address shows that the refused call did not build the mixers anew, which would lose
    // their state.
    EXPECT_EQ(Object().Pipeline(), first);
    // Counted over both calls, as the log was last cleared in SetUp: the second one must not start
    // another watcher.
    EXPECT_EQ(CountLogged("APOProperties", 130), 1);
}

// One question to the effect and the answer expected. S_OK takes the request as it is, S_FALSE
// comes with a counterproposal, and a failure comes with no format at all.
struct NegotiationCase {
    const char* name;
    UNCOMPRESSEDAUDIOFORMAT requested;
    // False passes a null pointer for the other side, which is allowed and leaves nothing to
    // compare with.
    bool withOpposite;
    // The format on the far side of the effect; for an input request that is the output.
    UNCOMPRESSEDAUDIOFORMAT opposite;
    HRESULT expected;
    // Compared only when the call did not fail; the failing case leaves it empty.
    UNCOMPRESSEDAUDIOFORMAT handedBack;
    const wchar_t* maskLine;       // line 485, or null when not written
    const wchar_t* suggestedLine;  // line 539, or null
};

TEST_F(OrvaneAPOLFXTest, InputNegotiationSteersToAPlayableLayout)
{
    // The mask entry appears only when both sides agree in rate and sample width but differ in
    // layout. A 6-channel request with the unknown mask 0x13F is steered to 0x3F, keeping its
    // count; 9 channels have no layout to steer to and end at stereo. Differing rates or a 16-bit
    // request are answered before the mask is looked at. A 16-bit output is a failure, because no
    // change to the input could cure it.
    const NegotiationCase cases[] = {
        {"5.1 against stereo", FloatFormat(6, 0x3F), true, FloatFormat(2, 0x3), S_OK, FloatFormat(6, 0x3F),
         L"Channel mask supported: yes", nullptr},
        {"equal sides", FloatFormat(6, 0x3F), true, FloatFormat(6, 0x3F), S_OK, FloatFormat(6, 0x3F), nullptr,
         nullptr},
        {"unknown 6-channel mask", FloatFormat(6, 0x13F), true, FloatFormat(2, 0x3), S_FALSE, FloatFormat(6, 0x3F),
         L"Channel mask supported: no", L"Suggested format: ch(6) mask (0x3f)"},
        {"9 channels", FloatFormat(9, 0x1FF), true, FloatFormat(2, 0x3), S_FALSE, FloatFormat(2, 0x3),
         L"Channel mask supported: no", L"Suggested format: ch(2) mask (0x3)"},
        {"rate of the output", FloatFormat(2, 0x3, 44100.0f), true, FloatFormat(2, 0x3), S_FALSE,
         FloatFormat(2, 0x3), nullptr, nullptr},
        {"same count, masks differ", FloatFormat(2, 0x600), true, FloatFormat(2, 0x3), S_FALSE, FloatFormat(2, 0x3),
         L"Channel mask supported: no", L"Suggested format: ch(2) mask (0x3)"},
        {"no opposite side", FloatFormat(8, 0x63F), false, {}, S_OK, FloatFormat(8, 0x63F), nullptr, nullptr},
        {"16-bit request", {kIeeeFloatFormatType, 2, 2, 16, 48000.0f, 0x3}, true, FloatFormat(2, 0x3), S_FALSE,
         FloatFormat(2, 0x3), nullptr, nullptr},
        {"16-bit output", FloatFormat(2, 0x3), true, {kIeeeFloatFormatType, 2, 2, 16, 48000.0f, 0x3},
         APOERR_FORMAT_NOT_SUPPORTED, {}, nullptr, nullptr},
    };
    for (const NegotiationCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, as TextOf returns the first match and would otherwise find the
        // entry of an earlier one.
        ClearLoggedLines();
        ComPtr<IAudioMediaType> requested = MediaType(c.requested);
        ComPtr<IAudioMediaType> opposite = c.withOpposite ? MediaType(c.opposite) : nullptr;
        ComPtr<IAudioMediaType> supported;
        // The opposite side comes first, the request second; both have the same type, so swapping
        // them would still compile.
        ASSERT_EQ(apo_->IsInputFormatSupported(opposite.Get(), requested.Get(), &supported), c.expected);
        wchar_t requestLine[64];
        swprintf(requestLine, 64, L"Requested input format: ch(%u) mask (0x%x)", c.requested.dwSamplesPerFrame,
                 c.requested.dwChannelMask);
        // Checked before the failing case leaves the loop: the request is logged whatever the
        // answer turns out to be.
        EXPECT_EQ(TextOf(kSource, 501), requestLine);
        EXPECT_EQ(TextOf(kSource, 485), c.maskLine ? c.maskLine : L"(no line)");
        EXPECT_EQ(TextOf(kSource, 539), c.suggestedLine ? c.suggestedLine : L"(no line)");
        if (FAILED(c.expected)) {
            EXPECT_EQ(supported, nullptr);
            continue;
        }
        ASSERT_NE(supported, nullptr);
        // Accepted as asked: the very type requested comes back.
        EXPECT_EQ(supported.Get() == requested.Get(), c.expected == S_OK);
        const UNCOMPRESSEDAUDIOFORMAT got = FormatOf(supported.Get());
        EXPECT_EQ(got.dwSamplesPerFrame, c.handedBack.dwSamplesPerFrame);
        EXPECT_EQ(got.dwChannelMask, c.handedBack.dwChannelMask);
        EXPECT_EQ(got.fFramesPerSecond, c.handedBack.fFramesPerSecond);
        // Whatever was asked, the answer is 32-bit samples in 4 bytes. The 16-bit request is
        // handed back widened to that.
        EXPECT_EQ(got.dwValidBitsPerSample, 32u);
        EXPECT_EQ(got.dwBytesPerSampleContainer, 4u);
    }
}

// The output side is the base's: the default format, and the rate and sample
// width of the input, while the channel count may differ.
TEST_F(OrvaneAPOLFXTest, OutputNegotiationFollowsTheRegistrationFlags)
{
    // A rate of 96000 is answered with the rate of the input, and 0 channels are raised to 1. An
    // unusable request still gets a proposal, but an input that is out of range itself fails the
    // call, since nothing on the output side could match it. Stereo from 5.1 passes because the
    // channel count need not match.
    const struct {
        const char* name;
        UNCOMPRESSEDAUDIOFORMAT requested;
        UNCOMPRESSEDAUDIOFORMAT opposite;
        HRESULT expected;
        UNCOMPRESSEDAUDIOFORMAT handedBack;
    } cases[] = {
        {"stereo from 5.1", FloatFormat(2, 0x3), FloatFormat(6, 0x3F), S_OK, FloatFormat(2, 0x3)},
        {"rate of the input", FloatFormat(2, 0x3, 96000.0f), FloatFormat(6, 0x3F), S_FALSE, FloatFormat(2, 0x3)},
        {"integer samples", {kIeeeFloatFormatType, 2, 3, 24, 48000.0f, 0x3}, FloatFormat(2, 0x3), S_FALSE,
         FloatFormat(2, 0x3)},
        {"no channels", FloatFormat(0, 0), FloatFormat(2, 0x3), S_FALSE, FloatFormat(1, 0)},
        {"rate out of range", FloatFormat(2, 0x3, 1e6f), FloatFormat(2, 0x3), S_FALSE, FloatFormat(2, 0x3)},
        {"input out of range", FloatFormat(2, 0x3), FloatFormat(2, 0x3, 1e6f), APOERR_FORMAT_NOT_SUPPORTED, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ComPtr<IAudioMediaType> requested = MediaType(c.requested);
        ComPtr<IAudioMediaType> supported;
        // The temporary media type lives until the whole statement ends, so the raw pointer is
        // valid throughout the call.
        ASSERT_EQ(apo_->IsOutputFormatSupported(MediaType(c.opposite).Get(), requested.Get(), &supported),
                  c.expected);
        if (FAILED(c.expected)) {
            EXPECT_EQ(supported, nullptr);
            continue;
        }
        EXPECT_EQ(supported.Get() == requested.Get(), c.expected == S_OK);
        const UNCOMPRESSEDAUDIOFORMAT got = FormatOf(supported.Get());
        EXPECT_EQ(got.dwSamplesPerFrame, c.handedBack.dwSamplesPerFrame);
        EXPECT_EQ(got.fFramesPerSecond, c.handedBack.fFramesPerSecond);
        EXPECT_EQ(got.dwValidBitsPerSample, 32u);
        EXPECT_EQ(got.dwBytesPerSampleContainer, 4u);
    }
}

// Only the request and the result pointer are required; a null opposite side is a valid question,
// as the input negotiation shows. The empty log at the end means the pointers are checked before
// the request is logged.
TEST_F(OrvaneAPOLFXTest, NegotiationRejectsMissingPointers)
{
    ComPtr<IAudioMediaType> type = MediaType(FloatFormat(2, 0x3));
    ComPtr<IAudioMediaType> supported;
    EXPECT_EQ(apo_->IsInputFormatSupported(type.Get(), nullptr, &supported), E_POINTER);
    EXPECT_EQ(apo_->IsInputFormatSupported(type.Get(), type.Get(), nullptr), E_POINTER);
    EXPECT_EQ(apo_->IsOutputFormatSupported(type.Get(), nullptr, &supported), E_POINTER);
    EXPECT_EQ(apo_->IsOutputFormatSupported(type.Get(), type.Get(), nullptr), E_POINTER);
    EXPECT_TRUE(LoggedLines().empty());
}

TEST_F(OrvaneAPOLFXTest, LockCachesBothFormatsAndLogsThem)
{
    ASSERT_EQ(Initialize(), S_OK);
    LockConnections c(FloatFormat(6, 0x3F), FloatFormat(2, 0x3));
    ClearLoggedLines();
    ASSERT_EQ(Lock(c), S_OK);
    EXPECT_EQ(TextOf(kSource, 568), L"Locking for process");
    EXPECT_EQ(TextOf(kSource, 579), L"Input : ch(6), mask(0x3f)");
    EXPECT_EQ(TextOf(kSource, 580), L"Output: ch(2), mask(0x3)");
    // Starts at 0, so the 6 has to come from the call, which answers from the input format kept by
    // the lock.
    UINT32 channels = 0;
    EXPECT_EQ(apo_->GetInputChannelCount(&channels), S_OK);
    EXPECT_EQ(channels, 6u);

    EXPECT_EQ(Lock(c), APOERR_APO_LOCKED);
    // The refused attempt counts too: the entry is written before the effect notices that it is
    // already locked.
    EXPECT_EQ(CountLogged(kSource, 568), 2);
    EXPECT_EQ(config_->UnlockForProcess(), S_OK);
    EXPECT_EQ(config_->UnlockForProcess(), APOERR_ALREADY_UNLOCKED);
    // The refused lock and the surplus unlock must not leave the effect in a state where it cannot
    // be locked again.
    EXPECT_EQ(Lock(c), S_OK);
}

TEST_F(OrvaneAPOLFXTest, LockRefusesWhatTheEngineMustNotHandIt)
{
    LockConnections good(FloatFormat(6, 0x3F), FloatFormat(2, 0x3));
    // Tried with connections that are valid, as the last line of the test shows, so the missing
    // Initialize is the only reason to refuse.
    EXPECT_EQ(Lock(good), APOERR_NOT_INITIALIZED);
    ASSERT_EQ(Initialize(), S_OK);

    // An array that exists but holds a null entry, as distinct from the null array in the table;
    // both have to be caught.
    APO_CONNECTION_DESCRIPTOR* none[1] = {nullptr};
    // The same good descriptor twice, so nothing but the count is wrong.
    APO_CONNECTION_DESCRIPTOR* two[2] = {&good.input, &good.input};
    LockConnections noFormat(FloatFormat(2, 0x3), FloatFormat(2, 0x3));
    noFormat.input.pFormat = nullptr;
    LockConnections rates(FloatFormat(2, 0x3, 44100.0f), FloatFormat(2, 0x3));
    LockConnections shortOutput(FloatFormat(2, 0x3), FloatFormat(2, 0x3));
    // Only the output's limit is lowered. A full input block would then not fit into the output
    // buffer, and the lock is the last moment to notice that before processing.
    shortOutput.output.u32MaxFrameCount = 479;
    LockConnections pcm(FloatFormat(2, 0x3), {kIeeeFloatFormatType, 2, 2, 16, 48000.0f, 0x3});

    // Each case spoils one thing and leaves the rest valid, so the error code can be traced to its
    // cause.
    const struct {
        const char* name;
        UINT32 inputs;
        APO_CONNECTION_DESCRIPTOR** in;
        UINT32 outputs;
        APO_CONNECTION_DESCRIPTOR** out;
        HRESULT expected;
    } cases[] = {
        {"no input", 0, good.inputs, 1, good.outputs, APOERR_NUM_CONNECTIONS_INVALID},
        {"no output", 1, good.inputs, 0, good.outputs, APOERR_NUM_CONNECTIONS_INVALID},
        {"two inputs", 2, two, 1, good.outputs, APOERR_NUM_CONNECTIONS_INVALID},
        {"null input array", 1, nullptr, 1, good.outputs, E_POINTER},
        {"null output array", 1, good.inputs, 1, nullptr, E_POINTER},
        {"null input entry", 1, none, 1, good.outputs, E_POINTER},
        {"null output entry", 1, good.inputs, 1, none, E_POINTER},
        {"no media type", 1, noFormat.inputs, 1, noFormat.outputs, E_POINTER},
        {"rates differ", 1, rates.inputs, 1, rates.outputs, APOERR_FORMAT_NOT_SUPPORTED},
        {"16-bit output", 1, pcm.inputs, 1, pcm.outputs, APOERR_FORMAT_NOT_SUPPORTED},
        {"output shorter than input", 1, shortOutput.inputs, 1, shortOutput.outputs,
         APOERR_INVALID_OUTPUT_MAXFRAMECOUNT},
    };
    // All cases run on the same object. If one of them locked it by mistake, the next would report
    // APOERR_APO_LOCKED instead of its own error.
    for (const auto& c : cases)
        EXPECT_EQ(config_->LockForProcess(c.inputs, c.in, c.outputs, c.out), c.expected) << c.name;
    // None of them locked.
    EXPECT_EQ(config_->UnlockForProcess(), APOERR_ALREADY_UNLOCKED);
    EXPECT_EQ(Lock(good), S_OK);
}

// Nothing documents that the engine fills in a descriptor's signature, so
// whatever it holds, the lock goes through.
TEST_F(OrvaneAPOLFXTest, LockTakesDescriptorsWhateverTheirSignature)
{
    ASSERT_EQ(Initialize(), S_OK);
    // Zero, the documented value and all bits set. The unlock at the end of each pass is needed
    // for the next lock to succeed.
    for (UINT32 signature : {0u, APO_CONNECTION_PROPERTY_SIGNATURE, 0xFFFFFFFFu}) {
        LockConnections c(FloatFormat(6, 0x3F), FloatFormat(2, 0x3));
        c.input.u32Signature = signature;
        c.output.u32Signature = signature;
        EXPECT_EQ(Lock(c), S_OK) << signature;
        EXPECT_EQ(config_->UnlockForProcess(), S_OK) << signature;
    }
}

// One processing call's records, with recognisable contents everywhere the
// effect must not write.
struct ProcessCall {
    // Serves both as the frame limit given to LockForProcess and as the valid frames of each
    // input, so an ordinary call uses the limit to the full.
    static constexpr UINT32 kFrames = 480;
    // Far outside the range of audio samples and a whole number that a float holds exactly, so
    // comparing for equality is reliable.
    static constexpr float kUntouched = 12345.0f;

    // The output is stereo whatever the input: 480 frames make 2880 input samples for 6 channels
    // and 960 output samples.
    explicit ProcessCall(UINT32 inChannels = 6)
        : inputSamples(kFrames * inChannels), outputSamples(kFrames * 2, kUntouched)
    {
        // A fixed sine, so two objects built alike hold the same input and their results can be
        // compared directly.
        for (size_t i = 0; i < inputSamples.size(); ++i)
            inputSamples[i] = 0.25f * std::sin(0.01f * static_cast<float>(i));
        input = {reinterpret_cast<UINT_PTR>(inputSamples.data()), kFrames, BUFFER_VALID,
                 APO_CONNECTION_PROPERTY_SIGNATURE};
        // Seven frames and BUFFER_INVALID are values an ordinary call replaces, with 480 and
        // BUFFER_VALID, so a write to the record shows as well as one to the samples.
        output = {reinterpret_cast<UINT_PTR>(outputSamples.data()), 7, BUFFER_INVALID,
                  APO_CONNECTION_PROPERTY_SIGNATURE};
    }

    // True only if neither a sample nor the frame count nor the flags have changed.
    bool OutputUntouched() const
    {
        for (float s : outputSamples) {
            if (s != kUntouched)
                return false;
        }
        return output.u32ValidFrameCount == 7 && output.u32BufferFlags == BUFFER_INVALID;
    }

    std::vector<float> inputSamples;
    std::vector<float> outputSamples;
    APO_CONNECTION_PROPERTY input;
    APO_CONNECTION_PROPERTY output;
    // These arrays point at members of this same object. A copy would still point at the
    // original's records, so the object has to be used where it was built.
    APO_CONNECTION_PROPERTY* inputs[1] = {&input};
    APO_CONNECTION_PROPERTY* outputs[1] = {&output};
};

TEST_F(OrvaneAPOLFXTest, ProcessingTouchesNothingItWasNotGiven)
{
    {
        ProcessCall call;
        rt_->APOProcess(1, call.inputs, 1, call.outputs);
        EXPECT_TRUE(call.OutputUntouched()) << "before Initialize";
    }
    ASSERT_EQ(Initialize(), S_OK);
    {
        ProcessCall call;
        rt_->APOProcess(1, call.inputs, 1, call.outputs);
        EXPECT_TRUE(call.OutputUntouched()) << "before LockForProcess";
    }
    LockConnections c(FloatFormat(6, 0x3F), FloatFormat(2, 0x3), ProcessCall::kFrames);
    ASSERT_EQ(Lock(c), S_OK);

    APO_CONNECTION_PROPERTY* none[1] = {nullptr};
    // APOProcess returns nothing, so a refusal shows only in records left as they were. Each case
    // spoils one thing on a locked effect: 481 frames where 480 were agreed, for example, or flags
    // of 7, which are neither valid nor silent.
    const struct {
        const char* name;
        void (*spoil)(ProcessCall&);
        UINT32 inputs;
        bool nullInputs;
        UINT32 outputs;
        bool nullOutputs;
    } cases[] = {
        {"no input connection", [](ProcessCall&) {}, 0, false, 1, false},
        {"null input array", [](ProcessCall&) {}, 1, true, 1, false},
        {"null input buffer", [](ProcessCall& p) { p.input.pBuffer = 0; }, 1, false, 1, false},
        {"null output buffer", [](ProcessCall& p) { p.output.pBuffer = 0; }, 1, false, 1, false},
        {"more frames than locked", [](ProcessCall& p) { p.input.u32ValidFrameCount = ProcessCall::kFrames + 1; },
         1, false, 1, false},
        {"no output connection", [](ProcessCall&) {}, 1, false, 0, false},
        {"null output array", [](ProcessCall&) {}, 1, false, 1, true},
        {"invalid input flags", [](ProcessCall& p) { p.input.u32BufferFlags = BUFFER_INVALID; }, 1, false, 1, false},
        {"unknown input flags", [](ProcessCall& p) { p.input.u32BufferFlags = static_cast<APO_BUFFER_FLAGS>(7); },
         1, false, 1, false},
    };
    // Inside this loop c is the table row and hides the LockConnections of the same name, which is
    // used again further down.
    for (const auto& c : cases) {
        ProcessCall call;
        c.spoil(call);
        // Kept for comparison, because a call that is refused must not write into the input buffer
        // either.
        const std::vector<float> inputBefore = call.inputSamples;
        rt_->APOProcess(c.inputs, c.nullInputs ? nullptr : call.inputs, c.outputs,
                        c.nullOutputs ? nullptr : call.outputs);
        if (call.output.pBuffer == 0)
            call.output.pBuffer = reinterpret_cast<UINT_PTR>(call.outputSamples.data());
        EXPECT_TRUE(call.OutputUntouched()) << c.name;
        EXPECT_EQ(call.inputSamples, inputBefore) << c.name;
    }
    ProcessCall call;
    // The same call object serves the checks from here on, which works as long as each of them
    // leaves it untouched.
    rt_->APOProcess(1, none, 1, call.outputs);
    EXPECT_TRUE(call.OutputUntouched()) << "null input entry";
    rt_->APOProcess(1, call.inputs, 1, none);
    EXPECT_TRUE(call.OutputUntouched()) << "null output entry";
    ASSERT_EQ(config_->UnlockForProcess(), S_OK);
    rt_->APOProcess(1, call.inputs, 1, call.outputs);
    EXPECT_TRUE(call.OutputUntouched()) << "after UnlockForProcess";
    ASSERT_EQ(Lock(c), S_OK);
    // The counterpart to all the checks above: the very same records are written once the effect
    // is locked, so the earlier results were not due to records that could never work.
    rt_->APOProcess(1, call.inputs, 1, call.outputs);
    EXPECT_FALSE(call.OutputUntouched()) << "locked again";
}

TEST_F(OrvaneAPOLFXTest, SilentBufferPassesItsFlagsWithoutWritingTheOutput)
{
    ASSERT_EQ(Initialize(), S_OK);
    LockConnections c(FloatFormat(6, 0x3F), FloatFormat(2, 0x3), ProcessCall::kFrames);
    ASSERT_EQ(Lock(c), S_OK);
    ProcessCall call;
    call.input.u32BufferFlags = BUFFER_SILENT;
    // Fewer frames than the 480 agreed, so the 100 found in the output must come from the input
    // record and not from the lock.
    call.input.u32ValidFrameCount = 100;
    rt_->APOProcess(1, call.inputs, 1, call.outputs);
    EXPECT_EQ(call.output.u32BufferFlags, BUFFER_SILENT);
    EXPECT_EQ(call.output.u32ValidFrameCount, 100u);
    // OutputUntouched would not do here, since the count and the flags are meant to change; it is
    // the samples that stay, as the silent flag already tells the engine to ignore them.
    EXPECT_EQ(call.outputSamples[0], ProcessCall::kUntouched);
}

// The effect adds nothing of its own to the portable pipeline: given the same
// settings, both write the same samples, in either switch position.
TEST_F(OrvaneAPOLFXTest, ProcessingIsThePipelineWithTheStoredSettings)
{
    for (DWORD enabled : {0u, 1u}) {
        SCOPED_TRACE(enabled);
        // Stored before the effect is created and initialised, so it starts with this setting. The
        // fixture's own effect is not used here; each switch position gets a new one.
        StoreDword(kVirtualizerEnabledValue, enabled);
        ComPtr<IAudioProcessingObject> apo;
        ASSERT_EQ(ComCreateInstance<COrvaneAPOLFX>(nullptr, IID_IAudioProcessingObject, &apo), S_OK);
        ComPtr<IAudioProcessingObjectRT> rt;
        ComPtr<IAudioProcessingObjectConfiguration> config;
        ASSERT_EQ(apo.As(&rt), S_OK);
        ASSERT_EQ(apo.As(&config), S_OK);
        ASSERT_EQ(InitializeAsSystemEffect(apo.Get()), S_OK);
        LockConnections c(FloatFormat(6, 0x3F), FloatFormat(2, 0x3), ProcessCall::kFrames);
        ASSERT_EQ(config->LockForProcess(1, c.inputs, 1, c.outputs), S_OK);

        // Also new for each switch position. Both sides have to start from the same state and see
        // the same number of blocks, or their outputs would drift apart.
        CProcessingPipeline reference;
        PipelineSettings settings;
        settings.virtualizerEnabled = enabled != 0;
        UNCOMPRESSEDAUDIOFORMAT format = FloatFormat(6, 0x3F);
        // Several blocks in a row, because the pipeline carries state from one to the next; a
        // difference there need not show in the first.
        for (int period = 0; period < 5; ++period) {
            ProcessCall viaEffect;
            ProcessCall alone;
            rt->APOProcess(1, viaEffect.inputs, 1, viaEffect.outputs);
            reference.Process(settings, format, 2,
                              {reinterpret_cast<const float*>(alone.input.pBuffer), alone.input.u32ValidFrameCount,
                               BlockState::Valid},
                              reinterpret_cast<float*>(alone.output.pBuffer));
            // Compares bit by bit, without a tolerance: both sides are meant to run the same code
            // on the same input.
            ASSERT_EQ(std::memcmp(viaEffect.outputSamples.data(), alone.outputSamples.data(),
                                  alone.outputSamples.size() * sizeof(float)),
                      0)
                << "period " << period;
            // Two outputs that were never written would also be equal. No marker value left means
            // that all 960 samples were really produced.
            EXPECT_EQ(std::count(alone.outputSamples.begin(), alone.outputSamples.end(), ProcessCall::kUntouched), 0);
            EXPECT_EQ(viaEffect.output.u32ValidFrameCount, ProcessCall::kFrames);
            EXPECT_EQ(viaEffect.output.u32BufferFlags, BUFFER_VALID);
        }
    }
}

TEST_F(OrvaneAPOLFXTest, InterfaceMapAnswersInItsOrderWithOneIdentity)
{
    ComPtr<IUnknown> identity;
    ASSERT_EQ(apo_.As(&identity), S_OK);
    const IID* ids[] = {&IID_IOrvaneAPOLFX,     &IID_IAudioSystemEffects,  &__uuidof(IMMNotificationClient),
                        &IID_IAudioProcessingObjectRT, &IID_IAudioProcessingObject,
                        &IID_IAudioProcessingObjectConfiguration};
    // Asks for each interface and from there back for IUnknown. COM tells objects apart by that
    // pointer, so it has to be the same whichever interface is asked.
    for (const IID* id : ids) {
        ComPtr<IUnknown> face;
        ASSERT_EQ(apo_->QueryInterface(*id, &face), S_OK);
        ComPtr<IUnknown> back;
        ASSERT_EQ(face.As(&back), S_OK);
        EXPECT_EQ(back.Get(), identity.Get());
    }
    // IUnknown is the first entry's interface.
    ComPtr<IOrvaneAPOLFX> own;
    ASSERT_EQ(apo_.As(&own), S_OK);
    // Compares addresses, so this holds only while IOrvaneAPOLFX stays the first entry of the
    // interface map.
    EXPECT_EQ(static_cast<IUnknown*>(own.Get()), identity.Get());
    ComPtr<IUnknown> other;
    EXPECT_EQ(apo_->QueryInterface(IID_IClassFactory, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
}

TEST_F(OrvaneAPOLFXTest, RegistrationPropertiesAreACopyOfTheRecord)
{
    APO_REG_PROPERTIES* props = nullptr;
    ASSERT_EQ(apo_->GetRegistrationProperties(&props), S_OK);
    // The caller frees the record with CoTaskMemFree, so it has to be an allocation of its own;
    // handing out the global one would have it freed.
    EXPECT_NE(props, &g_OrvaneAPORegProperties);
    EXPECT_TRUE(IsEqualCLSID(props->clsid, CLSID_OrvaneAPOLFX));
    EXPECT_EQ(props->Flags, 13);
    EXPECT_STREQ(props->szFriendlyName, L"COrvaneAPOLFX");
    EXPECT_EQ(props->u32MaxInstances, 0xFFFFFFFFu);
    ASSERT_EQ(props->u32NumAPOInterfaces, 1u);
    EXPECT_TRUE(IsEqualIID(props->iidAPOInterfaceList[0], IID_IOrvaneAPOLFX));
    CoTaskMemFree(props);
    EXPECT_EQ(apo_->GetRegistrationProperties(nullptr), E_POINTER);
    // Starts at -1, so the 0 has to be written by the call.
    HNSTIME latency = -1;
    EXPECT_EQ(apo_->GetLatency(&latency), S_OK);
    EXPECT_EQ(latency, 0);
    // As many frames come out as go in, for any count asked here. The effect does not convert the
    // rate, which fits the zero latency above.
    EXPECT_EQ(rt_->CalcInputFrames(480), 480u);
    EXPECT_EQ(rt_->CalcOutputFrames(441), 441u);
    // Succeeds even here, where the object was never initialised.
    EXPECT_EQ(apo_->Reset(), S_OK);
}

}  // namespace
