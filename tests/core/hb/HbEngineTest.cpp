/*
 * Drives the engine through HbTestEngine and checks its tables, its output and its state fields
 * against fixed numbers or against a second engine fed the same input. Most tests pick a
 * configuration and a channel count, render noise or an impulse, and then look at the interleaved
 * left and right output. Requests made with hb_set stay pending until the next hb_process call, or
 * hb_apply_request, takes or withdraws them, so the order of setting, rendering and checking
 * matters throughout. Exact float equality is intended: the checks are on bits of arithmetic, not
 * on closeness.
 */
#include "core/hb/hb.h"
#include "core/hb/hb_fir_taps.h"
#include "core/hb/hb_layout.h"
#include "core/hb/hb_records.h"
#include "tests/core/hb/HbTestEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>

namespace {

// What the record of one configuration must hold. Both the table test and the centre filter test
// read it, so a change to the designed filters has to be carried over here.
struct RecordShape {
    int config;
    int size;
    // Counted in floats, while hb_buffer_size is in bytes: the longest, 7155, times 4 gives the
    // 28620 expected below.
    int length;
    int delays[HB_LINES];
    int fir_lengths[HB_FIRS];
    // All seven filters end to end, in filter order. In configuration 0 filter 3 starts at 16 + 16
    // + 16 = 48.
    const float* taps;
    // The sum of fir_lengths, for configuration 0 3 * 16 + 2 * 20 + 2 * 18 = 124.
    int tap_count;
};

const RecordShape kShapes[] = {
    {0, 243, 3588, {599, 871, 778, 1032}, {16, 16, 16, 20, 20, 18, 18}, hb_fir_taps_config0, 124},
    {1, 236, 3307, {550, 800, 715, 948}, {15, 15, 15, 19, 19, 17, 17}, hb_fir_taps_config1, 117},
    {2, 203, 2408, {399, 580, 518, 687}, {10, 10, 10, 13, 13, 12, 12}, hb_fir_taps_config2, 80},
    {16, 389, 7155, {1199, 1743, 1557, 2064}, {34, 34, 34, 42, 42, 38, 38}, hb_fir_taps_config16, 262},
    {17, 375, 6595, {1102, 1602, 1430, 1897}, {32, 32, 32, 40, 40, 36, 36}, hb_fir_taps_config17, 248},
};

TEST(HbTables, RecordsHoldTheirBlocksAndTheirStateFitsTheirLength)
{
    EXPECT_EQ(hb_buffer_size(), 28620);
    EXPECT_EQ(hb_state_size(), static_cast<int>(sizeof(hb_state)));
    // Counts the used slots, so that a record added to the table without a row in kShapes fails
    // here.
    int filled = 0;
    for (int slot = 0; slot < HB_CONFIG_SLOTS; ++slot) {
        if (hb_config_table[slot] == nullptr) {
            EXPECT_EQ(hb_length_table[slot], 0) << slot;
            continue;
        }
        ++filled;
        EXPECT_GT(hb_length_table[slot], 0) << slot;
    }
    EXPECT_EQ(filled, 5);

    for (const RecordShape& s : kShapes) {
        SCOPED_TRACE(s.config);
        const hb_coefs* record = hb_config_table[s.config];
        // Stops the test at a missing record, since the next statement reads through the pointer.
        ASSERT_NE(record, nullptr);
        const hb_record_view r = hb_read_record(record, s.config);
        EXPECT_EQ(r.size, s.size);
        EXPECT_EQ(hb_length_table[s.config], s.length);
        EXPECT_LE(s.length * 4, hb_buffer_size());
        // Runs on across the filters without restarting, because the expected taps are one flat
        // array; its final value shows that the record's lengths use up that array exactly.
        int tap = 0;
        for (int j = 0; j < HB_FIRS; ++j) {
            EXPECT_EQ(r.fir_length[j], s.fir_lengths[j]);
            for (int t = 0; t < r.fir_length[j]; ++t, ++tap)
                EXPECT_EQ(r.fir_taps[j][t], s.taps[tap]);
        }
        EXPECT_EQ(tap, s.tap_count);
        for (int i = 0; i < HB_LINES; ++i) {
            EXPECT_EQ(r.delay[i], s.delays[i]);
            // Each line has five feedback floats: four mixing weights and, as the fifth, its delay
            // plus the number of taps read from it. The sum is a small whole number, so the float
            // holds it exactly.
            EXPECT_EQ(r.feedback[5 * i + 4], static_cast<float>(s.delays[i] + r.taps_per_line));
        }
        // The planned layout has to fit the length the table announces, as the caller's buffer is
        // only known to hold that much.
        const hb_layout l = hb_plan_layout(r);
        EXPECT_LE(l.used_cells, s.length);
        EXPECT_LE(l.region.cells, HB_MAX_REGION_CELLS);
    }
}

// The centre alone reaches both ears alike until line 1 returns into the
// front right, D1 + 1 frames after the impulse.
TEST(HbProcess, CentreImpulseKeepsTheEarsEqualUntilLineOneReturns)
{
    // A power of two, so that multiplying by it only changes the exponent and the products below
    // can be compared exactly.
    const float a = 0.5f;
    for (const HbConfigCase& c : kHbConfigs) {
        SCOPED_TRACE(c.config);
        HbTestEngine e(c.config, 3);
        // Reaches a few frames past the expected first difference at d1 + 1.
        const int frames = c.d1 + 10;
        std::vector<float> in(3 * static_cast<std::size_t>(frames));
        // With three channels the order is front left, centre, front right, so this is the centre
        // sample of frame 0.
        in[1] = a;
        const std::vector<float> out = e.Render(in, frames);
        // The weight of the centre's current value in the left ear's sum. The filters read nothing
        // newer than two frames back, so in frame 0 no other term contributes, and the right ear
        // must show the same number.
        const float first = hb_read_record(hb_config_table[c.config], c.config).output_sections[3];
        EXPECT_EQ(out[0], a * first);
        EXPECT_EQ(out[1], a * first);
        // Stays -1 if the ears never part, which fails the comparison after the loop.
        int firstDifference = -1;
        for (int n = 0; n < frames && firstDifference < 0; ++n)
            if (out[2 * n] != out[2 * n + 1])
                firstDifference = n;
        EXPECT_EQ(firstDifference, c.d1 + 1);
    }
    // The first output of configuration 0 is the value the design gives.
    HbTestEngine e(0, 3);
    EXPECT_EQ(e.Render({0.0f, a, 0.0f}, 1)[0], a * 0.27835083f);
}

// The centre filter's taps fall on the even delays 2 ... 2N; through the ear
// sum section (0.5, 1, 0.5) tap t appears alone at frame 2t + 3.
TEST(HbProcess, CentreFilterTapsLieOnEvenDelays)
{
    for (const RecordShape& s : kShapes) {
        SCOPED_TRACE(s.config);
        HbTestEngine e(s.config, 1);
        // The centre is filter 0, so its taps are the first n0 of the flat array.
        const int n0 = s.fir_lengths[0];
        // Ends long before the first line return: configuration 16 renders 2 * 34 + 8 = 76 frames
        // and its shortest delay is 1199.
        const int frames = 2 * n0 + 8;
        std::vector<float> in(static_cast<std::size_t>(frames));
        in[0] = 1.0f;
        const std::vector<float> out = e.Render(in, frames);
        // The odd frames hold one tap each; the even ones between them mix halves of two
        // neighbours. With 16 taps the last, t = 15, is read at frame 33.
        for (int t = 0; t < n0; ++t) {
            EXPECT_EQ(out[2 * (2 * t + 3)], s.taps[t]) << "tap " << t;
            EXPECT_EQ(out[2 * (2 * t + 3) + 1], s.taps[t]) << "tap " << t;
        }
        // The last tap's trailing half falls on frame 2 * n0 + 2, so from here on the output must
        // be exactly zero.
        for (int n = 2 * n0 + 4; n < frames; ++n)
            EXPECT_EQ(out[2 * n], 0.0f) << n;
    }
}

TEST(HbProcess, FreshEngineHasNoChannelsAndRendersSilenceWithoutReadingInput)
{
    HbTestEngine e;
    const float in[1] = {1.0f};  // would be overrun if the engine read any frame
    // Filled with ones, so that a zero afterwards proves the engine wrote it.
    std::vector<float> out(2 * 500, 1.0f);
    hb_process(&e.state, in, out.data(), 500);
    for (float v : out)
        ASSERT_EQ(v, 0.0f);
}

// A change to zero channels clears the lines, and from then on the input is
// not read at all.
TEST(HbProcess, ZeroChannelsRenderSilenceWithoutReadingInput)
{
    HbTestEngine e(0, 7);
    // Fills the lines with sound first; otherwise the silence below would not show that they were
    // cleared.
    e.Render(HbNoise(7 * 480, 11), 480);
    hb_set(&e.state, HB_PARAM_CHANNELS, 0);
    const float in[1] = {1.0f};
    std::vector<float> out(2 * 480, 1.0f);
    hb_process(&e.state, in, out.data(), 480);
    EXPECT_EQ(e.state.channels, 0);
    for (float v : out)
        ASSERT_EQ(v, 0.0f);
}

// One request the engine must turn down. A single wrong field is enough, and the other field is
// then left valid to show which one is at fault.
struct BadRequest {
    const char* name;
    int config;
    int channels;
};

TEST(HbRequest, InvalidRequestsAreWithdrawnWithoutAReset)
{
    const BadRequest cases[] = {
        {"empty slot", 3, 3},     {"slot 15", 15, 3},     {"below range", -1, 3},
        {"above range", 18, 3},   {"eight channels", 0, 8}, {"negative channels", 0, -1},
        {"both wrong", 5, 9},
    };
    for (const BadRequest& c : cases) {
        SCOPED_TRACE(c.name);
        // Gets the same input as e but never the bad request, so any reset or change of filters in
        // e shows up as a difference between the two.
        HbTestEngine reference(0, 3);
        HbTestEngine e(0, 3);
        const std::vector<float> noise = HbNoise(3 * 700, 5);
        reference.Render(noise, 700);
        e.Render(noise, 700);

        hb_set(&e.state, HB_PARAM_CONFIG, c.config);
        hb_set(&e.state, HB_PARAM_CHANNELS, c.channels);
        // Until the next render the bad values remain readable through hb_get; only rendering puts
        // the request back to the values in use.
        EXPECT_FALSE(hb_request_valid(&e.state));
        EXPECT_EQ(hb_get(&e.state, HB_PARAM_CONFIG), c.config);
        const std::vector<float> more = HbNoise(3 * 300, 6);
        // The lines still carry the first 700 frames, so equal output means that the memory
        // survived as well as the settings.
        EXPECT_EQ(e.Render(more, 300), reference.Render(more, 300));
        EXPECT_EQ(hb_get(&e.state, HB_PARAM_CONFIG), 0);
        EXPECT_EQ(hb_get(&e.state, HB_PARAM_CHANNELS), 3);
        EXPECT_EQ(e.state.config, 0);
        EXPECT_EQ(e.state.channels, 3);
    }
}

TEST(HbRequest, SameRequestKeepsTheReverberationAndAChannelChangeCutsIt)
{
    const std::vector<float> noise = HbNoise(5 * 1000, 9);
    HbTestEngine reference(0, 5);
    reference.Render(noise, 1000);
    const std::vector<float> tail = reference.RenderSilence(2000);
    // Makes sure there is still sound 1500 frames into the tail. Were it silent by then, the zero
    // checks further down would prove little.
    ASSERT_NE(tail[2 * 1500], 0.0f);

    HbTestEngine same(0, 5);
    same.Render(noise, 1000);
    // Asks for what is already in use, which must not count as a change.
    hb_set(&same.state, HB_PARAM_CONFIG, 0);
    hb_set(&same.state, HB_PARAM_CHANNELS, 5);
    EXPECT_TRUE(hb_request_valid(&same.state));
    EXPECT_EQ(same.RenderSilence(2000), tail);

    HbTestEngine changed(0, 5);
    changed.Render(noise, 1000);
    // Both counts are valid, yet a different one empties the lines; the silence that follows must
    // therefore be exact.
    hb_set(&changed.state, HB_PARAM_CHANNELS, 7);
    for (float v : changed.RenderSilence(2000))
        ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(changed.state.channels, 7);
    // The reset puts the cursor back at the start of the buffer and it moves one cell a frame.
    // Without the reset it would stand at 1000 + 2000 = 3000.
    EXPECT_EQ(changed.state.cursor, changed.state.buf + 2000);

    HbTestEngine otherRate(0, 5);
    otherRate.Render(noise, 1000);
    // A change of configuration alone, with the channels kept at five, must cut the tail too.
    hb_set(&otherRate.state, HB_PARAM_CONFIG, 1);
    for (float v : otherRate.RenderSilence(2000))
        ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(otherRate.state.length, 3307);
}

TEST(HbRequest, ZeroFramesAppliesAPendingRequestAndWritesNothing)
{
    HbTestEngine e(0, 2);
    e.Render(HbNoise(2 * 800, 3), 800);
    hb_set(&e.state, HB_PARAM_CONFIG, 16);
    // Any value the engine would not produce by itself serves here; it must still be there after
    // both calls.
    float out[2] = {7.0f, 7.0f};
    const float in[1] = {0.0f};
    hb_process(&e.state, in, out, 0);
    EXPECT_EQ(out[0], 7.0f);
    EXPECT_EQ(out[1], 7.0f);
    EXPECT_EQ(e.state.config, 16);
    EXPECT_EQ(e.state.length, 7155);
    EXPECT_EQ(e.state.cursor, e.state.buf);
    // Only the cells within the new length are checked, as they are the ones this configuration
    // uses.
    for (int i = 0; i < e.state.length; ++i)
        ASSERT_EQ(e.buffer[i], 0.0f) << i;

    hb_set(&e.state, HB_PARAM_CHANNELS, 5);
    // A negative frame count behaves like zero: the pending channel change is taken and nothing is
    // written.
    hb_process(&e.state, in, out, -3);
    EXPECT_EQ(e.state.channels, 5);
    EXPECT_EQ(out[0], 7.0f);
}

// Runs long enough for the buffer's wrap point to pass through every stretch
// and checks that nothing beyond the configuration's length is touched.
TEST(HbProcess, StateStaysWithinTheConfigurationLength)
{
    for (const HbConfigCase& c : kHbConfigs) {
        SCOPED_TRACE(c.config);
        HbTestEngine e;
        hb_set(&e.state, HB_PARAM_CONFIG, c.config);
        hb_set(&e.state, HB_PARAM_CHANNELS, 7);
        // Applied by hand so that state.length is already that of this configuration when the
        // guard cells are laid behind it.
        hb_apply_request(&e.state);
        // A NaN serves both ways: a stray write replaces it in its cell, and a stray read spreads
        // through the sums and passes the output clamp, which leaves a NaN alone.
        const float guard = std::numeric_limits<float>::quiet_NaN();
        for (std::size_t i = static_cast<std::size_t>(e.state.length); i < e.buffer.size(); ++i)
            e.buffer[i] = guard;
        // Two full passes and a part of a third; configuration 0 renders 2 * 3588 + 333 = 7509
        // frames.
        const int frames = 2 * e.state.length + 333;
        const std::vector<float> out = e.Render(HbNoise(7 * static_cast<std::size_t>(frames), 21), frames);
        for (std::size_t i = static_cast<std::size_t>(e.state.length); i < e.buffer.size(); ++i)
            ASSERT_TRUE(std::isnan(e.buffer[i])) << i;
        for (float v : out)
            ASSERT_TRUE(std::isfinite(v));
    }
}

// Splitting a stream into calls of any size changes nothing.
TEST(HbProcess, CallSizeDoesNotChangeTheResult)
{
    // More than the longest configuration length, 7155, so the wrap point is crossed in each of
    // them.
    const int frames = 9000;
    const std::vector<float> in = HbNoise(7 * static_cast<std::size_t>(frames), 77);
    for (const HbConfigCase& c : kHbConfigs) {
        SCOPED_TRACE(c.config);
        HbTestEngine whole(c.config, 7);
        const std::vector<float> expected = whole.Render(in, frames);
        for (int chunk : {1, 7, 480, 1031}) {
            HbTestEngine pieces(c.config, 7);
            std::vector<float> out(2 * static_cast<std::size_t>(frames));
            for (int n = 0; n < frames; n += chunk) {
                // The last call takes what is left: with chunks of 480 it is 9000 - 18 * 480 = 360
                // frames.
                const int count = std::min(chunk, frames - n);
                // Input moves on by seven floats a frame and output by two.
                hb_process(&pieces.state, in.data() + 7 * n, out.data() + 2 * n, count);
            }
            ASSERT_EQ(out, expected) << "chunk " << chunk;
        }
    }
}

// Each channel count reads its frame onto the roles like the seven-channel
// frame on the right.
TEST(HbProcess, ChannelCountsSpreadOverTheRoles)
{
    struct Case {
        int channels;
        // Positions past `channels` are filled with zeros by the initialiser and are not read.
        int roleOf[7];  // seven-channel position fed by each input position, -1 none
    };
    const Case cases[] = {
        {1, {1}},
        {2, {0, 2}},
        {3, {0, 1, 2}},
        {4, {0, 1, 2, 56}},  // 56: both rear roles
        {5, {0, 1, 2, 5, 6}},
        {6, {0, 1, 2, 3, 4, 56}},
    };
    const int frames = 2500;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        const std::vector<float> in = HbNoise(static_cast<std::size_t>(c.channels) * frames, 40 + c.channels);
        // Starts as zeros, so roles that no input position feeds stay silent in the seven-channel
        // engine.
        std::vector<float> wide(7 * static_cast<std::size_t>(frames));
        for (int n = 0; n < frames; ++n) {
            for (int pos = 0; pos < c.channels; ++pos) {
                const float v = in[static_cast<std::size_t>(n) * c.channels + pos];
                if (c.roleOf[pos] == 56) {
                    wide[7 * n + 5] = v;
                    wide[7 * n + 6] = v;
                } else {
                    wide[7 * n + c.roleOf[pos]] = v;
                }
            }
        }
        HbTestEngine narrow(0, c.channels);
        HbTestEngine full(0, 7);
        EXPECT_EQ(narrow.Render(in, frames), full.Render(wide, frames));
    }
}

