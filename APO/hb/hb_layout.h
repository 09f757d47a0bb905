// Where every delayed value of the engine lives in its circular buffer.
//
// The cursor moves forward one float per frame; a cell at distance d below it
// holds at the next frame the value at distance d + 1. A signal that needs its
// last M values (delays 1 ... M) owns a stretch of M cells and writes its
// newest value into the cell just below the stretch, which is the oldest cell
// of the stretch before it and has already been read in the same frame. So the
// stretches tile the buffer without a gap: the four reverberation lines first
// (line i spans Di + K cells, its first tap Di + 1 frames back), line 1's new
// input going into the cell the cursor reaches next; then, as one "region",
// the injection filter histories, the FIR input histories and the output
// section histories.
//
// The region is small and contiguous except in the frames in which the
// buffer's wrap point falls inside it; the engine then works on a copy of it.
#pragma once

#include "APO/hb/hb_records.h"

// Region cell indices: cell k lies at distance region_distance + k.
// Injection filter f: x written at 4f, x[n-1] and x[n-2] at 4f + 1 and 4f + 2
// (where y is written), y[n-1] and y[n-2] at 4f + 3 and 4f + 4.
constexpr int HB_INJECTION_CELLS = 4 * HB_LINES;
// Output section histories, in this order, two cells each: each left-ear
// signal beside its right-ear counterpart, so that four neighbouring cells
// hold the previous two values of both.
enum { HB_OUT_EL, HB_OUT_ER, HB_OUT_DFL, HB_OUT_DFR, HB_OUT_DSL, HB_OUT_DSR, HB_OUT_DRL,
       HB_OUT_DRR, HB_OUT_DC, HB_OUT_SIGNALS };
// Room for the largest region (configuration 16 needs 559 cells).
constexpr int HB_MAX_REGION_CELLS = 600;

// The region's own layout depends on the FIR lengths only.
struct hb_region {
    int fir_write[HB_FIRS];  // region index; u[n-m] at index + m
    int out_write;           // region index of HB_OUT_EL's write cell
    int cells;
};

constexpr hb_region hb_region_of(const int* fir_lengths)
{
    hb_region g{};
    int cell = HB_INJECTION_CELLS;
    for (int j = 0; j < HB_FIRS; ++j) {
        g.fir_write[j] = cell;
        cell += 2 * fir_lengths[j];
    }
    g.out_write = cell;
    g.cells = cell + 2 * HB_OUT_SIGNALS + 1;
    return g;
}

struct hb_layout {
    int line_write[HB_LINES];                           // distance of each line's write cell
    int line_tap[HB_LINES][HB_MAX_TAPS_PER_LINE];       // distance of each line tap
    int region_distance;                                // distance of region index 0
    hb_region region;
    int used_cells;                                     // cells the packing occupies
};

inline hb_layout hb_plan_layout(const hb_record_view& r, int length)
{
    hb_layout l{};
    const int k = r.taps_per_line;
    int write = length - 1;  // the cell after the cursor
    int used = 0;
    for (int i = 0; i < HB_LINES; ++i) {
        l.line_write[i] = write;
        for (int t = 0; t < k; ++t)
            l.line_tap[i][t] = (write + r.delay[i] + 1 + t) % length;
        write = (write + r.delay[i] + k) % length;
        used += r.delay[i] + k;
    }
    l.region_distance = write;
    l.region = hb_region_of(r.fir_length);
    l.used_cells = used + l.region.cells - 1;
    return l;
}
