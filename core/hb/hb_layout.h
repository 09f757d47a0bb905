// Where every delayed value of the engine lives in its circular buffer.
//
// The cursor moves forward one float per frame. The four reverberation lines
// tile the cells just below it: a line's value written at frame m keeps its
// cell, so a line's past is one run of cells in time order (wrapping at the
// buffer's end), line 1's newest value goes into the cell the cursor reaches
// next, and each later line writes into the oldest cell of the line before it,
// already read in the same frame. Line i spans Di + K cells, its first tap
// Di + 1 frames back.
//
// Below the lines lies the "region": the short histories of the injection
// filters, the FIR inputs and the output sections, kept as one snapshot that
// the engine reads at the start of a block of frames and writes back, moved on
// with the cursor, at its end. Within the snapshot each signal's past values
// follow each other in time order, oldest first.
#pragma once

#include "core/hb/hb_records.h"

// Injection filter histories: x[n-2], x[n-1], y[n-2], y[n-1], each as four
// cells, one per line.
constexpr int HB_INJECTION_CELLS = 4 * HB_LINES;
// Output section histories, two cells each (n-2, n-1), in this order.
enum { HB_OUT_EL, HB_OUT_ER, HB_OUT_DC, HB_OUT_DFL, HB_OUT_DFR, HB_OUT_DSL, HB_OUT_DSR,
       HB_OUT_DRL, HB_OUT_DRR, HB_OUT_SIGNALS };
// Room for the largest region (configuration 16 needs 558 cells).
constexpr int HB_MAX_REGION_CELLS = 600;

// The region's own layout depends on the FIR lengths only.
struct hb_region {
    int fir_history[HB_FIRS];  // index of u[n - 2N], the first of the filter's 2N cells
    int out_history;           // index of HB_OUT_EL's two cells
    int cells;
};

constexpr hb_region hb_region_of(const int* fir_lengths)
{
    hb_region g{};
    int cell = HB_INJECTION_CELLS;
    for (int j = 0; j < HB_FIRS; ++j) {
        g.fir_history[j] = cell;
        cell += 2 * fir_lengths[j];
    }
    g.out_history = cell;
    g.cells = cell + 2 * HB_OUT_SIGNALS;
    return g;
}

struct hb_layout {
    // Distance below the cursor of each line's write cell (-1: the cell the
    // cursor reaches next): a line's value of frame m lies at the cursor of
    // frame m minus line_write, wrapped.
    int line_write[HB_LINES];
    int line_cells;   // cells of the four lines, distances 0 ... line_cells - 1
    hb_region region;  // at distances line_cells ... line_cells + region.cells - 1
    int used_cells;    // cells the packing occupies
};

inline hb_layout hb_plan_layout(const hb_record_view& r)
{
    hb_layout l{};
    const int k = r.taps_per_line;
    int write = -1;
    int cells = 0;
    for (int i = 0; i < HB_LINES; ++i) {
        l.line_write[i] = write;
        write += r.delay[i] + k;
        cells += r.delay[i] + k;
    }
    l.line_cells = cells;
    l.region = hb_region_of(r.fir_length);
    l.used_cells = cells + l.region.cells;
    return l;
}
