/*
 * Turns one measured direction into a target in a single pass through the constructor: trim both
 * ears, measure their cues, equalise by the frontal left response, then find the missing delay.
 * Response only evaluates the stored result.
 */
#include "design-tools/hrtf/KemarTarget.h"

#include "design-tools/hrtf/FourierTools.h"

#include <cmath>

namespace orvane::hrtf {
namespace {

std::size_t OnsetOf(const std::vector<double>& response)
{
    double peak = 0.0;
    for (double v : response) {
        peak = std::fmax(peak, std::fabs(v));
    }
    for (std::size_t n = 0; n < response.size(); ++n) {
        // With a peak of 0.8 the onset is the first sample of magnitude 0.08 or more. An all-zero
        // response gives 0, since its threshold is zero too.
        if (std::fabs(response[n]) >= kOnsetFraction * peak) {
            return n;
        }
    }
    return 0;
}

EarPair From(const EarPair& ears, std::size_t onset)
{
    return {{ears.left.begin() + onset, ears.left.end()}, {ears.right.begin() + onset, ears.right.end()}};
}

}  // namespace

KemarTarget::KemarTarget(const KemarSet& set, double azimuthDegrees) : sampleRate_(set.SampleRate())
{
    const EarPair& ears = set.Horizontal(azimuthDegrees);
    // Negative azimuths lie to the right, making that ear the nearer. Both ears lose the same
    // number of samples, which preserves the time difference between them.
    measured_ = From(ears, OnsetOf(azimuthDegrees < 0.0 ? ears.right : ears.left));
    cues_ = MeasureCues(measured_.left, measured_.right, sampleRate_);
    const std::vector<double>& frontal = set.Horizontal(0.0).left;
    minimum_ = {EqualisedMinimumPhase(measured_.left, frontal), EqualisedMinimumPhase(measured_.right, frontal)};
    // A delay shifts the cross-correlation by itself: this one makes up the
    // difference between the measured pair's time difference and that of the
    // two minimum-phase responses.
    const double delay = cues_.itdSeconds - MeasureCues(minimum_.left, minimum_.right, sampleRate_).itdSeconds;
    (delay > 0.0 ? rightDelaySeconds_ : leftDelaySeconds_) = std::fabs(delay);
}

std::complex<double> KemarTarget::Response(Ear ear, double hz) const
{
    return ear == Ear::Left ? Dtft(minimum_.left, sampleRate_, hz, leftDelaySeconds_)
                            : Dtft(minimum_.right, sampleRate_, hz, rightDelaySeconds_);
}

}  // namespace orvane::hrtf