// A first frame of three channels whose output, before the clamp, is exactly
// `target` on both ears: with nothing in the past that output is the centre
// gain times the centre sample plus the front gain times the front sample.
std::vector<float> FrameGiving(float target)
{
    // Both gains belong to configuration 0, so the frames returned are of use to an engine of that
    // configuration only.
    const float centreGain = 0.27835083f;
    const float frontGain = 0.4124756f;
    // Rounding can make the sum step over the target for one front sample; another front shifts
    // the rounding and may hit it.
    for (float front : {0.0f, 1.0f, 0.5f, 0.25f, -1.0f, -0.5f}) {
        // Solves for the centre as a starting point: for a target of 0.25 and a silent front this
        // is about 0.898.
        float centre = (target - frontGain * front) / centreGain;
        for (int step = 0; step < 400; ++step) {
            const float sum = centreGain * centre + frontGain * front;
            if (sum == target)
                return {front, centre, front};
            // Moves to the neighbouring float on the side of the target; 10 and -10 only give the
            // direction. If two neighbours straddle the target the search swings between them
            // until its steps run out.
            centre = std::nextafter(centre, sum < target ? 10.0f : -10.0f);
        }
    }
    // Reports the failure in the running test, then returns silence so that the caller still has a
    // valid frame.
    ADD_FAILURE() << "no frame gives " << target;
    return {0.0f, 0.0f, 0.0f};
}

