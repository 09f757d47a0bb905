// Behaviour of the matrix decoder at its edges and in steady steering.
#include "tests/core/upmix/DecoderHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <utility>

using namespace upmix_test;

namespace {

// Drives a decoder through DecoderHarness with constant or noise stereo input and compares its
// state and output slots with expected values. The tests build a harness from a mode word and
// optional flags, then feed it with Run, which takes interleaved frames, or with Feed, which takes
// a number of blocks and a generator of frame pairs. A configuration is taken up while processing,
// so State() shows the effect of a new mode only after the next Run. Slots the decoder leaves
// alone read back as kUnwritten.
constexpr int kRate48k = 2;
// Goes into ModeWord and also indexes kRateTable in the autobalance test, so both must number the
// rates alike.
constexpr int kRate32k = 0;
// A configuration number from 0 to 15, not a channel count; it also selects the word in
// kOutputLayoutWords.
constexpr int kSevenOutputs = 9;
constexpr uint16_t kMovie = ModeWord(kSevenOutputs, 3, kRate48k);
// Dimension 7 in the flags word; dimension 0 would turn the surround filter off.
constexpr uint16_t kNeutralDimension = 7 << kFlagDimensionShift;

// Frame k lands at 2k and 2k + 1, so Stereo(8, l, r) holds 16 values, which is one decoder block.
std::vector<double> Stereo(size_t frames, double l, double r)
{
    std::vector<double> v(frames * 2);
    for (size_t k = 0; k < frames; ++k) {
        v[2 * k] = l;
        v[2 * k + 1] = r;
    }
    return v;
}

// Takes a ratio of amplitudes, not of powers: a ratio of 10 gives 20 dB.
double Db(double ratio) { return 20.0 * std::log10(ratio); }

TEST(MatrixDecoderCommands, ReportTheirStatus)
{
    DecoderHarness h(kMovie);
    h.Run(Stereo(8, 0.1, 0.1));
    EXPECT_EQ(h.lastStatus, kDecoderProcessed);

    MatrixDecoder& d = h.decoder;
    // Seeded with a different status and a non-null pointer, so the checks after the reset pass
    // only if Execute writes both fields.
    DecoderResult result{-5, &result};
    d.Execute(DecoderCommand{DECODER_RESET, nullptr}, result);
    EXPECT_EQ(result.status, kDecoderResetRequested);
    EXPECT_EQ(result.reserved, nullptr);
    EXPECT_EQ(h.State().initMarker, 0);

    // A valid configuration goes along with each code, so only the code itself can cause the
    // refusal.
    for (int16_t code : {int16_t{1}, int16_t{9}, int16_t{11}, int16_t{-1}}) {
        d.Execute(DecoderCommand{code, &h.Config()}, result);
        EXPECT_EQ(result.status, -1) << code;
        EXPECT_EQ(static_cast<uint32_t>(result.status), 0xFFFFFFFFu);
    }
    // Processing without a configuration is refused, not dereferenced.
    d.Execute(DecoderCommand{DECODER_PROCESS, nullptr}, result);
    EXPECT_EQ(result.status, kDecoderUnknownCommand);
    // Still 0 from the reset above: a refused command must not initialise the decoder on its way
    // out.
    EXPECT_EQ(h.State().initMarker, 0);
}

TEST(MatrixDecoderReset, FirstBlockIsSilentAndTheSecondReachesTheFirstTargets)
{
    DecoderHarness h(kMovie);
    Noise n(7);
    std::vector<double> stereo(16);
    for (double& v : stereo)
        v = 0.5 * n.Next();
    const std::vector<double> out = h.Run(std::vector<double>(stereo.begin(), stereo.begin() + 16), 1);
    for (int k = 0; k < kBlockFrames; ++k) {
        for (int slot : {SLOT_L, SLOT_C, SLOT_R, SLOT_LS, SLOT_RS, SLOT_LB, SLOT_RB})
            EXPECT_EQ(out[k * SLOT_COUNT + slot], 0.0);
    }
    // The steps after block 1 are an eighth of the targets; block 2 glides
    // the coefficients there in eight equal steps.
    double step[kCoefCount];
    // The steps are copied now because the second Run may replace them with steps towards its own
    // targets.
    for (int i = 0; i < kCoefCount; ++i) {
        EXPECT_EQ(h.State().coef[i], 0.0);
        step[i] = h.State().coefStep[i];
    }
    // Without one clearly non-zero step the comparison below could pass with every coefficient
    // stuck at 0.
    EXPECT_GT(std::fabs(step[0]), 0.01);
    h.Run(stereo, 1);
    for (int i = 0; i < kCoefCount; ++i)
        EXPECT_NEAR(h.State().coef[i], 8.0 * step[i], 1e-12) << i;
}

TEST(MatrixDecoderReset, BlockCountZeroConfiguresButWritesNothing)
{
    for (int16_t blocks : {int16_t{0}, int16_t{-3}}) {
        DecoderHarness h(kMovie);
        h.Run(Stereo(480, 0.3, -0.2));
        // Proves that the sound left something to clear; otherwise the zero envelope after the
        // reset would show nothing.
        ASSERT_NE(h.State().envL, 0.0);
        h.RequestReset();
        // Even with no block to process, this call must do the whole configuration: the marker is
        // set again and the state returns to its starting values. A negative count behaves like 0.
        const std::vector<double> out = h.Run(Stereo(8, 0.3, -0.2), blocks);
        EXPECT_EQ(h.lastStatus, kDecoderProcessed);
        EXPECT_EQ(h.State().initMarker, kInitialisedMarker);
        EXPECT_EQ(h.State().envL, 0.0);
        EXPECT_EQ(h.State().inputGainL, kInputGainRest);
        EXPECT_EQ(h.State().cancelC, 0.0707106781);
        for (double v : out)
            EXPECT_EQ(v, kUnwritten);
    }
}

// Every output configuration writes exactly the slots of its layout, and
// slot 5 (LFE) never.
TEST(MatrixDecoderOutput, WritesTheSlotsOfTheLayoutAndNeverTheLfe)
{
    for (int config = 0; config < 16; ++config) {
        DecoderHarness h(ModeWord(config, 1, kRate48k));
        const std::vector<double> out = h.Run(Stereo(16, 0.4, 0.1));
        const uint16_t layout = kOutputLayoutWords[config];
        for (int k = 0; k < 16; ++k) {
            for (int slot = 0; slot < SLOT_COUNT; ++slot) {
                // The layout word is read from its top bit down: slot 0 is bit 15, slot 5 is bit
                // 10.
                const bool written = (layout >> (15 - slot)) & 1;
                // Silence counts as written, since the first block after a reset yields 0.0; the
                // test therefore relies on kUnwritten being a value the decoder does not produce.
                EXPECT_EQ(out[k * SLOT_COUNT + slot] != kUnwritten, written)
                    << "config " << config << " slot " << slot;
            }
            // Checked apart from the layout, because a table word with the LFE bit set would
            // satisfy the comparison above.
            EXPECT_EQ(out[k * SLOT_COUNT + SLOT_LFE], kUnwritten);
        }
    }
}

TEST(MatrixDecoderOutput, MonoSurroundFilterFeedsBothSurroundsAndSilencesTheBacks)
{
    DecoderHarness h(ModeWord(kSevenOutputs, 0, kRate48k));
    Noise n(3);
    const std::vector<double> out = h.Feed(120, [&](int) {
        const double a = n.Next(), b = n.Next();
        // The sum of the pair is a and the difference is 0.6 b, so the input has both a center and
        // a surround part.
        return std::pair{0.5 * a + 0.3 * b, 0.5 * a - 0.3 * b};
    });
    EXPECT_EQ(h.State().surroundFilter, 2);
    // Rules out silence, for which the equality of the two surrounds below would hold trivially.
    EXPECT_GT(SlotRms(out, SLOT_LS), 0.01);
    for (size_t k = 0; k < out.size() / SLOT_COUNT; ++k) {
        EXPECT_EQ(out[k * SLOT_COUNT + SLOT_RS], out[k * SLOT_COUNT + SLOT_LS]);
        // Exactly 0.0 and not kUnwritten: the backs belong to this layout, so they must be written
        // as silence.
        EXPECT_EQ(out[k * SLOT_COUNT + SLOT_LB], 0.0);
        EXPECT_EQ(out[k * SLOT_COUNT + SLOT_RB], 0.0);
    }
}

TEST(MatrixDecoderOutput, PanoramaSkipsTheShelf)
{
    // Each call starts a new harness and the same noise seed, so two outputs can differ only
    // through the flags.
    const auto run = [](uint16_t flags) {
        DecoderHarness h(ModeWord(kSevenOutputs, 7, kRate48k), static_cast<uint16_t>(flags | kNeutralDimension));
        Noise n(5);
        return h.Feed(120, [&](int) {
            const double a = n.Next(), b = n.Next();
            return std::pair{0.6 * a, 0.2 * a + 0.4 * b};
        });
    };
    // Panorama alone, panorama with the shelf bit, and the shelf alone.
    const std::vector<double> panorama = run(kFlagPanorama);
    EXPECT_EQ(run(kFlagPanorama | kFlagShelf), panorama);
    // Shows that the shelf bit does change the output without panorama; otherwise the equality
    // above would prove nothing.
    EXPECT_NE(run(kFlagShelf), run(0));
}

TEST(MatrixDecoderConfigure, DimensionSettingsSelectRotationAndFade)
{
    struct Case {
        int dimension;
        int index;
        // A negative value means that the fade is not checked for this dimension.
        double fade;
        int surroundFilter;  // in the custom mode with the shelf bit set
    };
    // The listed fades follow d / 4 at the low end and (d - 10) / 4 at the high end: 3 gives 0.75,
    // 11 gives 0.25 and 15 gives 1.25, so the weight may exceed 1. Dimensions 0 and 3 expect no
    // surround filter although the shelf bit is set.
    const Case cases[] = {
        {0, 3, 0.0, 0}, {3, 0, 0.75, 0}, {4, 0, -1, 1},  {7, 3, -1, 1},
        {10, 6, -1, 1}, {11, 6, 0.25, 1}, {14, 3, 1.0, 1}, {15, 2, 1.25, 1},
    };
    for (const Case& c : cases) {
        DecoderHarness h(ModeWord(kSevenOutputs, 7, kRate48k),
                         static_cast<uint16_t>(kFlagShelf | (c.dimension << kFlagDimensionShift)));
        h.Run(Stereo(8, 0.1, 0.1));
        EXPECT_EQ(h.State().dimension, c.dimension);
        EXPECT_EQ(h.State().dimensionIndex, c.index) << c.dimension;
        if (c.fade >= 0) {
            // Exact comparison works because the expected fades are multiples of a quarter, which
            // a double holds exactly.
            EXPECT_EQ(h.State().fadeWeight, c.fade) << c.dimension;
        }
        EXPECT_EQ(h.State().surroundFilter, c.surroundFilter) << c.dimension;
    }
}

TEST(MatrixDecoderConfigure, ModeTableAndInvertedMatrixRule)
{
    struct Case {
        int mode;
        uint16_t flags;
        int autobalanceOff, surroundFilter, tableSet, outputConfig, rearPolarity, inverted;
    };
    // Sets many flags at once to show which ones a mode ignores: mode 1 still expects autobalance
    // on and no surround filter.
    const uint16_t all = 0x1FFF;
    // In mode 2 panorama alone selects table set 2, but with the inverted matrix added the set is
    // 3, so the inverted matrix wins. Wherever it is in force, autobalance is off and the rear
    // polarity is 0. Modes 5, 8, 9 and 10 replace the requested output configuration 9 with their
    // own.
    const Case cases[] = {
        {0, all, 0, 2, 0, 9, 0, 0},
        {1, all, 0, 0, 1, 9, 0, 0},
        {2, kNeutralDimension, 1, 1, 1, 9, 0, 0},
        {2, kFlagPanorama | kNeutralDimension, 1, 1, 2, 9, 0, 0},
        {2, kFlagInvertedMatrix | kFlagPanorama, 1, 0, 3, 9, 0, 1},
        {3, all & ~kFlagInvertedMatrix, 0, 0, 1, 9, 1, 0},
        {3, kFlagInvertedMatrix, 1, 0, 3, 9, 0, 1},
        {4, all, 1, 1, 1, 9, 0, 0},
        {5, 0, 1, 0, 1, 3, 0, 0},
        {6, all, 0, 0, 1, 9, 0, 0},  // right after a reset: as mode 1
        {7, kFlagAutobalanceOff | kFlagShelf | kFlagRearPolarity | kFlagInvertedMatrix | kNeutralDimension, 1, 1,
         1, 9, 1, 0},
        {8, 0, 1, 0, 3, 3, 0, 1},
        {9, 0, 1, 0, 1, 6, 0, 0},
        {10, 0, 1, 0, 3, 7, 0, 1},
        {15, all, 0, 0, 1, 9, 0, 0},
    };
    for (const Case& c : cases) {
        // A new harness for each row is essential: modes 6 and 15 keep what came before, so a
        // shared one would make their results depend on the row order.
        DecoderHarness h(ModeWord(kSevenOutputs, c.mode, kRate48k), c.flags);
        h.Run(Stereo(8, 0.1, 0.1));
        const MatrixDecoderState& s = h.State();
        EXPECT_EQ(s.autobalanceOff, c.autobalanceOff) << c.mode;
        EXPECT_EQ(s.surroundFilter, c.surroundFilter) << c.mode;
        EXPECT_EQ(s.tableSet, c.tableSet) << c.mode;
        EXPECT_EQ(s.outputConfig, c.outputConfig) << c.mode;
        EXPECT_EQ(s.rearPolarity, c.rearPolarity) << c.mode;
        EXPECT_EQ(s.invertedMatrix, c.inverted) << c.mode;
    }
    // Modes 6 and 11..15 keep the previous choice.
    DecoderHarness h(ModeWord(kSevenOutputs, 0, kRate48k));
    h.Run(Stereo(8, 0.1, 0.1));
    // The same harness goes on without a reset. Mode 0 came first because its filter 2 and table
    // set 0 differ from the 0 and 1 that mode 12 would show if it fell back to mode 1.
    h.Config().modeWord = ModeWord(kSevenOutputs, 12, kRate48k);
    h.Run(Stereo(8, 0.1, 0.1));
    EXPECT_EQ(h.State().surroundFilter, 2);
    EXPECT_EQ(h.State().tableSet, 0);
}

TEST(MatrixDecoderSteering, SilenceSettlesAtTheRestGain)
{
    DecoderHarness h(kMovie);
    h.Feed(600, [](int) { return std::pair{0.0, 0.0}; });
    const MatrixDecoderState& s = h.State();
    for (double g : {s.cancelL, s.cancelR, s.cancelC, s.cancelS})
        EXPECT_NEAR(g, kRestGain, 1e-10);
    EXPECT_EQ(s.lrControl, 0.0);
    EXPECT_EQ(s.csControl, 0.0);
    const SteeringTableSet& t = kSteeringTableSets[1];
    for (int i = 0; i < kCoefCount; ++i) {
        // Rebuilds each coefficient from its table row: the base, the four cancel terms at the
        // rest gain and the two steering terms at their current values. The tolerance is wider
        // than for the gains because their small errors add up here.
        const double rest = t.base[i] + kRestGain * (t.cancelL[i] + t.cancelR[i] + t.cancelC[i] + t.cancelS[i]) +
                            s.steerX * t.steerX[i] + s.steerY * t.steerY[i];
        EXPECT_NEAR(s.coef[i], rest, 1e-9) << i;
    }
}

TEST(MatrixDecoderSteering, LeftOnlyInputSteersLeft)
{
    DecoderHarness h(ModeWord(kSevenOutputs, 1, kRate48k));
    Noise n(11);
    // 12000 blocks of 8 frames are two seconds at 48 kHz, time for the slow controls to settle.
    h.Feed(12000, [&](int) { return std::pair{0.5 * n.Next(), 0.0}; });
    const MatrixDecoderState& s = h.State();
    EXPECT_GT(s.lrControl, 0.99);
    EXPECT_NEAR(s.cancelL, 0.97, 0.01);
    EXPECT_LT(s.cancelR, 0.006);
    // Little of the left input is left in C, R and the surrounds.
    EXPECT_GT(s.coef[0], 0.45);
    // A tenth is 20 dB down: with coef[0] at 0.45, each of these must stay below 0.045.
    for (int i : {2, 4, 6, 8})
        EXPECT_LT(std::fabs(s.coef[i]), 0.1 * s.coef[0]) << i;
}

TEST(MatrixDecoderSteering, InvertedInputsMoveTheSurroundsToTheBacks)
{
    DecoderHarness h(kMovie);
    Noise n(13);
    h.Feed(12000, [&](int) {
        const double a = 0.5 * n.Next();
        // The sum of this pair is exactly zero, which drives csControl to its negative end.
        return std::pair{a, -a};
    });
    const MatrixDecoderState& s = h.State();
    EXPECT_LT(s.csControl, -0.99);
    EXPECT_NEAR(s.backAmount, 1.0, 0.02);
    EXPECT_NEAR(s.backSideGain, 0.398, 0.02);   // about -8 dB
    EXPECT_NEAR(s.backRearGain, 1.259, 0.01);   // about +2 dB
}

// The intended outputs dominate once the steering has settled.
TEST(MatrixDecoderSteering, SumSteersToTheCenterAndDifferenceToTheSurrounds)
{
    struct Case {
        const char* name;
        double rightSign;
        std::vector<int> intended;
        std::vector<int> others;
        double minimumDb;
    };
    const Case cases[] = {
        {"sum", 1.0, {SLOT_C}, {SLOT_L, SLOT_R, SLOT_LS, SLOT_RS, SLOT_LB, SLOT_RB}, 20.0},
        {"difference", -1.0, {SLOT_LS, SLOT_RS, SLOT_LB, SLOT_RB}, {SLOT_L, SLOT_C, SLOT_R}, 20.0},
    };
    for (const Case& c : cases) {
        DecoderHarness h(ModeWord(kSevenOutputs, 1, kRate48k));
        Noise n(17);
        const std::vector<double> out = h.Feed(12000, [&](int) {
            const double a = 0.5 * n.Next();
            return std::pair{a, c.rightSign * a};
        });
        // The weakest intended output is set against the loudest other one, so a single bad slot
        // fails the case. If the others are all silent the ratio is infinite and passes; if
        // everything is silent it is NaN and fails.
        double weakest = 1.0, loudest = 0.0;
        for (int slot : c.intended)
            weakest = std::fmin(weakest, SlotRms(out, slot));
        for (int slot : c.others)
            loudest = std::fmax(loudest, SlotRms(out, slot));
        const double separation = Db(weakest / loudest);
        std::printf("%s: separation %.1f dB\n", c.name, separation);
        RecordProperty(std::string(c.name) + "_separation_db", std::to_string(separation));
        EXPECT_GT(separation, c.minimumDb) << c.name;
    }
}

TEST(MatrixDecoderSteering, AutobalanceMovesOnlyWhileCenteredThenHolds)
{
    DecoderHarness h(ModeWord(kSevenOutputs, 1, kRate32k));
    const RateCoefficients& rate = kRateTable[kRate32k];
    Noise n(19);

    // Centered and balanced: the gains stay.
    h.Feed(3000, [&](int) {
        const double a = 0.4 * n.Next();
        return std::pair{a, a};
    });
    EXPECT_EQ(h.State().inputGainL, kInputGainRest);
    EXPECT_EQ(h.State().inputGainR, kInputGainRest);

    // Centered with the left louder: the left gain falls, the sum stays.
    h.Feed(3000, [&](int) {
        const double a = 0.4 * n.Next();
        return std::pair{1.2 * a, a};
    });
    // Proves at least 100 steps of movement, which the relaxing check at the end needs as room.
    EXPECT_LT(h.State().inputGainL, kInputGainRest - 100 * rate.autobalanceStep);
    EXPECT_NEAR(h.State().inputGainL + h.State().inputGainR, 2 * kInputGainRest, 1e-12);
    // The last block was still centered, so the hold has not begun to count down.
    EXPECT_EQ(h.State().holdCounter, rate.holdBlocks);

    // Not centered (once the envelopes have left the center): held for the
    // hold length after the last centered block, then relaxing one step a block.
    const auto uncorrelated = [&](int) { return std::pair{0.4 * n.Next(), 0.4 * n.Next()}; };
    // This stretch must not outlast the hold, or the gain would already be relaxing when it is
    // read as held.
    h.Feed(20000, uncorrelated);
    const double held = h.State().inputGainL;
    EXPECT_LT(held, kInputGainRest - 100 * rate.autobalanceStep);
    const int32_t remaining = h.State().holdCounter;
    // Fewer than 20000 blocks have been counted, because the countdown waits until the envelopes
    // leave the center.
    EXPECT_GT(remaining, rate.holdBlocks - 20000);
    EXPECT_LT(remaining, rate.holdBlocks);
    // Runs the counter down to exactly 0; the gain must not have moved even on the last of these
    // blocks.
    h.Feed(remaining, uncorrelated);
    EXPECT_EQ(h.State().holdCounter, 0);
    EXPECT_EQ(h.State().inputGainL, held);
    h.Feed(100, uncorrelated);
    EXPECT_NEAR(h.State().inputGainL, held + 100 * rate.autobalanceStep, 1e-12);
}

}  // namespace
