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
