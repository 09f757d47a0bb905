// The engine's per-frame steps written out plainly, one frame at a time, every
// sum in the order its formula is written, each signal kept as its whole past:
// nothing of the engine's packing, blocking or lanes. The engine must give the
// same bits.
#pragma once

#include "core/hb/hb.h"
#include "core/hb/hb_records.h"

#include <cstddef>
#include <vector>

// Keeps the past of each signal for as long as the object lives, so memory grows with the frames
// rendered. Render can be called repeatedly and continues where it stopped. A new stream needs a
// new object, as there is no reset.
class HbReference {
public:
    // The configuration must be a filled slot and the channel count 0 to 7, since it picks a row
    // of the role table without a check.
    HbReference(int config, int channels)
        : r_(hb_read_record(hb_config_table[config], config)), channels_(channels)
    {
    }

    // Takes channels_ interleaved floats a frame and returns two, left before right.
    std::vector<float> Render(const float* in, int frames)
    {
        std::vector<float> out;
        for (int f = 0; f < frames; ++f, in += channels_)
            Frame(in, out);
        return out;
    }

private:
    typedef std::vector<float> Signal;

    // s[n - delay] of the current frame n, zero before the start.
    float Past(const Signal& s, int delay) const
    {
        // A delay of 0 is valid only after the current value has been pushed; before that the
        // newest element is at delay 1. In frame 600 a delay of 600 gives element 0.
        const long at = n_ - delay;
        return at >= 0 ? s[static_cast<size_t>(at)] : 0.0f;
    }

    static float Limit(float v)
    {
        // A NaN fails both comparisons and is passed on.
        return v > HB_INPUT_LIMIT ? HB_INPUT_LIMIT : v < -HB_INPUT_LIMIT ? -HB_INPUT_LIMIT : v;
    }

    static float Clamp(float v)
    {
        // The upper test includes its limit and the lower one does not, so the two signs are
        // treated differently right at the edge.
        if (v >= 0.9999847412109375f)
            return 0.999969482421875f;
        if (v < -0.9999847412109375f)
            return -1.0f;
        return v;
    }