TEST(HbProcess, OutputClamp)
{
    struct Case {
        float before;
        float after;
    };
    // The two limits differ: 0.9999847412109375 itself is already replaced, while its negative is
    // kept and only values below it become -1.
    const Case cases[] = {
        {1.0f, 0.999969482421875f},
        {0.9999847412109375f, 0.999969482421875f},
        {1.5f, 0.999969482421875f},
        {0.99998f, 0.99998f},  // between the two upper numbers: unchanged
        {0.999969482421875f, 0.999969482421875f},
        {-0.9999847412109375f, -0.9999847412109375f},
        {-1.0f, -1.0f},
        {-1.5f, -1.0f},
        {0.25f, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        HbTestEngine e(0, 3);
        const std::vector<float> out = e.Render(FrameGiving(c.before), 1);
        EXPECT_EQ(out[0], c.after);
        EXPECT_EQ(out[1], c.after);
    }
    HbTestEngine e(0, 3);
    // Both comparisons of the clamp are false for a NaN, so it reaches the output unchanged.
    const std::vector<float> out = e.Render({0.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f}, 1);
    EXPECT_TRUE(std::isnan(out[0]));
}

TEST(HbAssertions, CallingMistakesAreReportedAndChangeNothing)
{
    HbTestEngine e(0, 2);
    // One engine serves all cases, so the state is compared with this copy after each call.
    const hb_state before = e.state;
    float out[4] = {3.0f, 3.0f, 3.0f, 3.0f};
    const float in[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    struct Case {
        const char* expression;
        // A plain function pointer, which works because the lambdas below capture nothing; what
        // they need comes in as arguments.
        void (*call)(HbTestEngine&, const float*, float*);
    };
    const Case cases[] = {
        {"hb", [](HbTestEngine&, const float*, float*) { hb_set(nullptr, 0, 1); }},
        {"0 <= arg && arg < N_SETTABLE",
         [](HbTestEngine& x, const float*, float*) { hb_set(&x.state, 2, 1); }},
        {"0 <= arg && arg < N_SETTABLE",
         [](HbTestEngine& x, const float*, float*) { EXPECT_EQ(hb_get(&x.state, -1), 0); }},
        {"buf", [](HbTestEngine& x, const float*, float*) { hb_init(&x.state, nullptr); }},
        {"v_hb", [](HbTestEngine&, const float* i, float* o) { hb_process(nullptr, i, o, 2); }},
        {"in", [](HbTestEngine& x, const float*, float* o) { hb_process(&x.state, nullptr, o, 2); }},
        {"out", [](HbTestEngine& x, const float* i, float*) { hb_process(&x.state, i, nullptr, 2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        testing::internal::CaptureStderr();
        c.call(e, in, out);
        const std::string report = testing::internal::GetCapturedStderr();
        const std::string expected = std::string("Assertion failed: ") + c.expression + ", file hb\\hb, line ";
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test and leaves the line number in the report open.
        EXPECT_EQ(report.rfind(expected, 0), 0u) << report;
        EXPECT_EQ(std::memcmp(&e.state, &before, sizeof before), 0);
        EXPECT_EQ(out[0], 3.0f);
    }
}

}  // namespace
