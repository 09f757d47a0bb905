// The engine's rendering loop, written once for vectors of HB_LANES floats and
// compiled once per instruction set (hb_render_sse2.cpp, hb_render_avx.cpp),
// which define HB_LANES and HB_RENDER_NAME before including it. Everything
// here has internal linkage, so no build's copy can stand in for another's.
//
// The frames are rendered in blocks. Within a block every step runs over all
// of its frames before the next step starts, each lane one frame: the line
// taps of a block reach back further than the block is long, so they read
// only what earlier blocks wrote; the FIR filters and the output sections read
// a history followed by the block's own values. Only the injection filters
// feed back within one frame; they run frame by frame with the four lines in
// the lanes.
#include "core/hb/hb_fir.h"
#include "core/hb/hb_lanes.h"
#include "core/hb/hb_layout.h"
#include "core/hb/hb_records.h"
#include "core/hb/hb_render.h"

#include <cstring>

namespace {

typedef float vf __attribute__((vector_size(4 * HB_LANES)));

constexpr int kLanes = HB_LANES;
// At most the shortest line delay + 1 (400 frames at 32 kHz).
constexpr int kBlock = 64;
// Every step runs over the block rounded up to whole pairs of vectors.
constexpr int kSpanStep = 2 * kLanes;
constexpr int kRow = kBlock + kSpanStep;

enum { FL, FC, FR, SL, SR, RL, RR, ROLES };

// Input position of each role per channel count; kSilent is a row of zeros.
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

// The direct signals, in the order of their output section histories.
enum { D_C, D_FL, D_FR, D_SL, D_SR, D_RL, D_RR, DIRECT };

inline int Wrap(int at, int length)
{
    return at < 0 ? at + length : (at >= length ? at - length : at);
}

void RingRead(float* to, const float* buf, int length, int start, int count)
{
    const int first = count < length - start ? count : length - start;
    std::memcpy(to, buf + start, sizeof(float) * static_cast<size_t>(first));
    std::memcpy(to + first, buf, sizeof(float) * static_cast<size_t>(count - first));
}

void RingWrite(float* buf, int length, int start, const float* from, int count)
{
    const int first = count < length - start ? count : length - start;
    std::memcpy(buf + start, from, sizeof(float) * static_cast<size_t>(first));
    std::memcpy(buf, from + first, sizeof(float) * static_cast<size_t>(count - first));
}

// Finite samples beyond the limit would overflow inside the engine; a NaN
// passes, as it does through the output clamp.
inline vf LimitInput(vf x)
{
    const vf top = hb_splat<vf>(HB_INPUT_LIMIT);
    return hb_min(top, hb_max(-top, x));
}

inline vf ClampOutput(vf v)
{
    const vf top = hb_splat<vf>(0.9999847412109375f);
    v = v >= top ? hb_splat<vf>(0.999969482421875f) : v;
    return v < -top ? hb_splat<vf>(-1.0f) : v;
}

constexpr int TotalTaps(const int* lengths)
{
    int total = 0;
    for (int j = 0; j < HB_FIRS; ++j)
        total += lengths[j];
    return total;
}

// Where each filter's history and block lie in the work area: 2N cells of
// history, then the block.
struct FirPlaces {
    int tap[HB_FIRS];    // first tap in Coefficients::fir
    int block[HB_FIRS];  // index of the block's first input
    int cells;
};

constexpr FirPlaces FirPlacesOf(const int* lengths)
{
    FirPlaces p{};
    int tap = 0, cell = 0;
    for (int j = 0; j < HB_FIRS; ++j) {
        p.tap[j] = tap;
        tap += lengths[j];
        p.block[j] = cell + 2 * lengths[j];
        cell = p.block[j] + kRow;
    }
    p.cells = cell;
    return p;
}

// Every coefficient one rendering call uses, splatted over a vector.
template <int Config>
struct Coefficients {
    static constexpr int kTaps = hb_taps_per_line(Config);
    static constexpr const int* kLengths = hb_fir_lengths_of(Config);