    void Frame(const float* in, std::vector<float>& out)
    {
        // The row is the channel count and the column the role, in the order unpacked below; the
        // entry is the input position, or -1 for silence. In row 6 both rear roles read position
        // 5.
        static const int kRoles[8][7] = {
            {-1, -1, -1, -1, -1, -1, -1}, {-1, 0, -1, -1, -1, -1, -1}, {0, -1, 1, -1, -1, -1, -1},
            {0, 1, 2, -1, -1, -1, -1},    {0, 1, 2, -1, -1, 3, 3},     {0, 1, 2, -1, -1, 3, 4},
            {0, 1, 2, 3, 4, 5, 5},        {0, 1, 2, 3, 4, 5, 6},
        };
        float role[7];
        for (int k = 0; k < 7; ++k)
            role[k] = kRoles[channels_][k] < 0 ? 0.0f : Limit(in[kRoles[channels_][k]]);
        const float FL = role[0], FC = role[1], FR = role[2], SL = role[3], SR = role[4],
                    RL = role[5], RR = role[6];

        // Line returns.
        float T[4];
        // Lines are written at the end of a frame, so these reads see earlier frames only. With a
        // delay of 599 the first tap reads 600 frames back and the next 601.
        for (int i = 0; i < 4; ++i) {
            // The sum starts with the first product instead of zero, because adding to +0 would
            // lose the sign of a negative zero and so change the bits.
            T[i] = r_.line_gains[i][0] * Past(line_[i], r_.delay[i] + 1);
            for (int k = 1; k < r_.taps_per_line; ++k)
                T[i] = T[i] + r_.line_gains[i][k] * Past(line_[i], r_.delay[i] + 1 + k);
        }

        const float* j = r_.injection_gains;
        // The first line is fed from the right front and rear, the second from the left ones, and
        // the other two from one side each plus the centre.
        const float xs[4] = {j[0] * FR + j[1] * RR, j[2] * FL + j[3] * RL, j[4] * SL + j[5] * FC,
                             j[6] * SR + j[7] * FC};
        const float* b = r_.injection_filter;
        float y[4];
        for (int i = 0; i < 4; ++i) {
            // A recursive filter: b[3] and b[4] weight its own earlier results, which are stored
            // after the doubling. The order of the additions fixes the rounding.
            y[i] = 2.0f * (b[0] * xs[i] + b[1] * Past(x_[i], 1) + b[2] * Past(x_[i], 2) +
                           b[3] * Past(y_[i], 1) + b[4] * Past(y_[i], 2));
        }

        const float* g = r_.direct_gains;
        // The line returns join only the front and rear signals; centre and sides stay dry.
        const float dC = g[0] * FC, dFL = g[1] * FL + g[2] * T[3], dFR = g[3] * FR + g[4] * T[0],
                    dSL = g[5] * SL, dSR = g[6] * SR, dRL = g[7] * RL + g[8] * T[1],
                    dRR = g[9] * RR + g[10] * T[2];
        const float* p = r_.pair_weights;
        // The centre has a filter of its own. Each left and right pair is mixed into two signals,
        // which are filtered separately.
        const float u[7] = {dC,
                            p[0] * dFL + p[1] * dFR,
                            p[2] * dFL + p[3] * dFR,
                            p[4] * dSL + p[5] * dSR,
                            p[6] * dSL + p[7] * dSR,
                            p[8] * dRL + p[9] * dRR,
                            p[10] * dRL + p[11] * dRR};

        float H[7];
        for (int f = 0; f < 7; ++f) {
            const float* h = r_.fir_taps[f];
            // Tap t reads 2 * t + 2 frames back, so this frame's u is not needed yet and can be
            // pushed later.
            H[f] = h[0] * Past(u_[f], 2);
            for (int t = 1; t < r_.fir_length[f]; ++t)
                H[f] = H[f] + h[t] * Past(u_[f], 2 * t + 2);
        }
        const float* w = r_.ear_weights;
        float E[2];
        for (int e = 0; e < 2; ++e) {
            // Seven weights for the left ear are followed by seven for the right.
            E[e] = w[7 * e] * H[0];
            for (int f = 1; f < 7; ++f)
                E[e] = E[e] + w[7 * e + f] * H[f];
        }

        // Output sections: the current values join their signals first.
        for (int f = 0; f < 7; ++f)
            u_[f].push_back(u[f]);
        // Must come before the output sums, which read these signals at delay 0.
        ear_[0].push_back(E[0]);
        ear_[1].push_back(E[1]);
        const float now[7] = {dC, dFL, dFR, dSL, dSR, dRL, dRR};
        for (int s = 0; s < 7; ++s)
            direct_[s].push_back(now[s]);
        for (int e = 0; e < 2; ++e) {
            // Fifteen floats an ear: five signals with three weights each, for the current frame
            // and the two before it.
            const float* o = r_.output_sections + 15 * e;
            // The filtered ear sum, the centre, then the front, side and rear signal of the same
            // side; for e = 1 these are direct signals 2, 4 and 6.
            const Signal* terms[5] = {&ear_[e], &direct_[0], &direct_[1 + e], &direct_[3 + e],
                                      &direct_[5 + e]};
            float sum = o[0] * Past(*terms[0], 0);
            sum = sum + o[1] * Past(*terms[0], 1);
            sum = sum + o[2] * Past(*terms[0], 2);
            for (int s = 1; s < 5; ++s) {
                sum = sum + o[3 * s] * Past(*terms[s], 0);
                sum = sum + o[3 * s + 1] * Past(*terms[s], 1);
                sum = sum + o[3 * s + 2] * Past(*terms[s], 2);
            }
            out.push_back(Clamp(sum));
        }

        // Rows of five, of which only the first four are weights here.
        const float* m = r_.feedback;
        float U[4];
        // All four are completed before any line is written, as each line takes a mix of all of
        // them.
        for (int i = 0; i < 4; ++i)
            U[i] = y[i] + T[i];
        for (int i = 0; i < 4; ++i) {
            x_[i].push_back(xs[i]);
            y_[i].push_back(y[i]);
            line_[i].push_back(m[5 * i] * U[0] + m[5 * i + 1] * U[1] + m[5 * i + 2] * U[2] +
                               m[5 * i + 3] * U[3]);
        }
        // Comes last: each signal has gained one element by now, so its size equals n_ again at
        // the start of the next frame.
        ++n_;
    }

    hb_record_view r_;
    int channels_;
    long n_ = 0;
    Signal line_[4], x_[4], y_[4], u_[7], ear_[2], direct_[7];
};
