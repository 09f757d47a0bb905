// The delay line starts every delay from silence, whatever a longer delay
// left in it before.
#include "core/upmix/DelayLine.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using upmix::DelayLine;

constexpr uint32_t kLanes = DelayLine::kLanes;

// Frame n of lane l holds 1 + n * kLanes + l, never 0.
std::vector<double> Ramp(uint32_t frames)
{
    std::vector<double> v(static_cast<size_t>(frames) * kLanes);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = 1.0 + static_cast<double>(i);
    return v;
}

TEST(DelayLine, EachDelayStartsFromSilenceAfterALongerOne)
{
    struct Case {
        uint32_t delay;       // asked for
        uint32_t effective;   // frames after which the input comes out
    };
    // 0 gives the whole line (the write position on the read position);
    // beyond the longest delay, the longest.
    const Case cases[] = {{1, 1}, {240, 240}, {480, 480}, {1920, 1920}, {5000, 1920},
                          {0, DelayLine::kCapacity}};
    for (const Case& c : cases) {
        auto line = std::make_unique<DelayLine>();
        // Fill every frame of the line with something that is not silence.
        line->Init(DelayLine::kMaxDelay);
        std::vector<double> junk(static_cast<size_t>(3 * DelayLine::kCapacity) * kLanes, -5.0);
        line->Run(junk.data(), 3 * DelayLine::kCapacity, kLanes);

        line->Init(c.delay);
        const uint32_t frames = c.effective + 2 * DelayLine::kCapacity;
        const std::vector<double> input = Ramp(frames);
        // In uneven parts, with a stride wider than the lanes.
        std::vector<double> wide(static_cast<size_t>(frames) * 6);
        for (uint32_t n = 0; n < frames; ++n)
            for (uint32_t l = 0; l < kLanes; ++l)
                wide[n * 6 + l] = input[n * kLanes + l];
        for (uint32_t done = 0; done < frames;) {
            const uint32_t part = frames - done < 333 ? frames - done : 333;
            line->Run(wide.data() + static_cast<size_t>(done) * 6, part, 6);
            done += part;
        }
        for (uint32_t n = 0; n < frames; ++n) {
            for (uint32_t l = 0; l < kLanes; ++l) {
                const double expected = n < c.effective ? 0.0 : input[(n - c.effective) * kLanes + l];
                ASSERT_EQ(wide[n * 6 + l], expected) << "delay " << c.delay << ", frame " << n;
            }
        }
    }
}

}  // namespace