    vf lineGain[HB_LINES][kTaps];
    vf inject[8];
    vf b0, b1, b2;
    f4 a1, a2;  // the recursion runs with the lines in the lanes
    vf direct[11];
    vf pair[12];
    vf fir[TotalTaps(kLengths)];
    vf ear[2 * HB_FIRS];
    vf section[30];
    vf feedback[HB_LINES][HB_LINES];  // row: the line fed; column: U1 ... U4

    explicit Coefficients(const hb_record_view& r)
    {
        for (int i = 0; i < HB_LINES; ++i)
            for (int t = 0; t < kTaps; ++t)
                lineGain[i][t] = hb_splat<vf>(r.line_gains[i][t]);
        for (int i = 0; i < 8; ++i)
            inject[i] = hb_splat<vf>(r.injection_gains[i]);
        const float* f = r.injection_filter;
        b0 = hb_splat<vf>(f[0]);
        b1 = hb_splat<vf>(f[1]);
        b2 = hb_splat<vf>(f[2]);
        a1 = hb_splat<f4>(f[3]);
        a2 = hb_splat<f4>(f[4]);
        for (int i = 0; i < 11; ++i)
            direct[i] = hb_splat<vf>(r.direct_gains[i]);
        for (int i = 0; i < 12; ++i)
            pair[i] = hb_splat<vf>(r.pair_weights[i]);
        int tap = 0;
        for (int j = 0; j < HB_FIRS; ++j)
            for (int t = 0; t < kLengths[j]; ++t)
                fir[tap++] = hb_splat<vf>(r.fir_taps[j][t]);
        for (int i = 0; i < 2 * HB_FIRS; ++i)
            ear[i] = hb_splat<vf>(r.ear_weights[i]);
        for (int i = 0; i < 30; ++i)
            section[i] = hb_splat<vf>(r.output_sections[i]);
        for (int i = 0; i < HB_LINES; ++i)
            for (int u = 0; u < HB_LINES; ++u)
                feedback[i][u] = hb_splat<vf>(r.feedback[5 * i + u]);
    }
};

// The signals of one block. Rows with a history keep it in front of the
// block: x and the output section signals two cells, each FIR input 2N.
template <int Config>
struct Work {
    static constexpr FirPlaces kFir = FirPlacesOf(hb_fir_lengths_of(Config));

