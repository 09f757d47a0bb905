// The block FIR filter: each frame's sum in tap order from h0, and no read
// outside the filter's own history, however many taps it has. The filter's
// history is framed by an infinity and NaNs, as the neighbouring filter's
// history could hold them: a read of one, even with a zero tap, would make a
// NaN.
#include "core/hb/hb_fir.h"
#include "core/hb/hb_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {


template <int N>
void CheckFilter(const float* taps)
{
    SCOPED_TRACE(testing::Message() << N << " taps");
    const int frames = 13;  // not a whole number of vectors
    const int room = 8;     // the block rounded up, and more
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // [guard | 2N history | block | guard]
    std::vector<float> cells(4 + 2 * N + frames + room + 4, nan);
    cells[3] = inf;
    float* u = cells.data() + 4 + 2 * N;
    for (int k = -2 * N; k < frames; ++k)
        u[k] = 0.25f * std::sin(0.37f * static_cast<float>(k)) + 0.01f * static_cast<float>(k);
    f4 splat[N];
    for (int q = 0; q < N; ++q)
        splat[q] = f4{taps[q], taps[q], taps[q], taps[q]};

    std::vector<float> H(frames + room);
    hb_fir_block<f4, N>(u, splat, H.data(), frames);
    for (int t = 0; t < frames; ++t) {
        float expected = taps[0] * u[t - 2];
        for (int q = 1; q < N; ++q)
            expected = expected + taps[q] * u[t - 2 - 2 * q];
        EXPECT_EQ(std::memcmp(&H[t], &expected, sizeof(float)), 0) << "frame " << t << ": " << H[t]
                                                                   << " against " << expected;
    }
}

TEST(HbFir, EachFrameSumsItsOwnHistoryInTapOrder)
{
    // The odd lengths of the 44.1 and 32 kHz filters, and even ones.
    const hb_record_view r1 = hb_read_record(hb_config_table[1], 1);
    const hb_record_view r2 = hb_read_record(hb_config_table[2], 2);
    const hb_record_view r16 = hb_read_record(hb_config_table[16], 16);
    CheckFilter<15>(r1.fir_taps[0]);
    CheckFilter<19>(r1.fir_taps[3]);
    CheckFilter<17>(r1.fir_taps[5]);
    CheckFilter<13>(r2.fir_taps[3]);
    CheckFilter<10>(r2.fir_taps[0]);
    CheckFilter<42>(r16.fir_taps[3]);
    const float one[1] = {1.0f};
    CheckFilter<1>(one);
}

}  // namespace
