/*
 * The constructor turns the measurements nearest to a direction and to its mirror image into one
 * minimum-phase response per ear, plus a delay for one of them. Both measured pairs are cut at
 * their onset first, then their cues are taken and, unless the pairs mirror each other exactly,
 * averaged across the two sides. The delay is worked out last, because it depends on both the
 * final time difference and the finished responses. Response then only evaluates what the
 * constructor stored.
 */
#include "core/hrtf/DirectionTarget.h"

#include "core/hrtf/FourierTools.h"

#include <algorithm>
#include <cmath>

namespace orvane::hrtf {
namespace {

// The first pass finds the peak and the second the first sample to reach the set fraction of it:
// with a peak of 0.8, that is the first magnitude of 0.08 or more. The last return serves an empty
// response.
std::size_t OnsetOf(const std::vector<double>& response)
{
    double peak = 0.0;
    for (double v : response) {
        peak = std::fmax(peak, std::fabs(v));
    }
    for (std::size_t n = 0; n < response.size(); ++n) {
        if (std::fabs(response[n]) >= kOnsetFraction * peak) {
            return n;
        }
    }
    return 0;
}

// The pair from the earlier ear's onset on: cut later, a source just off
// the centre would lose the other ear's first arrival.
EarPair FromOnset(const EarPair& ears)
{
    // One cut for both ears keeps their time difference: with onsets at 40 and 52, both lose 40
    // samples and the later ear still arrives 12 samples behind.
    const std::size_t onset = std::min(OnsetOf(ears.left), OnsetOf(ears.right));
    return {{ears.left.begin() + onset, ears.left.end()}, {ears.right.begin() + onset, ears.right.end()}};
}

// The comparison is exact, so a single differing sample or length sends the constructor down the
// averaging branch.
bool IsMirrorImage(const EarPair& a, const EarPair& b) { return a.left == b.right && a.right == b.left; }

}  // namespace

DirectionTarget::DirectionTarget(const MeasuredSet& set, double azimuthDegrees) : sampleRate_(set.SampleRate())
{
    const NearestMeasurement own = set.Nearest({azimuthDegrees, 0.0});
    const NearestMeasurement mirror = set.Nearest({-azimuthDegrees, 0.0});
    used_ = {own.measurement->direction, own.distanceDegrees};
    mirror_ = {mirror.measurement->direction, mirror.distanceDegrees};
    const EarPair measured = FromOnset(own.measurement->ears);
    cues_ = MeasureCues(measured.left, measured.right, sampleRate_);
    const EarPair& frontal = set.Nearest({0.0, 0.0}).measurement->ears;
    const std::vector<const std::vector<double>*> references = {&frontal.left, &frontal.right};
    if (IsMirrorImage(own.measurement->ears, mirror.measurement->ears)) {
        minimum_ = {EqualisedMinimumPhase({&measured.left}, references),
                    EqualisedMinimumPhase({&measured.right}, references)};
    } else {
        const EarPair mirrored = FromOnset(mirror.measurement->ears);
        const Cues other = MeasureCues(mirrored.left, mirrored.right, sampleRate_);
        // The mirror side's cues have the opposite sign, so the sum shows the asymmetry and the
        // difference the mean: 250 us and -230 us give 10 us and 240 us. The asymmetry must come
        // first, since the next line overwrites the cue it reads; the level differences below
        // follow the same order.
        asymmetry_.itdSeconds = 0.5 * std::fabs(cues_.itdSeconds + other.itdSeconds);
        cues_.itdSeconds = 0.5 * (cues_.itdSeconds - other.itdSeconds);
        for (std::size_t b = 0; b < kOctaveCentresHz.size(); ++b) {
            if (kOctaveCentresHz[b] >= 500.0 && kOctaveCentresHz[b] <= 4000.0) {
                asymmetry_.ildDb = std::fmax(asymmetry_.ildDb, 0.5 * std::fabs(cues_.ildDb[b] + other.ildDb[b]));
            }
            cues_.ildDb[b] = 0.5 * (cues_.ildDb[b] - other.ildDb[b]);
        }
        // The ears pair crosswise, because this direction's left ear corresponds to the mirror
        // image's right ear.
        minimum_ = {EqualisedMinimumPhase({&measured.left, &mirrored.right}, references),
                    EqualisedMinimumPhase({&measured.right, &mirrored.left}, references)};
    }
    // A delay shifts the cross-correlation by itself: this one makes up the
    // difference between the measured pair's time difference and that of the
    // two minimum-phase responses.
    const double delay = cues_.itdSeconds - MeasureCues(minimum_.left, minimum_.right, sampleRate_).itdSeconds;
    (delay > 0.0 ? rightDelaySeconds_ : leftDelaySeconds_) = std::fabs(delay);
}

// The stored samples stay unshifted and the delay enters with the transform. At most one ear has a
// nonzero delay, as the constructor sets only one of the two.
std::complex<double> DirectionTarget::Response(Ear ear, double hz) const
{
    return ear == Ear::Left ? Dtft(minimum_.left, sampleRate_, hz, leftDelaySeconds_)
                            : Dtft(minimum_.right, sampleRate_, hz, rightDelaySeconds_);
}

}  // namespace orvane::hrtf
