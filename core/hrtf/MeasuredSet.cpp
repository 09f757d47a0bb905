/*
 * Turns a SOFA file into left/right response pairs in memory and finds the measured direction
 * nearest a wanted one. Load checks shape, array sizes, rate, length, finiteness and delays before
 * copying, because the copying loop indexes the raw arrays with no checks of its own. Ears listed
 * right first are swapped, and delays become leading zeros. The libmysofa object lives only during
 * Load; the set keeps its own copies, which Nearest scans with AngleBetween.
 */
#include "core/hrtf/MeasuredSet.h"

#include <mysofa.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string_view>

namespace orvane::hrtf {
namespace {

struct HrtfDeleter {
    void operator()(MYSOFA_HRTF* hrtf) const { mysofa_free(hrtf); }
};

std::runtime_error LoadError(const std::string& path, const std::string& what)
{
    return std::runtime_error(path + ": " + what);
}

const char* AttributeOf(MYSOFA_ATTRIBUTE* attributes, std::string_view name)
{
    for (MYSOFA_ATTRIBUTE* a = attributes; a != nullptr; a = a->next) {
        if (a->name != nullptr && a->value != nullptr && name == a->name) {
            return a->value;
        }
    }
    return "";
}

bool AllFinite(const MYSOFA_ARRAY& array)
{
    // An empty array passes, so a set without delay values is not refused here.
    for (unsigned i = 0; i < array.elements; ++i) {
        if (!std::isfinite(array.values[i])) {
            return false;
        }
    }
    return true;
}

// libmysofa does not check which receiver is which (mysofa_check would, but
// it also refuses sets we can read). SOFA puts the left ear on +y: a set that
// lists the right ear first is read with its ears swapped back.
bool FirstReceiverIsRight(const MYSOFA_HRTF& hrtf)
{
    const MYSOFA_ARRAY& receivers = hrtf.ReceiverPosition;
    if (receivers.elements < 2 * hrtf.C || !AllFinite(receivers)) {
        return false;
    }
    // (R, C, I) or (R, C, M): receiver r's first y is at r * C * (elements / (R * C)) + stride.
    const unsigned perReceiver = receivers.elements / hrtf.R;
    // With two receivers, three coordinates and 6 values, perReceiver is 3 and stride 1, so the
    // two y values are at 1 and 4; with 6 * M values they are at M and 4 * M.
    const unsigned stride = perReceiver / hrtf.C;
    const float y0 = receivers.values[stride];
    const float y1 = receivers.values[perReceiver + stride];
    if (std::string_view(AttributeOf(receivers.attributes, "Type")) == "spherical") {
        return false;  // never seen in practice; the azimuths would need converting first
    }
    return y0 < y1;
}

// The set's broadband delays, in whole samples, per measurement and ear.
long DelayOf(const MYSOFA_HRTF& hrtf, unsigned measurement, unsigned receiver)
{
    // One value per ear applies to the whole set; one per measurement and ear is stored row by
    // row, so measurement 3, receiver 1 is at 3 * 2 + 1 = 7. An array of another size counts as no
    // delay.
    const MYSOFA_ARRAY& delay = hrtf.DataDelay;
    if (delay.elements == hrtf.R) {
        return std::lround(delay.values[receiver]);
    }
    if (delay.elements == hrtf.M * hrtf.R) {
        return std::lround(delay.values[measurement * hrtf.R + receiver]);
    }
    return 0;
}

// Keeps the arrival time by putting the delay in front as zeros. The delay must not be negative,
// since the cast would make it a huge size; Load's range check ensures that.
std::vector<double> Delayed(const float* samples, unsigned length, long delay)
{
    std::vector<double> response(static_cast<std::size_t>(delay), 0.0);
    response.insert(response.end(), samples, samples + length);
    return response;
}

}  // namespace

// Uses the spherical law of cosines, so azimuths need no wrapping: 350 and 10 degrees at elevation
// 0 give cos(340) = cos(20), hence 20 degrees.
double AngleBetween(const Direction& a, const Direction& b)
{
    constexpr double rad = std::numbers::pi / 180.0;
    const double cosine = std::sin(a.elevation * rad) * std::sin(b.elevation * rad) +
                          std::cos(a.elevation * rad) * std::cos(b.elevation * rad) *
                              std::cos((a.azimuth - b.azimuth) * rad);
    // Rounding can carry the cosine just past 1 for equal directions, where acos would return NaN.
    return std::acos(std::fmax(-1.0, std::fmin(1.0, cosine))) / rad;
}

MeasuredSet MeasuredSet::Load(const std::string& path)
{
    int err = MYSOFA_OK;
    std::unique_ptr<MYSOFA_HRTF, HrtfDeleter> hrtf(mysofa_load(path.c_str(), &err));
    if (!hrtf || err != MYSOFA_OK) {
        throw LoadError(path, "cannot read the SOFA file (libmysofa error " + std::to_string(err) +
                                  "): it is missing, truncated or not a SOFA file");
    }
    if (hrtf->R == 1) {
        throw LoadError(path, "a single-ear set: the fit needs the responses of both ears");
    }
    // The loop below relies on exactly two receivers and three coordinates: it steps by 2 * m and
    // 3 * m.
    if (hrtf->R != 2 || hrtf->C != 3 || hrtf->N == 0 || hrtf->M == 0) {
        throw LoadError(path, "not a two-ear set of impulse responses (" + std::to_string(hrtf->R) + " receivers, " +
                                  std::to_string(hrtf->M) + " measurements of " + std::to_string(hrtf->N) +
                                  " samples)");
    }
    // In 64 bits: a damaged file's dimensions could otherwise wrap around to
    // the sizes of small arrays and send the reading past their ends.
    const uint64_t measurements = hrtf->M;
    if (hrtf->DataSamplingRate.elements < 1 || hrtf->DataIR.elements != measurements * hrtf->R * hrtf->N ||
        hrtf->SourcePosition.elements != measurements * hrtf->C) {
        throw LoadError(path, "inconsistent array sizes");
    }
    const double rate = hrtf->DataSamplingRate.values[0];
    // Written as a negated range so that a NaN rate is refused too.
    if (!(rate >= kLowestSetRate && rate <= kHighestSetRate)) {
        char text[128];
        std::snprintf(text, sizeof text, "unsupported sample rate %g Hz (sets from %g to %g Hz can be fitted)", rate,
                      kLowestSetRate, kHighestSetRate);
        throw LoadError(path, text);
    }
    if (hrtf->N > kLongestResponseSeconds * rate) {
        throw LoadError(path, "responses longer than a second");
    }
    // Must precede the delay check, whose two comparisons a NaN would both pass.
    if (!AllFinite(hrtf->DataIR) || !AllFinite(hrtf->SourcePosition) || !AllFinite(hrtf->DataDelay)) {
        throw LoadError(path, "a response, direction or delay that is not a finite number");
    }
    for (unsigned i = 0; i < hrtf->DataDelay.elements; ++i) {
        if (hrtf->DataDelay.values[i] < 0.0f || hrtf->DataDelay.values[i] > 0.01f * rate) {
            throw LoadError(path, "a delay outside 0 to 10 ms");
        }
    }
    const std::string_view type = AttributeOf(hrtf->SourcePosition.attributes, "Type");
    if (type == "cartesian") {
        // Converts in place, so that the loop finds azimuth and elevation in degrees in the first
        // two coordinates.
        mysofa_tospherical(hrtf.get());
    } else if (type != "spherical") {
        throw LoadError(path, "source positions are neither spherical nor cartesian");
    }

    MeasuredSet set;
    set.sampleRate_ = rate;
    set.measurements_.reserve(hrtf->M);
    const unsigned n = hrtf->N;
    const bool swapped = FirstReceiverIsRight(*hrtf);
    for (unsigned m = 0; m < hrtf->M; ++m) {
        const float* position = hrtf->SourcePosition.values + 3 * m;
        // Responses lie ear after ear within a measurement: for m = 3 the first ear starts at 6 *
        // n and the second at 7 * n.
        const float* first = hrtf->DataIR.values + (2 * m) * n;
        EarPair ears{Delayed(first, n, DelayOf(*hrtf, m, 0)), Delayed(first + n, n, DelayOf(*hrtf, m, 1))};
        if (swapped) {
            std::swap(ears.left, ears.right);
        }
        // Both ears of a measurement get the same length, so that a pair's
        // transforms line up.
        const std::size_t length = std::max(ears.left.size(), ears.right.size());
        // With 512 samples and delays of 3 and 10, the ears hold 515 and 522 samples, and both end
        // at 522.
        ears.left.resize(length, 0.0);
        ears.right.resize(length, 0.0);
        set.length_ = std::max(set.length_, length);
        set.measurements_.push_back({{position[0], position[1]}, std::move(ears)});
    }
    return set;
}

NearestMeasurement MeasuredSet::Nearest(const Direction& wanted) const
{
    // The infinite start makes an empty set fail the distance limit below, so a null measurement
    // is not returned. The strict comparison keeps the earliest of equally near directions. The
    // pointer refers into measurements_ and must not outlive it.
    NearestMeasurement nearest{nullptr, HUGE_VAL};
    for (const Measurement& m : measurements_) {
        const double distance = AngleBetween(m.direction, wanted);
        if (distance < nearest.distanceDegrees) {
            nearest = {&m, distance};
        }
    }
    if (nearest.distanceDegrees > kFarthestDirectionDegrees) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "no measured direction within %.0f degrees of azimuth %.0f, elevation %.0f "
                      "(the nearest is %.1f degrees away)",
                      kFarthestDirectionDegrees, wanted.azimuth, wanted.elevation, nearest.distanceDegrees);
        throw std::runtime_error(text);
    }
    return nearest;
}

}  // namespace orvane::hrtf
