// The engine against a plain reference model of the same behaviour
// (model/decoder_model.py), over scenarios that together reach every mode
// family, output class, surround filter, dimension and width rule.
#include "tests/core/upmix/DecoderHarness.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace upmix_test;

namespace {

struct ModelFrame {
    int frame;
    // A NaN marks a slot the engine must leave unwritten; other values are compared within
    // kTolerance.
    double slots[8];
};

struct ModelSegment {
    int blocks;
    // Mixing gains for two noise sources: left is aL * x1 + bL * x2, right is aR * x1 + bR * x2.
    double aL, bL, aR, bR;
};

struct ModelScenario {
    const char* name;
    uint16_t modeWord;
    uint16_t flagsWord;
    int blocks;
    // Played in order; the blocks of the first segmentCount entries must add up to at least the
    // scenario's blocks, since the lookup by block is unchecked.
    ModelSegment segments[2];
    int segmentCount;
    const ModelFrame* frames;
    size_t frameCount;
    // Laid out as the test reads it: 11 scalars, the coefficients, their steps, then four
    // envelopes.
    const double* state;
};

const double kNotWritten = std::nan("");
#include "tests/core/upmix/ModelReference.inc"

constexpr double kTolerance = 1e-9;

class ModelAgreement : public testing::TestWithParam<ModelScenario> {};

TEST_P(ModelAgreement, OutputsAndFinalStateMatchWithinRounding)
{
    const ModelScenario& sc = GetParam();
    DecoderHarness h(sc.modeWord, sc.flagsWord);
    // Each source advances once per frame and runs on across calls and segments, so the input does
    // not depend on how the blocks are split.
    Noise n1(12345), n2(987654321);

    std::vector<const ModelSegment*> segmentOfBlock;
    for (int s = 0; s < sc.segmentCount; ++s)
        segmentOfBlock.insert(segmentOfBlock.end(), sc.segments[s].blocks, &sc.segments[s]);

    std::vector<double> all;
    // One harness serves all the calls, so decoder state carries over; the last call takes
    // whatever blocks remain.
    for (int done = 0; done < sc.blocks; done += kModelCallBlocks) {
        const int blocks = sc.blocks - done < kModelCallBlocks ? sc.blocks - done : kModelCallBlocks;
        std::vector<double> stereo;
        for (int b = 0; b < blocks; ++b) {
            const ModelSegment& seg = *segmentOfBlock[done + b];
            for (int k = 0; k < kBlockFrames; ++k) {
                const double x1 = n1.Next();
                const double x2 = n2.Next();
                stereo.push_back(seg.aL * x1 + seg.bL * x2);
                stereo.push_back(seg.aR * x1 + seg.bR * x2);
            }
        }
        const std::vector<double> out = h.Run(stereo);
        all.insert(all.end(), out.begin(), out.end());
    }

    double worst = 0.0;
    for (size_t i = 0; i < sc.frameCount; ++i) {
        const ModelFrame& mf = sc.frames[i];
        for (int slot = 0; slot < SLOT_COUNT; ++slot) {
            // mf.frame counts from the start of the scenario, not of a call.
            const double got = all[static_cast<size_t>(mf.frame) * SLOT_COUNT + slot];
            if (std::isnan(mf.slots[slot])) {
                // Exact comparison works because Run fills the output with kUnwritten before each
                // call.
                ASSERT_EQ(got, kUnwritten) << "frame " << mf.frame << " slot " << slot;
            } else {
                ASSERT_NEAR(got, mf.slots[slot], kTolerance) << "frame " << mf.frame << " slot " << slot;
                worst = std::fmax(worst, std::fabs(got - mf.slots[slot]));
            }
        }
    }

    const MatrixDecoderState& s = h.State();
    const double* m = sc.state;
    // The order must match the reference array, as i runs on through all four groups.
    const double scalars[] = {s.cancelL, s.cancelR, s.cancelC,  s.cancelS,    s.steerX,     s.steerY,
                              s.backAmount, s.lrControl, s.csControl, s.inputGainL, s.inputGainR};
    int i = 0;
    for (double v : scalars)
        EXPECT_NEAR(v, m[i++], kTolerance) << "state value " << i - 1;
    // i has already advanced when the message is built: the first coefficient is m[11], leaves i
    // at 12 and is reported as 0.
    for (double v : s.coef)
        EXPECT_NEAR(v, m[i++], kTolerance) << "coef " << i - 12;
    for (double v : s.coefStep)
        EXPECT_NEAR(v, m[i++], kTolerance) << "coefStep " << i - 22;
    for (double v : {s.envL, s.envR, s.envC, s.envS})
        EXPECT_NEAR(v, m[i++], kTolerance) << "envelope " << i - 32;
    RecordProperty("worst_difference", std::to_string(worst));
}

// The scenario name becomes part of the test name, so it must be unique and a valid identifier
// part.
INSTANTIATE_TEST_SUITE_P(Scenarios, ModelAgreement, testing::ValuesIn(kModelScenarios),
                         [](const testing::TestParamInfo<ModelScenario>& info) { return info.param.name; });

}  // namespace
