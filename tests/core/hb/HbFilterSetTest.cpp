/*
 * Checks that a set of head-related filter taps can be built into a table of records and played in
 * place of the compiled one. A set is filled or altered, hb_build_table turns it into a table, and
 * hb_use_table hands that table to an engine, which keeps the pointer; the table must therefore
 * outlive its use. The compiled table is the yardstick: the built-in set must reproduce its
 * records and its output bit for bit. Unsuitable sets and tables must be refused with the target
 * left unchanged.
 */
#include "core/hb/hb.h"
#include "core/hb/hb_filter_set.h"
#include "core/hb/hb_records.h"
#include "tests/core/hb/HbTestEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// Builds on the heap and passes ownership to the caller. The check is an EXPECT because an ASSERT
// cannot be used in a function that returns a value; a failed build is reported and the table
// still returned.
std::unique_ptr<hb_filter_table> BuiltTable(const hb_filter_set& set)
{
    auto table = std::make_unique<hb_filter_table>();
    EXPECT_TRUE(hb_build_table(set, table.get()));
    return table;
}

hb_filter_set BuiltinSet()
{
    hb_filter_set set;
    hb_builtin_filter_set(&set);
    return set;
}

// Every tap of every filter scaled: another head, in the engine's structure.
hb_filter_set ScaledSet(float gain)
{
    hb_filter_set set = BuiltinSet();
    // Also runs over the cells past a configuration's own taps. They have to be zero in a valid
    // set, and scaling keeps them so.
    for (auto& config : set.taps)
        for (float& tap : config)
            tap *= gain;
    return set;
}

// Renders from a fresh engine with the given table in place before the first frame. A null table
// selects the compiled one.
std::vector<float> RenderWith(const hb_coefs* const* table, int config, int channels,
                              const std::vector<float>& input, int frames)
{
    HbTestEngine e(config, channels);
    hb_use_table(&e.state, table);
    return e.Render(input, frames);
}

TEST(HbFilterSet, TheBuiltinSetBuildsTheCompiledRecordsFloatForFloat)
{
    const hb_filter_set set = BuiltinSet();
    ASSERT_TRUE(hb_filter_set_valid(set));
    const auto table = BuiltTable(set);
    // Only emptiness is compared here; the pointers themselves differ between the two tables.
    for (int slot = 0; slot < HB_CONFIG_SLOTS; ++slot)
        EXPECT_EQ(table->slots[slot] == nullptr, hb_config_table[slot] == nullptr) << slot;
    for (int i = 0; i < HB_FILTER_SET_CONFIGS; ++i) {
        // Sets number their configurations without gaps, while table slots use the engine's
        // numbers, so each index has to be translated.
        const int config = hb_filter_set_config_numbers[i];
        SCOPED_TRACE(config);
        const int size = hb_filter_set_record_floats[i];
        EXPECT_EQ(hb_read_record(table->slots[config], config).size, size);
        // Compares bytes rather than values, so even a zero of the other sign would count as a
        // difference.
        EXPECT_EQ(std::memcmp(table->slots[config], hb_config_table[config], sizeof(float) * size), 0);
    }
}

TEST(HbFilterSet, TheBuiltinSetPlaysBitIdenticallyAndAnotherSetPlaysItsOwnTaps)
{
    const auto builtin = BuiltTable(BuiltinSet());
    const auto halved = BuiltTable(ScaledSet(0.5f));
    for (const HbConfigCase& c : kHbConfigs) {
        SCOPED_TRACE(c.config);
        const int frames = 3000;
        const std::vector<float> input = HbNoise(static_cast<size_t>(frames) * 7, 11u + c.config);
        const std::vector<float> compiled = RenderWith(nullptr, c.config, 7, input, frames);
        EXPECT_EQ(RenderWith(builtin->slots, c.config, 7, input, frames), compiled);
        // Only the head-related filters changed: the outputs differ, but
        // stay in the same range.
        const std::vector<float> other = RenderWith(halved->slots, c.config, 7, input, frames);
        // Sums of magnitudes over both ears, which makes the bounds below relative to how loud the
        // compiled output is.
        double difference = 0.0, energy = 0.0;
        for (size_t n = 0; n < other.size(); ++n) {
            difference += std::fabs(other[n] - compiled[n]);
            energy += std::fabs(compiled[n]);
        }
        // Halving the taps leaves the direct paths past the filters alone, so the change must be
        // clear, at least a tenth, yet smaller than the output itself.
        EXPECT_GT(difference, 0.1 * energy);
        EXPECT_LT(difference, energy);
    }
}

