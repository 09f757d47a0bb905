// A set of the engine's head-related FIR taps for every filled
// configuration: what an engine instance can take at run time in place of
// the compiled set (hb_fir_taps.h), fitted from a listener's own measured
// head. The filter lengths are the engine's own (hb_fir_lengths): a set
// changes the taps, never the structure, so it plays at the engine's cost.
#pragma once

#include "core/hb/hb_records.h"

// The filled configurations in the order of hb_fir_lengths: 48, 44.1, 32,
// 96 and 88.2 kHz.
constexpr int HB_FILTER_SET_CONFIGS = 5;
constexpr int hb_filter_set_config_numbers[HB_FILTER_SET_CONFIGS] = {0, 1, 2, 16, 17};
constexpr unsigned hb_filter_set_rates[HB_FILTER_SET_CONFIGS] = {48000, 44100, 32000, 96000, 88200};
constexpr int HB_FILTER_SET_MAX_TAPS = 262;

// Taps of configuration entry i: the seven filters in record order (centre,
// front sum, front difference, side sum, side difference, rear sum, rear
// difference), concatenated without their lengths.
constexpr int hb_filter_set_tap_count(int i)
{
    int n = 0;
    for (int j = 0; j < HB_FIRS; ++j)
        n += hb_fir_lengths[i][j];
    return n;
}

struct hb_filter_set {
    // taps[i] holds hb_filter_set_tap_count(i) taps; the rest is zero.
    float taps[HB_FILTER_SET_CONFIGS][HB_FILTER_SET_MAX_TAPS];
};

static_assert(hb_filter_set_tap_count(3) == HB_FILTER_SET_MAX_TAPS);

// The largest sum of tap magnitudes of one filter a set may have. The
// compiled filters stay below 8; the bound only refuses what no head gives,
// so that no set can bring the engine near the overflow margin of
// HB_INPUT_LIMIT.
constexpr float HB_FILTER_SET_MAX_GAIN = 64.0f;

// Floats in the record of each configuration entry, and in all five.
constexpr int hb_filter_set_record_floats[HB_FILTER_SET_CONFIGS] = {243, 236, 203, 389, 375};
constexpr int HB_FILTER_TABLE_FLOATS = 1446;

// The engine's coefficient records built with a set's taps, and a
// configuration table over them to hand to an engine (hb_use_table). The
// table points into the records, so it is built in place and never copied.
struct hb_filter_table {
    float records[HB_FILTER_TABLE_FLOATS];
    const hb_coefs* slots[HB_CONFIG_SLOTS];

    hb_filter_table() = default;
    hb_filter_table(const hb_filter_table&) = delete;
    hb_filter_table& operator=(const hb_filter_table&) = delete;
};

// The compiled taps (hb_fir_taps.h) as a set: what every engine plays unless
// it is handed another.
void hb_builtin_filter_set(hb_filter_set* set);

// Every tap finite, every filter's gain within HB_FILTER_SET_MAX_GAIN, and
// zeros beyond each configuration's taps.
bool hb_filter_set_valid(const hb_filter_set& set);

// Not real-time (it writes some 6 kB). Assembles the records of every
// configuration with the set's taps and the compiled design data, so that
// table->slots plays like hb_config_table with other head-related filters;
// the built-in set gives records equal to the compiled ones float for float.
// An invalid set is refused and the table left as it was.
bool hb_build_table(const hb_filter_set& set, hb_filter_table* table);
