// A KEMAR direction as the fit's target.
//
// Equalised to the frontal direction: each ear's magnitude is divided by that
// of the 0-degree response (smoothed over a third of an octave), which takes
// out what every direction shares (ear canal, microphone, loudspeaker) and
// leaves the level differences untouched; the centre then comes out flat, as
// the given centre filter of configuration 0 is.
//
// Minimum phase with the measured time difference: the filters span well
// under a millisecond, the measured responses several, so each ear's response
// is replaced by the minimum-phase response of its equalised magnitude (its
// energy moved to the start). The nearer ear's starts at frame 0, where the
// engine's direct path arrives; the farther ear's is delayed so that the pair
// keeps the measured interaural time difference (as MeasureCues finds it).
#pragma once

#include "design-tools/hrtf/BinauralCues.h"
#include "design-tools/hrtf/EarlyResponseModel.h"
#include "design-tools/hrtf/KemarSet.h"

#include <complex>

namespace orvane::hrtf {

// The ipsilateral onset: the first sample at which the nearer ear's response
// reaches this fraction of its peak magnitude (for the centre, the left ear).
inline constexpr double kOnsetFraction = 0.1;

class KemarTarget {
public:
    KemarTarget(const KemarSet& set, double azimuthDegrees);

    double SampleRate() const { return sampleRate_; }

    // The measured pair from the nearer ear's onset on: the reference for the
    // interaural cues.
    const EarPair& Measured() const { return measured_; }
    const Cues& MeasuredCues() const { return cues_; }

    // The target's frequency response at `hz`, evaluated directly from the
    // 44.1 kHz samples (a DTFT), so that no resampling is needed for the
    // engine's other rates.
    std::complex<double> Response(Ear ear, double hz) const;

private:
    double sampleRate_;
    EarPair measured_;
    Cues cues_;
    EarPair minimum_;
    double leftDelaySeconds_ = 0.0;
    double rightDelaySeconds_ = 0.0;
};

}  // namespace orvane::hrtf
