// The engine's entry points, the request step and the per-frame rendering.
#include "APO/hb/hb.h"

#include "APO/hb/hb_assert.h"
#include "APO/hb/hb_layout.h"
#include "APO/hb/hb_records.h"

#include <cstring>

namespace {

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

// One FIR filter over its input history: `u2` is the cell of u[n-2], and the
// value of delay 2 + 2t lies 2t cells below it. The taps are summed in four
// lanes (lane l takes taps l, l + 4, ...), the lanes pairwise, then the taps
// that do not fill a lane group in order.
inline float Fir(const float* u2, const float* taps, int length)
{
    f4 acc = {0.0f, 0.0f, 0.0f, 0.0f};
    int t = 0;
    for (; t + 4 <= length; t += 4) {
        const f4 newer = Load4(u2 - 2 * t - 2);  // delays 2t + 4 ... 2t + 1
        const f4 older = Load4(u2 - 2 * t - 6);  // delays 2t + 8 ... 2t + 5
        const f4 history = __builtin_shuffle(newer, older, i4{2, 0, 6, 4});
        acc = acc + Load4(taps + t) * history;
    }
    float sum = (acc[0] + acc[1]) + (acc[2] + acc[3]);
    for (; t < length; ++t)
        sum = sum + taps[t] * u2[-2 * t];
    return sum;
}

inline float Clamp(float v)
{
    if (v >= 0.9999847412109375f)
        return 0.999969482421875f;
    if (v < -0.9999847412109375f)
        return -1.0f;
    return v;
}

// Sum of the three terms of one output section: current, previous, second
// previous value of a signal whose history sits at region index `at`.
inline float Section(float sum, const float* o, float now, const float* top, int at)
{
    sum = sum + o[0] * now;
    sum = sum + o[1] * top[-(at + 1)];
    return sum + o[2] * top[-(at + 2)];
}

bool RequestValid(const hb_state& hb)
{
    return hb.req_config >= 0 && hb.req_config < HB_CONFIG_SLOTS &&
           hb_config_table[hb.req_config] != nullptr && hb.req_channels >= 0 &&
           hb.req_channels <= HB_MAX_CHANNELS;
}

void RequestStep(hb_state& hb)
{
    if (hb.req_config == hb.config && hb.req_channels == hb.channels)
        return;
    if (RequestValid(hb)) {
        hb.channels = hb.req_channels;
        hb.config = hb.req_config;
        hb.cursor = hb.buf;
        hb.length = hb_length_table[hb.req_config];
        std::memset(hb.buf, 0, sizeof(float) * static_cast<size_t>(hb.length));
    } else {
        hb.req_config = hb.config;
        hb.req_channels = hb.channels;
    }
}

void Render(hb_state& hb, const float* in, float* out, int frames)
{
    const hb_record_view r = hb_read_record(hb_config_table[hb.config], hb.config);
    const int length = hb.length;
    const hb_layout l = hb_plan_layout(r, length);
    float* const buf = hb.buf;
    int cursor = static_cast<int>(hb.cursor - buf);

    const int channels = hb.channels;
    const unsigned char* roles = kRolePositions[channels];
    const int k = r.taps_per_line;
    const float* const j = r.injection_gains;
    const float* const f = r.injection_filter;
    const float* const g = r.direct_gains;
    const float* const p = r.pair_weights;
    const float* const w = r.ear_weights;
    const float* const oL = r.output_sections;
    const float* const oR = r.output_sections + 15;
    const float* const m = r.feedback;

    float scratch[HB_MAX_REGION_CELLS];

    for (int n = 0; n < frames; ++n) {
        // 1. Spread the frame over the roles.
        float frame[HB_MAX_CHANNELS + 1];
        for (int c = 0; c < channels; ++c)
            frame[c] = in[c];
        frame[kSilent] = 0.0f;
        in += channels;
        const float fl = frame[roles[FL]], fc = frame[roles[FC]], fr = frame[roles[FR]];
        const float sl = frame[roles[SL]], sr = frame[roles[SR]];
        const float rl = frame[roles[RL]], rr = frame[roles[RR]];

        // 2. Line returns.
        float T[HB_LINES];
        for (int i = 0; i < HB_LINES; ++i) {
            const float* gain = r.line_gains[i];
            float sum = 0.0f;
            for (int t = 0; t < k; ++t) {
                int at = cursor - l.line_tap[i][t];
                if (at < 0)
                    at += length;
                sum = t == 0 ? gain[0] * buf[at] : sum + gain[t] * buf[at];
            }
            T[i] = sum;
        }

        // The region, contiguous below `top` (cell k at top[-k]).
        int regionTop = cursor - l.region_distance;
        if (regionTop < 0)
            regionTop += length;
        const bool split = regionTop < l.region_cells - 1;
        float* top = buf + regionTop;
        if (split) {
            top = scratch + l.region_cells - 1;
            for (int c = 0; c < l.region_cells; ++c) {
                int at = regionTop - c;
                if (at < 0)
                    at += length;
                top[-c] = buf[at];
            }
        }

        // 3. Injection into the four lines, each through its own high-pass.
        const float x[HB_LINES] = {j[0] * fr + j[1] * rr, j[2] * fl + j[3] * rl,
                                   j[4] * sl + j[5] * fc, j[6] * sr + j[7] * fc};
        float y[HB_LINES];
        for (int i = 0; i < HB_LINES; ++i) {
            float* h = top - 4 * i;
            const float sum = f[0] * x[i] + f[1] * h[-1] + f[2] * h[-2] + f[3] * h[-3] + f[4] * h[-4];
            y[i] = 2.0f * sum;
            h[0] = x[i];
            h[-2] = y[i];
        }

        // 4. Direct signals, with the line returns.
        const float dC = g[0] * fc;
        const float dFL = g[1] * fl + g[2] * T[3];
        const float dFR = g[3] * fr + g[4] * T[0];
        const float dSL = g[5] * sl;
        const float dSR = g[6] * sr;
        const float dRL = g[7] * rl + g[8] * T[1];
        const float dRR = g[9] * rr + g[10] * T[2];

        // 5. Pair sums and differences: the FIR inputs in record order.
        const float u[HB_FIRS] = {dC,
                                  p[0] * dFL + p[1] * dFR,
                                  p[2] * dFL + p[3] * dFR,
                                  p[4] * dSL + p[5] * dSR,
                                  p[6] * dSL + p[7] * dSR,
                                  p[8] * dRL + p[9] * dRR,
                                  p[10] * dRL + p[11] * dRR};

        // 6. FIR filters on the even delays 2 ... 2N.
        float H[HB_FIRS];
        for (int i = 0; i < HB_FIRS; ++i) {
            H[i] = Fir(top - l.fir_write[i] - 2, r.fir_taps[i], r.fir_length[i]);
            top[-l.fir_write[i]] = u[i];
        }

        // 7. Ear sums.
        float eL = w[0] * H[0];
        float eR = w[7] * H[0];
        for (int i = 1; i < HB_FIRS; ++i) {
            eL = eL + w[i] * H[i];
            eR = eR + w[7 + i] * H[i];
        }

        // 8. Output sections.
        const int o = l.out_write;
        float left = 0.0f, right = 0.0f;
        left = Section(left, oL, eL, top, o + 2 * HB_OUT_EL);
        left = Section(left, oL + 3, dC, top, o + 2 * HB_OUT_DC);
        left = Section(left, oL + 6, dFL, top, o + 2 * HB_OUT_DFL);
        left = Section(left, oL + 9, dSL, top, o + 2 * HB_OUT_DSL);
        left = Section(left, oL + 12, dRL, top, o + 2 * HB_OUT_DRL);
        right = Section(right, oR, eR, top, o + 2 * HB_OUT_ER);
        right = Section(right, oR + 3, dC, top, o + 2 * HB_OUT_DC);
        right = Section(right, oR + 6, dFR, top, o + 2 * HB_OUT_DFR);
        right = Section(right, oR + 9, dSR, top, o + 2 * HB_OUT_DSR);
        right = Section(right, oR + 12, dRR, top, o + 2 * HB_OUT_DRR);
        const float history[HB_OUT_SIGNALS] = {eL, eR, dC, dFL, dFR, dSL, dSR, dRL, dRR};
        for (int s = 0; s < HB_OUT_SIGNALS; ++s)
            top[-(o + 2 * s)] = history[s];
        out[0] = Clamp(left);
        out[1] = Clamp(right);
        out += 2;

        // 9. Feedback into the lines.
        float U[HB_LINES];
        for (int i = 0; i < HB_LINES; ++i)
            U[i] = y[i] + T[i];
        if (split) {
            for (int c = 0; c < l.region_cells; ++c) {
                int at = regionTop - c;
                if (at < 0)
                    at += length;
                buf[at] = top[-c];
            }
        }
        for (int i = 0; i < HB_LINES; ++i) {
            const float* row = m + 5 * i;
            const float in_i = row[0] * U[0] + row[1] * U[1] + row[2] * U[2] + row[3] * U[3];
            int at = cursor - l.line_write[i];
            if (at < 0)
                at += length;
            buf[at] = in_i;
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
    if (frames > 0)
        Render(*v_hb, in, out, frames);
}
