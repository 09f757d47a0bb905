// The processing path allocates nothing, and a mixer whose buffers could not
// be allocated survives and declines to decode. Replaces the global
// allocation functions of this test executable.
#include "APO/upmix/UpmixMixer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

// The replacements below pair malloc with free themselves.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<long> g_allocations{0};
// -1 means off. With 1, the first call counts down to 0 and goes on to allocate, the second
// returns null and sets -1 again.
std::atomic<int> g_failArrayAllocation{-1};  // fail the n-th nothrow array allocation from now
}  // namespace

// Memory from each form of new comes from malloc, so one free serves each delete. A size of 0 asks
// for 1 byte, because malloc(0) may return null and this operator may not.
void* operator new(std::size_t size)
{
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    ++g_allocations;
    return std::malloc(size ? size : 1);
}
// The one form that can be told to fail. A refused call returns before the count; a granted one is
// counted once, by the scalar form it forwards to.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    if (g_failArrayAllocation.load() == 0) {
        g_failArrayAllocation = -1;
        return nullptr;
    }
    if (g_failArrayAllocation.load() > 0)
        --g_failArrayAllocation;
    return operator new(size, std::nothrow);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

UNCOMPRESSEDAUDIOFORMAT Stereo48k()
{
    UNCOMPRESSEDAUDIOFORMAT f{};
    f.dwSamplesPerFrame = 2;
    f.fFramesPerSecond = 48000.0f;
    f.dwChannelMask = 0x3;
    return f;
}

// End of the mixer chain: it writes no samples and only adds up frames, which tells a test whether
// decoded audio was passed on.
class NullMixer final : public IMixer {
public:
    void AddMixer(std::shared_ptr<IMixer>) override {}
    void Process(uint32_t, uint32_t frames, const float*, float*) override { received += frames; }
    uint32_t GetInputChannels() override { return 8; }
    uint32_t GetOutputChannels() override { return 2; }
    uint64_t received = 0;
};

TEST(UpmixAllocation, SteadyProcessingAllocatesNothing)
{
    auto mixer = std::make_shared<CUpmixMixer>();
    auto sink = std::make_shared<NullMixer>();
    mixer->AddMixer(sink);
    std::vector<float> in(1920 * 6, 0.25f), out(1920 * 2);
    for (float& v : in)
        v = static_cast<float>(&v - in.data()) * 1e-5f;

    // Taken after the mixers and vectors exist, so that only Setup, CanDecode, Process and Reset
    // are measured.
    const long before = g_allocations.load();
    for (uint32_t word : {0u, 0x27390001u, 0x77390001u}) {
        for (uint32_t period : {480u, 441u, 1920u, 3u}) {
            mixer->Setup(Stereo48k(), word);
            if (mixer->CanDecode(2, 0x3))
                mixer->Process(2, period, in.data(), out.data());
        }
    }
    mixer->Reset();
    EXPECT_EQ(g_allocations.load() - before, 0);
    // 2844 frames for each of the 3 words, 8532 in all. A CanDecode that said no would skip
    // Process and leave this sum short, so the zero above cannot come from an idle mixer.
    EXPECT_EQ(sink->received, 3u * (480 + 441 + 1920 + 3));
}

TEST(UpmixAllocation, AMixerWithoutBuffersDeclinesToDecode)
{
    for (int failing : {0, 1}) {  // the work buffer, then the output buffer
        g_failArrayAllocation = failing;
        auto mixer = std::make_shared<CUpmixMixer>();
        // Disarmed at once, so that a failure the constructor did not use up cannot hit a later
        // allocation.
        g_failArrayAllocation = -1;
        auto sink = std::make_shared<NullMixer>();
        mixer->AddMixer(sink);
        mixer->Setup(Stereo48k(), 0);
        EXPECT_FALSE(mixer->CanDecode(2, 0x3)) << failing;
        std::vector<float> in(960, 0.5f), out(960, -1.0f);
        // Called despite the refusal: it must neither forward frames nor touch the output, which
        // keeps its -1.0 fill.
        mixer->Process(2, 480, in.data(), out.data());
        EXPECT_EQ(sink->received, 0u);
        EXPECT_EQ(out, std::vector<float>(960, -1.0f));
    }
}

}  // namespace
