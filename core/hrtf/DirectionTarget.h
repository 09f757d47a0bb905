// A loudspeaker direction of the engine as the fit's target, from a measured
// set.
//
// The direction is the measured one nearest to the loudspeaker's (and its
// mirror image's for the other side): the distances are reported.
//
// Symmetric: the engine's sum and difference filters give the left and right
// loudspeakers of a pair mirror-image responses, so the target is the
// symmetric part of the head. The nearer ear's magnitude is the geometric
// mean of the two nearer ears' (this direction's and its mirror image's), the
// farther ear's likewise, the time and level differences the mean of the two
// sides'. A set that is exactly mirror-symmetric there is taken as it is, bit
// for bit; for any other the asymmetry is reported.
//
// Equalised to the frontal direction: each ear's magnitude is divided by that
// of the frontal response (both ears, smoothed over a third of an octave),
// which takes out what every direction shares (ear canal, microphone,
// loudspeaker) and leaves the level differences untouched; the centre then
// comes out flat, as the given centre filter of configuration 0 is.
//
// Minimum phase with the measured time difference: the filters span well
// under a millisecond, the measured responses several, so each ear's response
// is replaced by the minimum-phase response of its equalised magnitude (its
// energy moved to the start). The nearer ear's starts at frame 0, where the
// engine's direct path arrives; the farther ear's is delayed so that the pair
// keeps the measured interaural time difference (as MeasureCues finds it).
//
// The target's response is evaluated directly from the measured samples at
// any frequency (a DTFT): that is the set resampled, band-limited, to each of
// the engine's rates.
#pragma once

#include "core/hrtf/BinauralCues.h"
#include "core/hrtf/EarlyResponseModel.h"
#include "core/hrtf/MeasuredSet.h"

#include <complex>

namespace orvane::hrtf {

// The onset: the first sample at which the earlier ear's response reaches
// this fraction of its peak magnitude.
inline constexpr double kOnsetFraction = 0.1;

// How far the two sides of a direction differ: half the sum of the two sides'
// cues, which is zero for a mirror-symmetric head.
struct Asymmetry {
    double itdSeconds = 0.0;
    double ildDb = 0.0;  // the largest over the octave bands from 500 Hz to 4 kHz
};

struct UsedDirection {
    Direction direction;
    double distanceDegrees;  // from the loudspeaker's
};

class DirectionTarget {
public:
    // Throws std::runtime_error when the set has no direction near enough or
    // a silent response there.
    DirectionTarget(const MeasuredSet& set, double azimuthDegrees);

    double SampleRate() const { return sampleRate_; }

    // The measured (symmetric) cues: the reference of the cue report.
    const Cues& MeasuredCues() const { return cues_; }
    const Asymmetry& MeasuredAsymmetry() const { return asymmetry_; }
    // The measured directions used, this one's and its mirror image's.
    const UsedDirection& Used() const { return used_; }
    const UsedDirection& UsedMirror() const { return mirror_; }

    std::complex<double> Response(Ear ear, double hz) const;

private:
    double sampleRate_;
    UsedDirection used_;
    UsedDirection mirror_;
    Cues cues_{};
    Asymmetry asymmetry_;
    EarPair minimum_;
    double leftDelaySeconds_ = 0.0;
    double rightDelaySeconds_ = 0.0;
};

}  // namespace orvane::hrtf
