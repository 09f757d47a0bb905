// The DLL's steady processed path touches no heap: OrvaneAPO.dll is
// registered with regsvr32 and created through COM as apo-host does, and its
// imports of the allocation functions count every call it makes to them.
#include "tests/hosts/apo-host/ImportedHeapCounterWin32.h"
#include "hosts/apo-host/EffectHostWin32.h"
#include "hosts/apo-host/HostMediaTypeWin32.h"
#include "hosts/apo-host/SettingsChangerWin32.h"
#include "hosts/apo-host/SystemProgramWin32.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr uint32_t kRate = 48000;
constexpr uint32_t kPeriod = 480;

class DllAllocationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    static void TearDownTestSuite() { CoUninitialize(); }

    void SetUp() override
    {
        DWORD exitCode = 1;
        std::string error;
        ASSERT_TRUE(RunSystemProgram(L"regsvr32.exe", {L"/s", WideFromUtf8(AbsoluteFolder(ORVANE_APO_DLL))},
                                     exitCode, error))
            << error;
        ASSERT_EQ(exitCode, 0u) << "regsvr32 " ORVANE_APO_DLL;
    }
};

const struct {
    const char* name;
    uint32_t channels;
    uint32_t mask;
    uint32_t upmixWord;
} kSteadyPaths[] = {
    {"5.1 through the upmix decoder", 6, 0x3F, 0},
    {"stereo through the upmix decoder", 2, 0x3, 0},
    {"7.1 through the virtualizer alone", 8, 0x63F, 0},
    {"stereo with the upmix disabled", 2, 0x3, 0x37390043},
};

TEST_F(DllAllocationTest, TheSteadyPathAndACrossfadeAllocateNothing)
{
    for (const auto& c : kSteadyPaths) {
        SCOPED_TRACE(c.name);
        HostOptions options;
        options.upmixWord = c.upmixWord;
        std::string error;
        ASSERT_TRUE(WriteStartSettings(options, error)) << error;

        std::vector<float> input(kPeriod * c.channels);
        uint32_t state = 7;
        for (float& sample : input)
            sample = static_cast<float>(static_cast<int32_t>(state = state * 1664525u + 1013904223u)) * 1e-10f;
        std::vector<float> output(kPeriod * 2);

        CEffectHost effect;
        ASSERT_TRUE(effect.Create(error) && effect.Initialize(error) &&
                    effect.Start(FloatStreamFormat(c.channels, c.mask, kRate), kPeriod, input.data(),
                                 output.data(), error))
            << error;
        ASSERT_TRUE(effect.Process(kPeriod, error)) << error;

        CImportedHeapCounter counter;
        ASSERT_GT(counter.Attach(effect.Module()), 0) << "the DLL imports no allocation function";
        for (int call = 0; call < 300; ++call)
            ASSERT_TRUE(effect.Process(kPeriod, error)) << error;
        EXPECT_EQ(CImportedHeapCounter::Count(), 0);

        // Nor does the crossfade after the switch goes off, nor the bypass
        // path after it.
        CSettingsChanger changer;
        SettingsChange off;
        off.name = "PKEY_Virtualizer_Enabled";
        ASSERT_TRUE(changer.Apply(off, error)) << error;
        for (uint32_t call = 0; call < 2 * kRate / kPeriod; ++call)
            ASSERT_TRUE(effect.Process(kPeriod, error)) << error;
        EXPECT_EQ(CImportedHeapCounter::Count(), 0);

        // The counter does see the DLL's heap: a period longer than any the
        // effect has room for makes it grow its buffers.
        ASSERT_TRUE(effect.Stop(error)) << error;
        const uint32_t longPeriod = 20 * kPeriod;
        std::vector<float> longInput(longPeriod * c.channels), longOutput(longPeriod * 2);
        ASSERT_TRUE(effect.Start(FloatStreamFormat(c.channels, c.mask, kRate), longPeriod,
                                 longInput.data(), longOutput.data(), error) &&
                    effect.Process(longPeriod, error))
            << error;
        EXPECT_GT(CImportedHeapCounter::Count(), 0);
        counter.Detach();
        ASSERT_TRUE(effect.Stop(error)) << error;
    }
}

}  // namespace
