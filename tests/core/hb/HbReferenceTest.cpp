// The engine against the plain per-frame reference: the same bits for every
// configuration and channel count, whatever the calls' sizes, across several
// passes of the buffer's wrap point, with each instruction set the processor
// offers.
#include "core/hb/hb_render.h"
#include "tests/core/hb/HbReference.h"
#include "tests/core/hb/HbTestEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstring>
#include <vector>

namespace {

// Bit for bit, so that a NaN equals a NaN of the same pattern.
bool SameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

size_t FirstDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    size_t i = 0;
    while (i < a.size() && i < b.size() && std::memcmp(&a[i], &b[i], sizeof(float)) == 0)
        ++i;
    return i;
}

struct RenderPath {
    const char* name;
    void (*render)(hb_state&, const float*, float*, int);
};

std::vector<RenderPath> AvailablePaths()
{
    std::vector<RenderPath> paths = {{"hb_process", nullptr}, {"SSE2", hb_render_sse2}};
#if HB_HAVE_AVX
    if (hb_avx_usable())
        paths.push_back({"AVX", hb_render_avx});
#endif
    return paths;
}

// Renders `in` in calls of uneven sizes, some longer than the engine's blocks.
std::vector<float> RenderInPieces(const RenderPath& path, HbTestEngine& e, const std::vector<float>& in,
                                  int channels, int frames)
{
    std::vector<float> out(2 * static_cast<size_t>(frames));
    int n = 0;
    for (int call = 0; n < frames; ++call) {
        const int count = std::min(frames - n, call % 3 == 0 ? 1 : call % 3 == 1 ? 333 : 29);
        const float* from = in.data() + static_cast<size_t>(channels) * n;
        if (path.render != nullptr)
            path.render(e.state, from, out.data() + 2 * n, count);
        else
            hb_process(&e.state, from, out.data() + 2 * n, count);
        n += count;
    }
    return out;
}

TEST(HbReference, EveryInstructionSetGivesTheReferenceBits)
{
    const int frames = 16000;
    for (const HbConfigCase& c : kHbConfigs) {
        for (int channels : {7, 5, 1}) {
            const std::vector<float> in =
                HbNoise(static_cast<size_t>(channels) * frames, 90 + channels, 0.9f);
            HbReference reference(c.config, channels);
            const std::vector<float> expected = reference.Render(in.data(), frames);
            for (const RenderPath& path : AvailablePaths()) {
                SCOPED_TRACE(testing::Message() << path.name << ", configuration " << c.config
                                                << ", " << channels << " channels");
                HbTestEngine e(c.config, channels);
                const std::vector<float> out = RenderInPieces(path, e, in, channels, frames);
                EXPECT_TRUE(SameBits(out, expected))
                    << "first difference at " << FirstDifference(out, expected);
            }
        }
    }
}

// Samples up to the top of the float range, on every channel at once: the
// engine limits them, so nothing inside it overflows, every cell of its state
// stays finite, and it still gives the reference bits.
TEST(HbReference, HugeFiniteInputsLeaveEveryValueFinite)
{
    const float top = std::numeric_limits<float>::max();
    const struct {
        const char* name;
        float (*sample)(int frame, int channel);
    } patterns[] = {
        {"all at the top", [](int, int) { return std::numeric_limits<float>::max(); }},
        {"alternating signs", [](int n, int p) { return (n + p) % 2 ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max(); }},
        {"rear against front", [](int, int p) { return p >= 3 ? 3e38f : -3e38f; }},
        {"slow square wave", [](int n, int) { return (n / 300) % 2 ? 3e38f : -3e38f; }},
    };
    const int frames = 6000;
    for (const HbConfigCase& c : kHbConfigs) {
        for (const auto& pattern : patterns) {
            SCOPED_TRACE(testing::Message() << pattern.name << ", configuration " << c.config);
            std::vector<float> in(7 * static_cast<size_t>(frames));
            for (int n = 0; n < frames; ++n)
                for (int p = 0; p < 7; ++p)
                    in[7 * static_cast<size_t>(n) + p] = pattern.sample(n, p);
            HbReference reference(c.config, 7);
            const std::vector<float> expected = reference.Render(in.data(), frames);
            for (const RenderPath& path : AvailablePaths()) {
                SCOPED_TRACE(path.name);
                HbTestEngine e(c.config, 7);
                const std::vector<float> out = RenderInPieces(path, e, in, 7, frames);
                EXPECT_TRUE(SameBits(out, expected))
                    << "first difference at " << FirstDifference(out, expected);
                for (float v : out)
                    ASSERT_TRUE(std::isfinite(v));
                for (float v : e.buffer)
                    ASSERT_TRUE(std::isfinite(v) && std::fabs(v) < top / 1024);
            }
        }
    }
}

}  // namespace
