// The engine's entry points, the request step and the per-frame rendering.
#include "APO/hb/hb.h"

#include "APO/hb/hb_assert.h"
#include "APO/hb/hb_layout.h"
#include "APO/hb/hb_records.h"

#include <cstring>

namespace {

// Sized for slot 16 of hb_length_table, so one buffer of 7155 * 4 = 28620 bytes serves a switch to
// any configuration.
constexpr int kBufferFloats = 7155;  // the longest configuration
constexpr int kInitialLength = 3588;

// Engine roles, in the order the role table lists them.
enum { FL, FC, FR, SL, SR, RL, RR, ROLES };

// Input position of each role per channel count; kSilent reads a zero.
constexpr unsigned char kSilent = HB_MAX_CHANNELS;
constexpr unsigned char kRolePositions[HB_MAX_CHANNELS + 1][ROLES] = {
    {kSilent, kSilent, kSilent, kSilent, kSilent, kSilent, kSilent},
    {kSilent, 0, kSilent, kSilent, kSilent, kSilent, kSilent},
    {0, kSilent, 1, kSilent, kSilent, kSilent, kSilent},
    {0, 1, 2, kSilent, kSilent, kSilent, kSilent},
    {0, 1, 2, kSilent, kSilent, 3, 3},
    {0, 1, 2, kSilent, kSilent, 3, 4},
    {0, 1, 2, 3, 4, 5, 5},
    {0, 1, 2, 3, 4, 5, 6},
};

// Four lanes of single-precision arithmetic; each lane is computed exactly as
// its scalar counterpart would be, so every build gets the same bits whether
// or not the target has vector registers.
typedef float f4 __attribute__((vector_size(16)));
typedef int i4 __attribute__((vector_size(16)));

inline f4 Load4(const float* p)
{
    f4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline f4 Shuffle(f4 a, f4 b, i4 lanes)
{
    return __builtin_shuffle(a, b, lanes);
}

// The FIR filters are evaluated for two frames at once: frame n takes the
// even delays 2, 4, ... and frame n + 1 the odd delays 1, 3, ... (as seen from
// frame n), so four neighbouring cells of a history, delays 4q + 4 down to
// 4q + 1, meet the taps h(2q+1), h(2q+1), h(2q), h(2q). Each frame's output is
// the sum of its even-tap lane and its odd-tap lane, each summed in tap order,
// whichever frame of the pair it is; the padding tap of an odd length is zero.
constexpr int kMaxTapPairs = 21;
constexpr int TapPairs(int taps)
{
    return (taps + 1) / 2;
}

// Lanes of one filter: [odd taps for n, odd taps for n + 1, even taps for n,
// even taps for n + 1]. `delay4` is the cell of delay 4 (relative to frame n).
template <int Pairs>
inline f4 FirLanes(const float* delay4, const float* pairedTaps)
{
    f4 acc = Load4(pairedTaps) * Load4(delay4);
#pragma GCC unroll 32
    for (int q = 1; q < Pairs; ++q)
        acc = acc + Load4(pairedTaps + 4 * q) * Load4(delay4 - 4 * q);
    return acc;
}

// [a(n), a(n + 1), b(n), b(n + 1)] of two filters' lanes.
inline f4 SumLanes(f4 a, f4 b)
{
    return Shuffle(a, b, i4{2, 3, 6, 7}) + Shuffle(a, b, i4{0, 1, 4, 5});
}

inline float Clamp(float v)
{
    if (v >= 0.9999847412109375f)
        return 0.999969482421875f;
    if (v < -0.9999847412109375f)
        return -1.0f;
    return v;
}

// Both ears' output sums at once, lane 0 left and lane 1 right (lanes 2 and 3
// are not used): adds the three terms of one section, for the current,
// previous and second previous value of a signal pair whose history starts at
// region index `at` (left n-1, n-2, right n-1, n-2 in cells at + 1 ... at + 4).
inline f4 PairSection(f4 sum, f4 now, f4 coefNow, f4 coefPast, const float* top, int at)
{
    const f4 cells = Load4(top - at - 4);  // right n-2, right n-1, left n-2, left n-1
    const f4 past = coefPast * Shuffle(cells, cells, i4{3, 1, 2, 0});
    sum = sum + coefNow * now;
    sum = sum + past;
    return sum + Shuffle(past, past, i4{2, 3, 0, 1});
}

// The same for the centre, which both ears take (n-1, n-2 in cells at + 1, at + 2).
inline f4 CentreSection(f4 sum, float now, f4 coefNow, f4 coefPast, const float* top, int at)
{
    const f4 past = coefPast * f4{top[-at - 1], top[-at - 1], top[-at - 2], top[-at - 2]};
    sum = sum + coefNow * now;
    sum = sum + past;
    return sum + Shuffle(past, past, i4{2, 3, 0, 1});
}

// Copies a region that the buffer's wrap point splits into a contiguous
// scratch copy (or back): its newest cells lie at the start of the buffer up to
// `top`, its oldest at the end.
void MoveRegion(float* scratch, float* buf, int length, int top, int cells, bool in)
{
    const size_t atStart = static_cast<size_t>(top) + 1;
    const size_t atEnd = static_cast<size_t>(cells) - atStart;
    float* const endPart = buf + length - atEnd;
    if (in) {
        std::memcpy(scratch, endPart, sizeof(float) * atEnd);
        std::memcpy(scratch + atEnd, buf, sizeof(float) * atStart);
    } else {
        std::memcpy(endPart, scratch, sizeof(float) * atEnd);
        std::memcpy(buf, scratch + atEnd, sizeof(float) * atStart);
    }
}

bool RequestValid(const hb_state& hb)
{
    // The range tests must come before the lookup, which would otherwise index outside the table.
    return hb.req_config >= 0 && hb.req_config < HB_CONFIG_SLOTS &&
           hb_config_table[hb.req_config] != nullptr && hb.req_channels >= 0 &&
           hb.req_channels <= HB_MAX_CHANNELS;
}

void RequestStep(hb_state& hb)
{
    // Without this return every block would clear the buffer and cut off the filters' and
    // reverberation's memory.
    if (hb.req_config == hb.config && hb.req_channels == hb.channels)
        return;
    if (RequestValid(hb)) {
        hb.channels = hb.req_channels;
        hb.config = hb.req_config;
        hb.cursor = hb.buf;
        hb.length = hb_length_table[hb.req_config];
        // A change of channel count alone also clears the buffer, but only the active length: 2408
        // floats for configuration 2.
        std::memset(hb.buf, 0, sizeof(float) * static_cast<size_t>(hb.length));
    } else {
        // Both requests are withdrawn together: a filled slot requested along with 8 channels
        // changes neither value.
        hb.req_config = hb.config;
        hb.req_channels = hb.channels;
    }
}

// What one rendering call reads of the active record, arranged for the lanes.
template <int Config>
struct Coefficients {
    static constexpr const int* kLengths = hb_fir_lengths_of(Config);

    f4 tapGain[HB_MAX_TAPS_PER_LINE];  // by line tap; lane i for line i + 1
    // x = injectFirst * (FR, FL, SL, SR) + injectSecond * (RR, RL, FC, FC)
    f4 injectFirst, injectSecond;
    f4 b0, b1, b2, a1, a2;  // the injection filter, half scale
    float direct[11];
    float pair[12];
    alignas(16) float firTaps[HB_FIRS][4 * kMaxTapPairs];  // laid out for FirLanes
    f4 earWeight[HB_FIRS];                                 // [left, right]
    // Output sections by term: [left, right] for the current value, [left,
    // right, left, right] for the previous and the second previous one.
    f4 sectionNow[5], sectionPast[5];
    f4 feedback[HB_LINES];  // by line sum U1 ... U4; lane i for line i + 1's input

    explicit Coefficients(const hb_record_view& r)
    {
        for (int t = 0; t < hb_taps_per_line(Config); ++t)
            tapGain[t] = f4{r.line_gains[0][t], r.line_gains[1][t], r.line_gains[2][t],
                            r.line_gains[3][t]};
        const float* j = r.injection_gains;
        injectFirst = f4{j[0], j[2], j[4], j[6]};
        injectSecond = f4{j[1], j[3], j[5], j[7]};
        const float* f = r.injection_filter;
        b0 = f4{} + f[0];
        b1 = f4{} + f[1];
        b2 = f4{} + f[2];
        a1 = f4{} + f[3];
        a2 = f4{} + f[4];
        std::memcpy(direct, r.direct_gains, sizeof direct);
        std::memcpy(pair, r.pair_weights, sizeof pair);
        std::memset(firTaps, 0, sizeof firTaps);
        for (int i = 0; i < HB_FIRS; ++i) {
            for (int t = 0; t < kLengths[i]; ++t) {
                const int lane = 4 * (t / 2) + (t % 2 == 0 ? 2 : 0);
                firTaps[i][lane] = r.fir_taps[i][t];
                firTaps[i][lane + 1] = r.fir_taps[i][t];
            }
        }
        for (int i = 0; i < HB_FIRS; ++i)
            earWeight[i] = f4{r.ear_weights[i], r.ear_weights[HB_FIRS + i]};
        const float* oL = r.output_sections;
        const float* oR = r.output_sections + 15;
        for (int t = 0; t < 5; ++t) {
            sectionNow[t] = f4{oL[3 * t], oR[3 * t]};
            sectionPast[t] = f4{oL[3 * t + 1], oR[3 * t + 1], oL[3 * t + 2], oR[3 * t + 2]};
        }
        const float* m = r.feedback;
        for (int u = 0; u < HB_LINES; ++u)
            feedback[u] = f4{m[u], m[5 + u], m[10 + u], m[15 + u]};
    }
};

// The FIR lengths are fixed per configuration, so each configuration gets its
// own rendering loop with the filter loops unrolled.
template <int Config>
void Render(hb_state& hb, const float* in, float* out, int frames)
{
    using Coefs = Coefficients<Config>;
    constexpr int kTaps = hb_taps_per_line(Config);
    constexpr hb_region kRegion = hb_region_of(Coefs::kLengths);
    constexpr int kP0 = TapPairs(Coefs::kLengths[0]), kP1 = TapPairs(Coefs::kLengths[1]),
                  kP2 = TapPairs(Coefs::kLengths[2]), kP3 = TapPairs(Coefs::kLengths[3]),
                  kP4 = TapPairs(Coefs::kLengths[4]), kP5 = TapPairs(Coefs::kLengths[5]),
                  kP6 = TapPairs(Coefs::kLengths[6]);
    constexpr int o = kRegion.out_write;

    const hb_record_view record = hb_read_record(hb_config_table[Config], Config);
    const Coefs c(record);
    const int length = hb.length;
    const hb_layout l = hb_plan_layout(record, length);
    float* const buf = hb.buf;
    int cursor = static_cast<int>(hb.cursor - buf);
    const int channels = hb.channels;
    const unsigned char* roles = kRolePositions[channels];

    float nextH[HB_FIRS] = {};
    bool haveNextH = false;
    float scratch[HB_MAX_REGION_CELLS];

    for (int n = 0; n < frames; ++n) {
        // 1. Spread the frame over the roles.
        float frame[HB_MAX_CHANNELS + 1];
        switch (channels) {
        case 7: frame[6] = in[6]; [[fallthrough]];
        case 6: frame[5] = in[5]; [[fallthrough]];
        case 5: frame[4] = in[4]; [[fallthrough]];
        case 4: frame[3] = in[3]; [[fallthrough]];
        case 3: frame[2] = in[2]; [[fallthrough]];
        case 2: frame[1] = in[1]; [[fallthrough]];
        case 1: frame[0] = in[0];
        }
        frame[kSilent] = 0.0f;
        in += channels;
        const float fl = frame[roles[FL]], fc = frame[roles[FC]], fr = frame[roles[FR]];
        const float sl = frame[roles[SL]], sr = frame[roles[SR]];
        const float rl = frame[roles[RL]], rr = frame[roles[RR]];

        // 2. Line returns, lane i for line i + 1; a line's tap t lies t cells
        // below its first tap.
        int firstTap[HB_LINES];
        for (int i = 0; i < HB_LINES; ++i) {
            firstTap[i] = cursor - l.line_tap[i][0];
            if (firstTap[i] < 0)
                firstTap[i] += length;
        }
        auto tapCells = [&](int t) {
            float v[HB_LINES];
            for (int i = 0; i < HB_LINES; ++i) {
                int at = firstTap[i] - t;
                if (at < 0)
                    at += length;
                v[i] = buf[at];
            }
            return f4{v[0], v[1], v[2], v[3]};
        };
        f4 T = c.tapGain[0] * tapCells(0);
#pragma GCC unroll 4
        for (int t = 1; t < kTaps; ++t)
            T = T + c.tapGain[t] * tapCells(t);

        // The region, contiguous below `top` (cell k at top[-k]).
        int regionTop = cursor - l.region_distance;
        if (regionTop < 0)
            regionTop += length;
        const bool split = regionTop < kRegion.cells - 1;
        float* top = buf + regionTop;
        if (split) {
            top = scratch + kRegion.cells - 1;
            MoveRegion(scratch, buf, length, regionTop, kRegion.cells, true);
        }

        // 3. Injection into the four lines, each through its own high-pass;
        // lane i for line i + 1. Filter i's cells 4i + 4 ... 4i + 1 hold
        // y[n-2], y[n-1], x[n-2], x[n-1].
        const f4 x = c.injectFirst * f4{fr, fl, sl, sr} + c.injectSecond * f4{rr, rl, fc, fc};
        const f4 h0 = Load4(top - 4), h1 = Load4(top - 8);
        const f4 h2 = Load4(top - 12), h3 = Load4(top - 16);
        const f4 ys01 = Shuffle(h0, h1, i4{0, 4, 1, 5}), ys23 = Shuffle(h2, h3, i4{0, 4, 1, 5});
        const f4 xs01 = Shuffle(h0, h1, i4{2, 6, 3, 7}), xs23 = Shuffle(h2, h3, i4{2, 6, 3, 7});
        const f4 y2 = Shuffle(ys01, ys23, i4{0, 1, 4, 5});
        const f4 y1 = Shuffle(ys01, ys23, i4{2, 3, 6, 7});
        const f4 x2 = Shuffle(xs01, xs23, i4{0, 1, 4, 5});
        const f4 x1 = Shuffle(xs01, xs23, i4{2, 3, 6, 7});
        const f4 y = 2.0f * ((((c.b0 * x + c.b1 * x1) + c.b2 * x2) + c.a1 * y1) + c.a2 * y2);
        for (int i = 0; i < HB_LINES; ++i) {
            top[-4 * i] = x[i];
            top[-4 * i - 2] = y[i];
        }

        // 4. Direct signals, with the line returns.
        const float* g = c.direct;
        const float dC = g[0] * fc;
        const float dFL = g[1] * fl + g[2] * T[3];
        const float dFR = g[3] * fr + g[4] * T[0];
        const float dSL = g[5] * sl;
        const float dSR = g[6] * sr;
        const float dRL = g[7] * rl + g[8] * T[1];
        const float dRR = g[9] * rr + g[10] * T[2];

        // 5. Pair sums and differences: the FIR inputs in record order.
        const float* p = c.pair;
        const float u[HB_FIRS] = {dC,
                                  p[0] * dFL + p[1] * dFR,
                                  p[2] * dFL + p[3] * dFR,
                                  p[4] * dSL + p[5] * dSR,
                                  p[6] * dSL + p[7] * dSR,
                                  p[8] * dRL + p[9] * dRR,
                                  p[10] * dRL + p[11] * dRR};

        // 6. FIR filters on the even delays 2 ... 2N, for this frame and the
        // next one together (see FirLanes).
        float H[HB_FIRS];
        if (haveNextH) {
            std::memcpy(H, nextH, sizeof H);
        } else {
            const float* const delay4 = top - 4;  // delay 4 of a history written at index 0
            const f4 h01 = SumLanes(FirLanes<kP0>(delay4 - kRegion.fir_write[0], c.firTaps[0]),
                                    FirLanes<kP1>(delay4 - kRegion.fir_write[1], c.firTaps[1]));
            const f4 h23 = SumLanes(FirLanes<kP2>(delay4 - kRegion.fir_write[2], c.firTaps[2]),
                                    FirLanes<kP3>(delay4 - kRegion.fir_write[3], c.firTaps[3]));
            const f4 h45 = SumLanes(FirLanes<kP4>(delay4 - kRegion.fir_write[4], c.firTaps[4]),
                                    FirLanes<kP5>(delay4 - kRegion.fir_write[5], c.firTaps[5]));
            const f4 h6 =
                SumLanes(FirLanes<kP6>(delay4 - kRegion.fir_write[6], c.firTaps[6]), f4{});
            const float now[HB_FIRS] = {h01[0], h01[2], h23[0], h23[2], h45[0], h45[2], h6[0]};
            const float next[HB_FIRS] = {h01[1], h01[3], h23[1], h23[3], h45[1], h45[3], h6[1]};
            std::memcpy(H, now, sizeof H);
            std::memcpy(nextH, next, sizeof nextH);
        }
        haveNextH = !haveNextH;
        for (int i = 0; i < HB_FIRS; ++i)
            top[-kRegion.fir_write[i]] = u[i];

        // 7. Ear sums, [left, right].
        f4 ear = c.earWeight[0] * H[0];
        for (int i = 1; i < HB_FIRS; ++i)
            ear = ear + c.earWeight[i] * H[i];

        // 8. Output sections, [left, right].
        f4 ears = {};
        ears = PairSection(ears, ear, c.sectionNow[0], c.sectionPast[0], top, o + 2 * HB_OUT_EL);
        ears = CentreSection(ears, dC, c.sectionNow[1], c.sectionPast[1], top, o + 2 * HB_OUT_DC);
        ears = PairSection(ears, f4{dFL, dFR}, c.sectionNow[2], c.sectionPast[2], top,
                           o + 2 * HB_OUT_DFL);
        ears = PairSection(ears, f4{dSL, dSR}, c.sectionNow[3], c.sectionPast[3], top,
                           o + 2 * HB_OUT_DSL);
        ears = PairSection(ears, f4{dRL, dRR}, c.sectionNow[4], c.sectionPast[4], top,
                           o + 2 * HB_OUT_DRL);
        const float history[HB_OUT_SIGNALS] = {ear[0], ear[1], dFL, dFR, dSL, dSR, dRL, dRR, dC};
        for (int s = 0; s < HB_OUT_SIGNALS; ++s)
            top[-(o + 2 * s)] = history[s];
        out[0] = Clamp(ears[0]);
        out[1] = Clamp(ears[1]);
        out += 2;

        // 9. Feedback into the lines.
        const f4 U = y + T;
        const f4 lineIn = ((c.feedback[0] * U[0] + c.feedback[1] * U[1]) + c.feedback[2] * U[2]) +
                          c.feedback[3] * U[3];
        if (split)
            MoveRegion(scratch, buf, length, regionTop, kRegion.cells, false);
        for (int i = 0; i < HB_LINES; ++i) {
            int at = cursor - l.line_write[i];
            if (at < 0)
                at += length;
            buf[at] = lineIn[i];
        }

        if (++cursor == length)
            cursor = 0;
    }
    hb.cursor = buf + cursor;
}

}  // namespace

int hb_state_size()
{
    return static_cast<int>(sizeof(hb_state));
}

int hb_buffer_size()
{
    return static_cast<int>(sizeof(float)) * kBufferFloats;
}

void hb_init(hb_state* hb, float* buf)
{
    if (!HB_CHECK(hb) || !HB_CHECK(buf))
        return;
    // Requests equal to the active values make the first request step do nothing unless hb_set
    // came first, so the buffer is cleared here.
    hb->config = 0;
    hb->channels = 0;
    hb->req_config = 0;
    hb->req_channels = 0;
    hb->length = kInitialLength;
    hb->buf = buf;
    hb->cursor = buf;
    std::memset(buf, 0, sizeof(float) * kInitialLength);
}

void hb_set(hb_state* hb, int arg, int value)
{
    if (!HB_CHECK(hb) || !HB_CHECK(0 <= arg && arg < N_SETTABLE))
        return;
    if (arg == HB_PARAM_CONFIG)
        hb->req_config = value;
    else
        hb->req_channels = value;
}

int hb_get(const hb_state* hb, int arg)
{
    if (!HB_CHECK(hb) || !HB_CHECK(0 <= arg && arg < N_SETTABLE))
        return 0;
    return arg == HB_PARAM_CONFIG ? hb->req_config : hb->req_channels;
}

bool hb_request_valid(const hb_state* hb)
{
    if (!HB_CHECK(hb))
        return false;
    return RequestValid(*hb);
}

void hb_apply_request(hb_state* hb)
{
    if (!HB_CHECK(hb))
        return;
    RequestStep(*hb);
}

void hb_process(hb_state* v_hb, const float* in, float* out, int frames)
{
    if (!HB_CHECK(v_hb) || !HB_CHECK(in) || !HB_CHECK(out))
        return;
    RequestStep(*v_hb);
    if (frames <= 0)
        return;
    switch (v_hb->config) {
    case 0:
        return Render<0>(*v_hb, in, out, frames);
    case 1:
        return Render<1>(*v_hb, in, out, frames);
    case 2:
        return Render<2>(*v_hb, in, out, frames);
    case 16:
        return Render<16>(*v_hb, in, out, frames);
    case 17:
        return Render<17>(*v_hb, in, out, frames);
    }
}
