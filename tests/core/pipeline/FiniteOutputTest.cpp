// Finite input, however large, plays as finite output on every path: a
// period of huge samples in one channel, or one frame of them in every
// channel (whose downmix sum overflows), on each path and layout.
#include "core/pipeline/ProcessingPipeline.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

namespace {

constexpr uint32_t kPeriod = 480;
constexpr int kCalls = 24;
constexpr int kHugeAt = 10;  // the call that carries the huge samples
constexpr uint32_t kEveryChannel = ~0u;

struct Layout {
    const char* name;
    uint32_t channels;
    uint32_t mask;
};

const Layout kLayouts[] = {
    {"mono", 1, 0x4}, {"stereo", 2, 0x3}, {"3.0", 3, 0x7}, {"quad", 4, 0x33},
    {"5.1", 6, 0x3F}, {"7.1", 8, 0x63F},
};

struct Path {
    const char* name;
    uint32_t upmixWord;
    bool (*switchAt)(int call);
};

const Path kPaths[] = {
    {"bypass", 0, [](int) { return false; }},
    {"virtualizer alone", 0x37390043, [](int) { return true; }},
    {"upmix, movie", 0x37390041, [](int) { return true; }},
    {"upmix, music", 0x27390001, [](int) { return true; }},
    // The huge samples arrive within a crossfade, from either side.
    {"crossfade in", 0x37390041, [](int call) { return call >= kHugeAt - 2; }},
    {"crossfade out", 0x37390041, [](int call) { return call < kHugeAt - 2; }},
};

// Plays kCalls periods of quiet noise with the huge samples in call kHugeAt
// and returns the first call whose output is not finite, or -1.
int FirstNonFiniteCall(const Layout& layout, const Path& path, float huge, uint32_t channel)
{
    CProcessingPipeline pipeline;
    UNCOMPRESSEDAUDIOFORMAT format{{}, layout.channels, 4, 32, 48000.0f, layout.mask};
    PipelineSettings settings;
    settings.upmixSettings = path.upmixWord;
    std::vector<float> input(static_cast<size_t>(kPeriod) * layout.channels);
    std::vector<float> output(static_cast<size_t>(kPeriod) * 2);
    uint32_t noise = 12345;
    for (int call = 0; call < kCalls; ++call) {
        for (float& x : input) {
            noise = noise * 1664525u + 1013904223u;
            x = 0.25f * (static_cast<float>(noise >> 8) / 8388608.0f - 1.0f);
        }
        if (call == kHugeAt) {
            if (channel == kEveryChannel) {
                for (uint32_t c = 0; c < layout.channels; ++c)
                    input[static_cast<size_t>(kPeriod / 2) * layout.channels + c] = huge;
            } else {
                for (uint32_t k = 0; k < kPeriod; ++k)
                    input[static_cast<size_t>(k) * layout.channels + channel] = huge;
            }
        }
        settings.virtualizerEnabled = path.switchAt(call);
        pipeline.Process(settings, format, 2, {input.data(), kPeriod, BlockState::Valid}, output.data());
        for (float y : output)
            if (!std::isfinite(y))
                return call;
    }
    return -1;
}

TEST(FiniteOutputTest, HugeFiniteSamplesGiveFiniteOutputOnEveryPath)
{
    const float kHuge[] = {FLT_MAX, -FLT_MAX, 1e30f, 1e15f, -1e15f};
    for (const Layout& layout : kLayouts) {
        for (const Path& path : kPaths) {
            for (float huge : kHuge) {
                ClearLoggedLines();
                EXPECT_EQ(FirstNonFiniteCall(layout, path, huge, kEveryChannel), -1)
                    << layout.name << ", " << path.name << ", " << huge << " in every channel";
                for (uint32_t channel = 0; channel < layout.channels; ++channel)
                    EXPECT_EQ(FirstNonFiniteCall(layout, path, huge, channel), -1)
                        << layout.name << ", " << path.name << ", " << huge << " in channel " << channel;
            }
        }
    }
}

}  // namespace
