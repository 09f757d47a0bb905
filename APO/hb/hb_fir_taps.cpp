// Interim taps until the filter design tool generates this file: the centre
// and front sum filters of configuration 0, every other filter silent.
#include "APO/hb/hb_fir_taps.h"

const float hb_fir_taps_config0[124] = {
    // centre
    0.14974976f, -0.077545166f, 0.010314941f, -0.03225708f, 0.031463623f, -0.016021729f,
    0.021240234f, -0.011413574f, 0.011688232f, 0.010955811f, 0.0073242188f, 0.009552002f,
    -0.00592041f, -0.0014953613f, -0.005126953f, -0.004119873f,
    // front sum
    0.13085938f, -0.09222412f, -0.024963379f, 0.07336426f, 0.061340332f, 0.025634766f,
    0.0012817383f, -0.011108398f, 0.010070801f, 0.024169922f, 0.0072021484f, 0.0119018555f,
    -0.008239746f, 0.0018310547f, 0.0034179688f, -0.0005493164f,
    // front difference, side sum, side difference, rear sum, rear difference
};
const float hb_fir_taps_config1[117] = {};
const float hb_fir_taps_config2[80] = {};
const float hb_fir_taps_config16[262] = {};
const float hb_fir_taps_config17[248] = {};