TEST(HbFilterSet, ATableTakenMidStreamKeepsTheEngineMemory)
{
    // The reverberation tail of an impulse goes on across the change: the
    // engine is not reset, only its filters change.
    const auto halved = BuiltTable(ScaledSet(0.5f));
    HbTestEngine e(0, 1);
    // 600 frames of one channel. The shortest line of configuration 0 returns after 599 + 1
    // frames, so the first echo is still inside the engine when the table changes.
    std::vector<float> impulse(600, 0.0f);
    impulse[0] = 1.0f;
    e.Render(impulse, 600);
    hb_use_table(&e.state, halved->slots);
    // The engine holds the caller's pointer, not a copy of the slots.
    EXPECT_EQ(e.state.table, halved->slots);
    // The input is silent from here on, so sound can only come from what the engine remembered
    // across the change.
    const std::vector<float> tail = e.RenderSilence(2000);
    double energy = 0.0;
    for (float s : tail)
        energy += s * s;
    EXPECT_GT(energy, 1e-6);
    // Null puts the compiled table back.
    hb_use_table(&e.state, nullptr);
    EXPECT_EQ(e.state.table, hb_config_table);
}

TEST(HbFilterSet, SetsNoHeadGivesAreRefusedAndLeaveTheTableAsItWas)
{
    struct Case {
        const char* name;
        void (*spoil)(hb_filter_set&);
    };
    // Each case breaks one rule only. Configuration 1 has 117 taps, so index 117 is the first cell
    // past its end, where even 0.001 is refused.
    const Case cases[] = {
        {"a NaN tap", [](hb_filter_set& s) { s.taps[0][3] = std::numeric_limits<float>::quiet_NaN(); }},
        {"an infinite tap", [](hb_filter_set& s) { s.taps[4][247] = -std::numeric_limits<float>::infinity(); }},
        {"a filter beyond the gain bound",
         [](hb_filter_set& s) { s.taps[2][0] = HB_FILTER_SET_MAX_GAIN + 1.0f; }},
        {"a tap beyond a configuration's taps", [](hb_filter_set& s) { s.taps[1][117] = 1e-3f; }},
    };
    // A good table is the target of the refused builds, so that a partial write would show against
    // the saved bytes.
    const auto table = BuiltTable(BuiltinSet());
    std::vector<unsigned char> before(sizeof(hb_filter_table));
    std::memcpy(before.data(), table.get(), before.size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts again from the built-in set, so the damage of one case does not carry into the
        // next.
        hb_filter_set set = BuiltinSet();
        c.spoil(set);
        EXPECT_FALSE(hb_filter_set_valid(set));
        // Building checks the set by itself and does not rely on the caller having asked
        // hb_filter_set_valid first.
        EXPECT_FALSE(hb_build_table(set, table.get()));
        EXPECT_EQ(std::memcmp(table.get(), before.data(), before.size()), 0);
    }
    // A filter just within the bound is a head's.
    hb_filter_set loud{};
    // The bound is inclusive: a lone tap exactly at it passes, all other taps being zero.
    loud.taps[0][0] = HB_FILTER_SET_MAX_GAIN;
    EXPECT_TRUE(hb_filter_set_valid(loud));
}

TEST(HbFilterSet, ATableWithOtherSlotsIsRefusedAndChangesNothing)
{
    const auto table = BuiltTable(BuiltinSet());
    const hb_coefs* missing[HB_CONFIG_SLOTS];
    std::memcpy(missing, table->slots, sizeof missing);
    // Slot 16 is filled in the compiled table, so this one lacks a configuration an engine could
    // ask for.
    missing[16] = nullptr;
    const hb_coefs* extra[HB_CONFIG_SLOTS];
    std::memcpy(extra, table->slots, sizeof extra);
    // Points at a perfectly good record, so only the fact that slot 3 should be empty can cause
    // the refusal.
    extra[3] = table->slots[0];
    for (const hb_coefs* const* t : {static_cast<const hb_coefs* const*>(missing),
                                     static_cast<const hb_coefs* const*>(extra)}) {
        HbTestEngine e(0, 2);
        testing::internal::CaptureStderr();
        hb_use_table(&e.state, t);
        const std::string report = testing::internal::GetCapturedStderr();
        EXPECT_EQ(report.rfind("Assertion failed: sameSlots", 0), 0u) << report;
        // After the refusal the engine still plays from the table it had before.
        EXPECT_EQ(e.state.table, hb_config_table);
    }
}

}  // namespace
