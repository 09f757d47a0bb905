// Reading a coefficient record: where each block starts, with the counts and
// delays converted to integers. Shared by the engine and its tests.
#pragma once

#include "core/hb/hb.h"

constexpr int HB_LINES = 4;
constexpr int HB_FIRS = 7;
constexpr int HB_MAX_TAPS_PER_LINE = 4;

// Taps per reverberation line: fixed by the configuration number, not stored.
constexpr int hb_taps_per_line(int config)
{
    if (config == 2)
        return 3;
    if (config == 16 || config == 17)
        return 4;
    return 2;
}

// FIR filter lengths N0 ... N6 of the filled configurations.
constexpr int hb_fir_lengths[][HB_FIRS] = {
    {16, 16, 16, 20, 20, 18, 18},  // configuration 0
    {15, 15, 15, 19, 19, 17, 17},  // 1
    {10, 10, 10, 13, 13, 12, 12},  // 2
    {34, 34, 34, 42, 42, 38, 38},  // 16
    {32, 32, 32, 40, 40, 36, 36},  // 17
};
constexpr const int* hb_fir_lengths_of(int config)
{
    return config == 0    ? hb_fir_lengths[0]
           : config == 1  ? hb_fir_lengths[1]
           : config == 2  ? hb_fir_lengths[2]
           : config == 16 ? hb_fir_lengths[3]
                          : hb_fir_lengths[4];
}

struct hb_record_view {
    int taps_per_line;                      // K
    int delay[HB_LINES];                    // D1 ... D4
    const float* line_gains[HB_LINES];      // K tap gains per line
    const float* injection_gains;           // j0 ... j7
    const float* injection_filter;          // b0 b1 b2 a1 a2, half scale
    const float* direct_gains;              // gC gFL gT4 gFR gT1 gSL gSR gRL gT2 gRR gT3
    const float* pair_weights;              // p0 ... p11
    int fir_length[HB_FIRS];                // N0 ... N6
    const float* fir_taps[HB_FIRS];
    const float* ear_weights;               // left 0..6, right 0..6
    const float* output_sections;           // left 15, right 15
    const float* feedback;                  // 4 rows of U1..U4 weights and the span
    int size;                               // floats in the record
};

inline hb_record_view hb_read_record(const hb_coefs* record, int config)
{
    hb_record_view v{};
    const int k = hb_taps_per_line(config);
    v.taps_per_line = k;
    const float* p = record;
    for (int i = 0; i < HB_LINES; ++i) {
        v.delay[i] = static_cast<int>(p[0]);
        v.line_gains[i] = p + 1;
        p += 1 + k;
    }
    v.injection_gains = p;
    p += 8;
    v.injection_filter = p;
    p += 5;
    v.direct_gains = p;
    p += 11;
    v.pair_weights = p;
    p += 12;
    for (int j = 0; j < HB_FIRS; ++j) {
        v.fir_length[j] = static_cast<int>(p[0]);
        v.fir_taps[j] = p + 1;
        p += 1 + v.fir_length[j];
    }
    v.ear_weights = p;
    p += 14;
    v.output_sections = p;
    p += 30;
    v.feedback = p;
    p += 20;
    v.size = static_cast<int>(p - record);
    return v;
}
