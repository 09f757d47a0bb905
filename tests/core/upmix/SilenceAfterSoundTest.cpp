// Digital silence after sound must leave no subnormal number in the decoder:
// every later frame would compute on it at many times the normal cost.
#include "core/upmix/UpmixMixer.h"
#include "tests/core/upmix/DecoderHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace upmix_test;

namespace {

class NullMixer final : public IMixer {
public:
    void AddMixer(std::shared_ptr<IMixer>) override {}
    void Process(uint32_t, uint32_t, const float*, float*) override {}
    uint32_t GetInputChannels() override { return 8; }
    uint32_t GetOutputChannels() override { return 2; }
};

// Every value the decoder carries from call to call that decays in silence.
std::vector<double> DecayingState(const MatrixDecoderState& s)
{
    std::vector<double> v(std::begin(s.delayRing), std::end(s.delayRing));
    v.insert(v.end(), {s.envL, s.envR, s.envC, s.envS, s.lrControl, s.csControl, s.cancelL, s.cancelR, s.cancelC,
                       s.cancelS, s.steerX, s.steerY, s.backAmount});
    v.insert(v.end(), std::begin(s.coef), std::end(s.coef));
    v.insert(v.end(), std::begin(s.coefStep), std::end(s.coefStep));
    for (const BiquadState* b :
         {&s.leftLowPass, &s.leftEmphasis, &s.rightLowPass, &s.rightEmphasis, &s.surroundLowPass})
        v.insert(v.end(), {b->y1, b->y2, b->x1, b->x2});
    for (const OnePoleState& p : s.shelf)
        v.insert(v.end(), {p.y1, p.x1});
    return v;
}

// Movie mode (no surround filter), music (shelf), mode 0 (surround low-pass).
TEST(UpmixSilenceAfterSound, NoStateDecaysIntoSubnormals)
{
    for (const uint32_t word : {0x37390041u, 0x27390041u, 0x07390041u}) {
        auto mixer = std::make_shared<CUpmixMixer>();
        mixer->AddMixer(std::make_shared<NullMixer>());
        UNCOMPRESSEDAUDIOFORMAT format{};
        format.dwSamplesPerFrame = 2;
        format.fFramesPerSecond = 48000.0f;
        format.dwChannelMask = 0x3;
        constexpr uint32_t kPeriod = 480;
        std::vector<float> sound(kPeriod * 2), silence(kPeriod * 2, 0.0f), out(kPeriod * 2);
        Noise noise(word);
        // 0.5 s of sound, then 10 s of exact zeros: long enough for every
        // filter to have decayed past the smallest normal number.
        for (int period = 0; period < 50 + 1000; ++period) {
            if (period < 50) {
                for (float& v : sound)
                    v = static_cast<float>(0.5 * noise.Next());
            }
            mixer->Setup(format, word);
            mixer->Process(2, kPeriod, period < 50 ? sound.data() : silence.data(), out.data());
        }
        const std::vector<double> state = DecayingState(mixer->Decoder().State());
        size_t subnormal = 0;
        for (double v : state)
            subnormal += std::fpclassify(v) == FP_SUBNORMAL ? 1 : 0;
        EXPECT_EQ(subnormal, 0u) << std::hex << "word " << word;
    }
}

}  // namespace