    float channel[HB_MAX_CHANNELS + 1][kRow];  // the last row stays zero
    float lineRun[HB_LINES][kRow + HB_MAX_TAPS_PER_LINE];
    float T[HB_LINES][kRow];
    float x[HB_LINES][2 + kRow];
    float y[HB_LINES][kRow];  // first the feed-forward part of each filter
    float direct[DIRECT][2 + kRow];
    float u[kFir.cells];
    float H[HB_FIRS][kRow];
    float ear[2][2 + kRow];
    float left[kRow], right[kRow];
    float lineIn[HB_LINES][kRow];
    float region[HB_MAX_REGION_CELLS];
};

// Four frames at a time are loaded whole and turned into rows while the
// loads, which may read on into the next frames, stay inside the input.
template <int Channels>
void SpreadFrames(const float* in, float (*channel)[kRow], int frames)
{
    constexpr int kLoaded = Channels <= 4 ? 4 : 8;
    int t = 0;
    for (; t + 4 <= frames && (t + 3) * Channels + kLoaded <= frames * Channels; t += 4) {
        f4 v[8];
        hb_load_frames<kLoaded / 4>(in + t * Channels, Channels, v);
#pragma GCC unroll 8
        for (int p = 0; p < Channels; ++p)
            hb_store(channel[p] + t, v[p]);
    }
    for (; t < frames; ++t)
        for (int p = 0; p < Channels; ++p)
            channel[p][t] = in[Channels * t + p];
}

// Each step of a block is a function of its own, forced inline, so that the
// loop reads as its steps and compiles as one body: the block's rows stay
// where the optimizer can see every use of them.
#define HB_STEP [[gnu::always_inline]] inline

// The block's frames as one row per input position, limited, with the rows'
// ends up to whole vectors zero.
void Spread(int channels, const float* in, float (*channel)[kRow], int frames, int span)
{
    switch (channels) {
    case 1: SpreadFrames<1>(in, channel, frames); break;
    case 2: SpreadFrames<2>(in, channel, frames); break;
    case 3: SpreadFrames<3>(in, channel, frames); break;
    case 4: SpreadFrames<4>(in, channel, frames); break;
    case 5: SpreadFrames<5>(in, channel, frames); break;
    case 6: SpreadFrames<6>(in, channel, frames); break;
    case 7: SpreadFrames<7>(in, channel, frames); break;
    }
    for (int p = 0; p < channels; ++p) {
        for (int t = frames; t < span; ++t)
            channel[p][t] = 0.0f;
        for (int t = 0; t < span; t += kLanes)
            hb_store(channel[p] + t, LimitInput(hb_load<vf>(channel[p] + t)));
    }
}

// The injection filters' recursion state, the lines in the lanes: the
// outputs of the two frames before.
struct Recursion {
    f4 y2, y1;
};

// The short histories from the region of the ring behind the lines: two
// cells of each injection input and output, the recursion state, and 2N
// cells of each FIR input.
template <int Config>
HB_STEP Recursion ReadHistories(Work<Config>& w)
{
    constexpr const int* kN = hb_fir_lengths_of(Config);
    constexpr hb_region kRegion = hb_region_of(kN);
    constexpr FirPlaces kFir = Work<Config>::kFir;
    const float* const region = w.region;
    for (int i = 0; i < HB_LINES; ++i) {
        w.x[i][0] = region[i];
        w.x[i][1] = region[HB_LINES + i];
    }
#pragma GCC unroll 7
    for (int j = 0; j < HB_FIRS; ++j)
        std::memcpy(w.u + kFir.block[j] - 2 * kN[j], region + kRegion.fir_history[j],
                    sizeof(float) * 2 * kN[j]);
    std::memcpy(w.ear[0], region + kRegion.out_history + 2 * HB_OUT_EL, 2 * sizeof(float));
    std::memcpy(w.ear[1], region + kRegion.out_history + 2 * HB_OUT_ER, 2 * sizeof(float));
    for (int d = 0; d < DIRECT; ++d)
        std::memcpy(w.direct[d], region + kRegion.out_history + 2 * (HB_OUT_DC + d),
                    2 * sizeof(float));
    return {hb_load<f4>(region + 2 * HB_LINES), hb_load<f4>(region + 3 * HB_LINES)};
}

// The line returns T: run[t + K - 1 - k] is line tap k of frame t. A run that
// wraps around the ring's end is copied out first.
template <int Config>
HB_STEP void LineReturns(const Coefficients<Config>& c, Work<Config>& w, const hb_record_view& record,
                         const hb_layout& l, const float* buf, int length, int cursor, int b, int span)
{
    constexpr int K = Coefficients<Config>::kTaps;
    for (int i = 0; i < HB_LINES; ++i) {
        const int start = Wrap(cursor - l.line_write[i] - record.delay[i] - K, length);
        const float* run = buf + start;
        if (start + span + K - 1 > length) {
            RingRead(w.lineRun[i], buf, length, start, b + K - 1);
            for (int t = b + K - 1; t < span + K - 1; ++t)
                w.lineRun[i][t] = 0.0f;
            run = w.lineRun[i];
        }
        for (int t = 0; t < span; t += kLanes) {
            vf T = c.lineGain[i][0] * hb_load<vf>(run + t + K - 1);
            for (int k = 1; k < K; ++k)
                T = T + c.lineGain[i][k] * hb_load<vf>(run + t + K - 1 - k);
            hb_store(w.T[i] + t, T);
        }
    }
}

// The injection: x1 from FR and RR, x2 from FL and RL, x3 from SL and FC, x4
// from SR and FC, each into the feed-forward part of its own high-pass.
template <int Config>
HB_STEP void Inject(const Coefficients<Config>& c, Work<Config>& w, const float* const* role, int span)
{
    const float* const first[HB_LINES] = {role[FR], role[FL], role[SL], role[SR]};
    const float* const second[HB_LINES] = {role[RR], role[RL], role[FC], role[FC]};
    for (int i = 0; i < HB_LINES; ++i) {
        for (int t = 0; t < span; t += kLanes)
            hb_store(w.x[i] + 2 + t, c.inject[2 * i] * hb_load<vf>(first[i] + t) +
                                         c.inject[2 * i + 1] * hb_load<vf>(second[i] + t));
        for (int t = 0; t < span; t += kLanes)
            hb_store(w.y[i] + t, (c.b0 * hb_load<vf>(w.x[i] + 2 + t) +
                                  c.b1 * hb_load<vf>(w.x[i] + 1 + t)) +
                                     c.b2 * hb_load<vf>(w.x[i] + t));
    }
}

// The high-passes' recursion, frame by frame with the four lines in the
// lanes, from the state the block found. (The state it leaves is the outputs
// at the block's last frames, which KeepHistories keeps: the recursion runs
// on over the rounded-up span.)
template <int Config>
HB_STEP void HighPass(const Coefficients<Config>& c, Work<Config>& w, int span, Recursion before)
{
    f4 y2 = before.y2, y1 = before.y1;
    for (int t = 0; t < span; t += 4) {
        f4 v[4] = {hb_load<f4>(w.y[0] + t), hb_load<f4>(w.y[1] + t), hb_load<f4>(w.y[2] + t),
                   hb_load<f4>(w.y[3] + t)};
        hb_transpose(v[0], v[1], v[2], v[3]);
        for (f4& y : v) {
            y = 2.0f * ((y + c.a1 * y1) + c.a2 * y2);
            y2 = y1;
            y1 = y;
        }
        hb_transpose(v[0], v[1], v[2], v[3]);
        for (int i = 0; i < HB_LINES; ++i)
            hb_store(w.y[i] + t, v[i]);
    }
}

// The direct signals, with the line returns, and from them the FIR inputs.
template <int Config>
HB_STEP void DirectSignals(const Coefficients<Config>& c, Work<Config>& w, const float* const* role,
                           int span)
{
    constexpr FirPlaces kFir = Work<Config>::kFir;
    const vf* g = c.direct;
    const vf* p = c.pair;
    float* const u0 = w.u + kFir.block[0];
    for (int t = 0; t < span; t += kLanes) {
        const vf dC = g[0] * hb_load<vf>(role[FC] + t);
        const vf dFL = g[1] * hb_load<vf>(role[FL] + t) + g[2] * hb_load<vf>(w.T[3] + t);
        const vf dFR = g[3] * hb_load<vf>(role[FR] + t) + g[4] * hb_load<vf>(w.T[0] + t);
        const vf dSL = g[5] * hb_load<vf>(role[SL] + t);
        const vf dSR = g[6] * hb_load<vf>(role[SR] + t);
        const vf dRL = g[7] * hb_load<vf>(role[RL] + t) + g[8] * hb_load<vf>(w.T[1] + t);
        const vf dRR = g[9] * hb_load<vf>(role[RR] + t) + g[10] * hb_load<vf>(w.T[2] + t);
        const vf d[DIRECT] = {dC, dFL, dFR, dSL, dSR, dRL, dRR};
        for (int s = 0; s < DIRECT; ++s)
            hb_store(w.direct[s] + 2 + t, d[s]);
        hb_store(u0 + t, dC);
        hb_store(w.u + kFir.block[1] + t, p[0] * dFL + p[1] * dFR);
        hb_store(w.u + kFir.block[2] + t, p[2] * dFL + p[3] * dFR);
        hb_store(w.u + kFir.block[3] + t, p[4] * dSL + p[5] * dSR);
        hb_store(w.u + kFir.block[4] + t, p[6] * dSL + p[7] * dSR);
        hb_store(w.u + kFir.block[5] + t, p[8] * dRL + p[9] * dRR);
        hb_store(w.u + kFir.block[6] + t, p[10] * dRL + p[11] * dRR);
    }
}

// The FIR filters, each on its own history.
template <int Config>
HB_STEP void FirFilters(const Coefficients<Config>& c, Work<Config>& w, int b)
{
    constexpr const int* kN = hb_fir_lengths_of(Config);
    constexpr FirPlaces kFir = Work<Config>::kFir;
    hb_fir_block<vf, kN[0]>(w.u + kFir.block[0], c.fir + kFir.tap[0], w.H[0], b);
    hb_fir_block<vf, kN[1]>(w.u + kFir.block[1], c.fir + kFir.tap[1], w.H[1], b);
    hb_fir_block<vf, kN[2]>(w.u + kFir.block[2], c.fir + kFir.tap[2], w.H[2], b);
    hb_fir_block<vf, kN[3]>(w.u + kFir.block[3], c.fir + kFir.tap[3], w.H[3], b);
    hb_fir_block<vf, kN[4]>(w.u + kFir.block[4], c.fir + kFir.tap[4], w.H[4], b);
    hb_fir_block<vf, kN[5]>(w.u + kFir.block[5], c.fir + kFir.tap[5], w.H[5], b);
    hb_fir_block<vf, kN[6]>(w.u + kFir.block[6], c.fir + kFir.tap[6], w.H[6], b);
}

// The ear sums, then the output sections over the ears and the direct
// signals, clamped.
template <int Config>
HB_STEP void EarsAndOutputs(const Coefficients<Config>& c, Work<Config>& w, int span)
{
    for (int t = 0; t < span; t += kLanes) {
        for (int e = 0; e < 2; ++e) {
            const vf* weight = c.ear + HB_FIRS * e;
            vf sum = weight[0] * hb_load<vf>(w.H[0] + t);
            for (int j = 1; j < HB_FIRS; ++j)
                sum = sum + weight[j] * hb_load<vf>(w.H[j] + t);
            hb_store(w.ear[e] + 2 + t, sum);
        }
        for (int e = 0; e < 2; ++e) {
            const vf* o = c.section + 15 * e;
            const float* const terms[5] = {w.ear[e], w.direct[D_C], w.direct[D_FL + e],
                                           w.direct[D_SL + e], w.direct[D_RL + e]};
            vf sum = o[0] * hb_load<vf>(terms[0] + 2 + t);
            sum = sum + o[1] * hb_load<vf>(terms[0] + 1 + t);
            sum = sum + o[2] * hb_load<vf>(terms[0] + t);
            for (int s = 1; s < 5; ++s) {
                sum = sum + o[3 * s] * hb_load<vf>(terms[s] + 2 + t);
                sum = sum + o[3 * s + 1] * hb_load<vf>(terms[s] + 1 + t);
                sum = sum + o[3 * s + 2] * hb_load<vf>(terms[s] + t);
            }
            hb_store((e == 0 ? w.left : w.right) + t, ClampOutput(sum));
        }
    }
}

// The two ears' rows as the block's output frames.
HB_STEP void Interleave(const float* left, const float* right, float* out, int b)
{
    int t = 0;
    for (; t + 4 <= b; t += 4) {
        const f4 l = hb_load<f4>(left + t), r = hb_load<f4>(right + t);
        hb_store(out + 2 * t, __builtin_shufflevector(l, r, 0, 4, 1, 5));
        hb_store(out + 2 * t + 4, __builtin_shufflevector(l, r, 2, 6, 3, 7));
    }
    for (; t < b; ++t) {
        out[2 * t] = left[t];
        out[2 * t + 1] = right[t];
    }
}

// The feedback matrix over U = y + T, written into the lines.
template <int Config>
HB_STEP void Feedback(const Coefficients<Config>& c, Work<Config>& w, const hb_layout& l, float* buf,
                      int length, int cursor, int b, int span)
{
    for (int t = 0; t < span; t += kLanes) {
        vf U[HB_LINES];
        for (int i = 0; i < HB_LINES; ++i)
            U[i] = hb_load<vf>(w.y[i] + t) + hb_load<vf>(w.T[i] + t);
        for (int i = 0; i < HB_LINES; ++i) {
            const vf* m = c.feedback[i];
            hb_store(w.lineIn[i] + t, ((m[0] * U[0] + m[1] * U[1]) + m[2] * U[2]) + m[3] * U[3]);
        }
    }
    for (int i = 0; i < HB_LINES; ++i)
        RingWrite(buf, length, Wrap(cursor - l.line_write[i], length), w.lineIn[i], b);
}

// The short histories, moved on by the block, back into the region;
// y1Before is the recursion's y1 as the block found it.
template <int Config>
HB_STEP void KeepHistories(Work<Config>& w, int b, f4 y1Before)
{
    constexpr const int* kN = hb_fir_lengths_of(Config);
    constexpr hb_region kRegion = hb_region_of(kN);
    constexpr FirPlaces kFir = Work<Config>::kFir;
    float* const region = w.region;
    for (int i = 0; i < HB_LINES; ++i) {
        region[i] = w.x[i][b];
        region[HB_LINES + i] = w.x[i][b + 1];
        region[2 * HB_LINES + i] = b >= 2 ? w.y[i][b - 2] : y1Before[i];
        region[3 * HB_LINES + i] = w.y[i][b - 1];
    }
#pragma GCC unroll 7
    for (int j = 0; j < HB_FIRS; ++j)
        std::memcpy(region + kRegion.fir_history[j], w.u + kFir.block[j] - 2 * kN[j] + b,
                    sizeof(float) * 2 * kN[j]);
    std::memcpy(region + kRegion.out_history + 2 * HB_OUT_EL, w.ear[0] + b, 2 * sizeof(float));
    std::memcpy(region + kRegion.out_history + 2 * HB_OUT_ER, w.ear[1] + b, 2 * sizeof(float));
    for (int d = 0; d < DIRECT; ++d)
        std::memcpy(region + kRegion.out_history + 2 * (HB_OUT_DC + d), w.direct[d] + b,
                    2 * sizeof(float));
}

#undef HB_STEP

template <int Config>
void Render(hb_state& hb, const float* in, float* out, int frames)
{
    constexpr hb_region kRegion = hb_region_of(hb_fir_lengths_of(Config));

    const hb_record_view record = hb_read_record(hb.table[Config], Config);
    const Coefficients<Config> c(record);
    const hb_layout l = hb_plan_layout(record);
    const int length = hb.length;
    float* const buf = hb.buf;
    int cursor = static_cast<int>(hb.cursor - buf);
    const int channels = hb.channels;
    const int regionDepth = l.line_cells + kRegion.cells - 1;  // distance of its first cell

    Work<Config> w;
    std::memset(w.channel[kSilent], 0, sizeof w.channel[kSilent]);
    const float* role[ROLES];
    for (int r = 0; r < ROLES; ++r)
        role[r] = w.channel[kRolePositions[channels][r]];

    for (int done = 0; done < frames; done += kBlock) {
        const int b = frames - done < kBlock ? frames - done : kBlock;
        const int span = (b + kSpanStep - 1) / kSpanStep * kSpanStep;

        Spread(channels, in, w.channel, b, span);
        in += channels * b;
        RingRead(w.region, buf, length, Wrap(cursor - regionDepth, length), kRegion.cells);
        const Recursion before = ReadHistories(w);
        LineReturns(c, w, record, l, buf, length, cursor, b, span);
        Inject(c, w, role, span);
        HighPass(c, w, span, before);
        DirectSignals(c, w, role, span);
        FirFilters(c, w, b);
        EarsAndOutputs(c, w, span);
        Interleave(w.left, w.right, out, b);
        out += 2 * b;
        Feedback(c, w, l, buf, length, cursor, b, span);
        KeepHistories(w, b, before.y1);
        cursor = Wrap(cursor + b, length);
        RingWrite(buf, length, Wrap(cursor - regionDepth, length), w.region, kRegion.cells);
    }
    hb.cursor = buf + cursor;
}

}  // namespace

void HB_RENDER_NAME(hb_state& hb, const float* in, float* out, int frames)
{
    switch (hb.config) {
    case 0: return Render<0>(hb, in, out, frames);
    case 1: return Render<1>(hb, in, out, frames);
    case 2: return Render<2>(hb, in, out, frames);
    case 16: return Render<16>(hb, in, out, frames);
    case 17: return Render<17>(hb, in, out, frames);
    }
}
