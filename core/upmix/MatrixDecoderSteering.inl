// The steering law: after every block, detector levels become two smoothed
// controls, the controls become steering gains, and the gains become the
// matrix targets the next block glides to. Part of the block kernel
// (BlockKernel.inl), and built with it for each instruction set.
#pragma once

#include "core/upmix/KernelVectors.h"
#include "core/upmix/Lanes.h"
#include "core/upmix/MatrixDecoder.h"

#include <cmath>

namespace upmix {

namespace {

// Input gain bound of the autobalance: about 4 dB between the channels.
constexpr double kAutobalanceBound = 0.546576867;
// The three-front-output rule starts adding surround energy above this gain.
constexpr double kFrontFoldThreshold = 0.20884110084;

double Larger(double a, double b) { return a > b ? a : b; }
double Smaller(double a, double b) { return a < b ? a : b; }

// The four detector levels, (l, r) and (c, s).
Pair Levels(Pair envelopes)
{
    return Sat(0.795683 * Log2ScaledPair(Sat(envelopes + 1.5556349182e-05)));
}

Pair ClampControls(Pair x)
{
    return Select(x <= -1.0, Both(-1.0), Select(x >= kFractionMax, Both(kFractionMax), x));
}

// Steep near zero, flatter beyond; continuous and mapping 1 to 1.
Pair Shape(Pair x)
{
    const Pair outer = Select(x > 0.0, 0.406707 * x + 0.593293, 0.406707 * x - 0.593293);
    return Sat(Select(Abs(x) < 0.240714, 2.871432 * x, outer));
}

// Rises from nearly 0 at x = 0 to nearly 1 at x = -0.7255.
Pair ExtraSteering(Pair x)
{
    return Sat(
        1.21927 * (Exp2ScaledPair(Sat(Sat(-0.15415 * x * 2.0) - 0.15415)) - 0.1798371156511683));
}

// The larger of 0.7255 times a and b, if negative; else 0.
Pair SteeringDrive(Pair a, Pair b)
{
    const Pair x = 0.7255 * Select(a > b, a, b);
    return Select(x < 0.0, Sat(x), Both(0.0));
}

bool WritesCenter(int16_t outputConfig) { return (kOutputLayoutWords[outputConfig] & (0x8000u >> SLOT_C)) != 0; }

// The gains that the dimension fades and the three-front-output rule reduce
// for the targets alone, as they were before.
struct SavedGains {
    double c = 0.0;
    double s = 0.0;
};

// The four detector levels become the two controls, (left - right, center -
// surround), each smoothed toward its new value.
UPMIX_INLINE void SmoothControls(MatrixDecoderState& s)
{
    const Pair levelsLR = Levels(Pair{s.envL, s.envR});
    const Pair levelsCS = Levels(Pair{s.envC, s.envS});
    const Pair raw = 128.0 * (Pair{levelsLR[0], levelsCS[0]} - Pair{levelsLR[1], levelsCS[1]});
    const Pair controls = Sat(s.rate.smoothingInput * Shape(ClampControls(raw)) +
                              s.rate.smoothingKeep * Pair{s.lrControl, s.csControl});
    s.lrControl = controls[0];
    s.csControl = controls[1];
}

// The steering gains from the controls: the cancellations (L, C) and (R, S),
// the move from the side surrounds to the back channels, and the extra
// steering pair.
UPMIX_INLINE void SteeringGains(MatrixDecoderState& s)
{
    const double t = s.lrControl;  // toward the left when positive
    const double u = s.csControl;  // toward the center when positive, the surround when negative
    const Pair vw = Sat(-0.2375 * Pair{t, u});
    const Pair towardLC = Exp2ScaledPair(Sat(-0.24 - vw));
    const Pair towardRS = Exp2ScaledPair(Sat(vw - 0.24));
    s.cancelL = towardLC[0];
    s.cancelC = towardLC[1];
    s.cancelR = towardRS[0];
    s.cancelS = towardRS[1];

    // Surround-dominant signals that are not steered sideways move from the
    // side surrounds to the back channels.
    s.backAmount = (u < 0.0 && s.mode != 0) ? Larger(0.0, -u - std::fabs(0.75 * t)) : 0.0;
    const double b = s.backAmount;
    s.backSideGain = 0.27321725755621 * b * b - 0.87511008700272 * b + 1.0;
    s.backRearGain = 0.02977700638048 * b * b + 0.22914840541369 * b + 1.0;

    double drive = Saturate(0.79 * u);
    if (s.invertedMatrix == 1)
        drive = -drive;
    const Pair steer = ExtraSteering(SteeringDrive(Both(drive), Pair{-t, t}));
    s.steerX = steer[0];
    s.steerY = steer[1];

    if (s.panorama == 1)
        s.steerX = s.steerY = 0.0;
    if (s.mode == 4)
        s.cancelL = s.cancelR = s.cancelC = s.cancelS = s.steerX = s.steerY = 0.0;
}

// Dimension fades and the three-front-output rule reduce the gains for the
// targets only; RestoreGains gives the detectors the unreduced ones back.
UPMIX_INLINE SavedGains ReduceForTargets(MatrixDecoderState& s)
{
    const double f = s.fadeWeight;
    const int16_t d = s.dimension;
    SavedGains saved;
    if (d < 4) {
        saved.c = s.cancelC;
        saved.s = s.cancelS;
        s.cancelS *= f * f;
        s.cancelC *= f * f;
        s.steerX *= f;
        s.steerY *= f;
    } else if (d > 10) {
        saved.s = s.cancelS;
        s.cancelS *= 1.0 - f;
        s.steerX *= 1.0 - f;
        s.steerY *= 1.0 - f;
    }
    if (s.outputConfig == 3) {
        if (s.invertedMatrix == 1) {
            saved.c = s.cancelC;
            s.cancelC = Smaller(s.cancelC, kRestGain);
        } else {
            saved.s = s.cancelS;
            s.cancelS = Smaller(s.cancelS, kRestGain);
        }
        s.steerX = s.steerY = 0.0;
    }
    return saved;
}

// The matrix weights of the gains: four at a time, then the Rs pair, each
// through the same sum in the same order.
UPMIX_INLINE void SumTargets(const MatrixDecoderState& s, double* target)
{
    const SteeringTableSet& tab = *s.tables;
    const auto targets = [&](auto load, int i) {
        return Sat(load(&tab.base[i]) + s.cancelL * load(&tab.cancelL[i]) + s.cancelR * load(&tab.cancelR[i]) +
                   s.cancelC * load(&tab.cancelC[i]) + s.cancelS * load(&tab.cancelS[i]) +
                   s.steerX * load(&tab.steerX[i]) + s.steerY * load(&tab.steerY[i]));
    };
    StoreQuad(&target[0], targets(LoadQuad, 0));
    StoreQuad(&target[4], targets(LoadQuad, 4));
    StorePair(&target[8], targets(LoadPair, 8));
}

// Three front outputs take some surround energy into the fronts; without a
// center output the center weights go to L and R.
UPMIX_INLINE void FoldForOutputs(const MatrixDecoderState& s, SavedGains saved, double* target)
{
    const bool inverted = s.invertedMatrix == 1;
    if (s.outputConfig == 3) {
        const double g = (inverted ? saved.c : saved.s) - kFrontFoldThreshold;
        if (g > 0.0) {
            target[0] = Saturate(target[0] + 0.185 * g);
            target[5] = Saturate(target[5] + 0.185 * g);
        }
    }

    if (!WritesCenter(s.outputConfig)) {
        const double cl = kInputGainRest * target[2];
        const double cr = kInputGainRest * target[3];
        target[0] = Saturate(target[0] + cl);
        target[1] = Saturate(target[1] + cr);
        if (inverted) {
            target[4] = Saturate(target[4] - cl);
            target[5] = Saturate(target[5] - cr);
        } else {
            target[4] = Saturate(target[4] + cl);
            target[5] = Saturate(target[5] + cr);
        }
        target[2] = target[3] = 0.0;
    }
}

// The center width and the dimension fades spread the center and the
// surround weights over the others. Three front outputs keep no surround
// weights at all.
UPMIX_INLINE void SpreadCenter(const MatrixDecoderState& s, double* target)
{
    const double f = s.fadeWeight;
    const int16_t d = s.dimension;
    if (s.centerWidth != 0 || d < 4 || d > 10) {
        if (s.invertedMatrix == 1 && s.outputConfig == 6) {
            target[0] = Saturate(target[0] + s.centerSpread * target[6]);
            target[1] = Saturate(target[1] + s.centerSpread * target[7]);
            target[4] = Saturate(target[4] + s.centerSpread * target[8]);
            target[5] = Saturate(target[5] + s.centerSpread * target[9]);
            for (int i = 6; i < kCoefCount; ++i)
                target[i] = Saturate(s.centerKeep * target[i]);
        } else {
            if (d < 4) {
                target[6] = Saturate(0.941559724 * target[0] - 0.871668312 * target[2] + target[6]);
                target[7] = f * target[7];
                target[8] = f * target[8];
                target[9] = Saturate(0.941559724 * target[5] - 0.871668312 * target[3] + target[9]);
            }
            const double g = 0.271240572 * s.centerSpread * (s.cancelC - kRestGain);
            target[0] = Saturate(target[0] + g);
            target[1] = Saturate(target[1] + g);
            target[4] = Saturate(target[4] + g);
            target[5] = Saturate(target[5] + g);
            target[2] = Saturate(s.centerKeep * target[2]);
            target[3] = Saturate(s.centerKeep * target[3]);
            if (d < 4) {
                target[0] = f * f * target[0];
                target[5] = f * f * target[5];
                target[1] = f * target[1];
                target[4] = f * target[4];
                target[2] = (2.0 - f) * f * target[2];
                target[3] = (2.0 - f) * f * target[3];
            } else if (d > 10) {
                target[0] = Saturate(target[0] + f * target[6] / 3.0);
                target[1] = Saturate(target[1] + f * target[7] / 3.0);
                target[4] = Saturate(target[4] + f * target[8] / 3.0);
                target[5] = Saturate(target[5] + f * target[9] / 3.0);
                for (int i = 6; i < kCoefCount; ++i)
                    target[i] *= 1.0 - f * f;
            }
        }
    }

    if (s.outputConfig == 3) {
        for (int i = 6; i < kCoefCount; ++i)
            target[i] = 0.0;
    }
}

// The steps the next block takes: an eighth of the way to the targets.
UPMIX_INLINE void GlideToTargets(MatrixDecoderState& s, const double* target)
{
    for (int i = 0; i < 8; i += 4)
        StoreQuad(&s.coefStep[i], Sat(0.125 * (LoadQuad(&target[i]) - LoadQuad(&s.coef[i]))));
    StorePair(&s.coefStep[8], Sat(0.125 * (LoadPair(&target[8]) - LoadPair(&s.coef[8]))));
}

UPMIX_INLINE void RestoreGains(MatrixDecoderState& s, SavedGains saved)
{
    const int16_t d = s.dimension;
    if (s.outputConfig == 3) {
        if (s.invertedMatrix == 1)
            s.cancelC = saved.c;
        else
            s.cancelS = saved.s;
    }
    if (d < 4) {
        s.cancelC = saved.c;
        s.cancelS = saved.s;
    } else if (d > 10) {
        s.cancelS = saved.s;
    }
}

// The input gains lean toward the louder channel while the center dominates,
// hold a while, then return to balance step by step.
UPMIX_INLINE void Autobalance(MatrixDecoderState& s)
{
    if (s.autobalanceOff != 0)
        return;
    const double t = s.lrControl;
    const double u = s.csControl;
    const double step = s.rate.autobalanceStep;
    if (u >= 0.87515) {
        if (t > 0.00084 && s.inputGainL > kAutobalanceBound) {
            s.inputGainL -= step;
            s.inputGainR += step;
        } else if (t < -0.00084 && s.inputGainR > kAutobalanceBound) {
            s.inputGainR -= step;
            s.inputGainL += step;
        }
        s.holdCounter = s.rate.holdBlocks;
    } else if (s.holdCounter != 0) {
        --s.holdCounter;
    } else if (s.inputGainL > s.inputGainR) {
        s.inputGainL -= step;
        s.inputGainR += step;
    } else if (s.inputGainR > s.inputGainL) {
        s.inputGainR -= step;
        s.inputGainL += step;
    }
}

void UpdateSteering(MatrixDecoderState& s)
{
    SmoothControls(s);
    SteeringGains(s);
    const SavedGains saved = ReduceForTargets(s);
    double target[kCoefCount];
    SumTargets(s, target);
    FoldForOutputs(s, saved, target);
    SpreadCenter(s, target);
    GlideToTargets(s, target);
    RestoreGains(s, saved);
    Autobalance(s);
}

}  // namespace
}  // namespace upmix
