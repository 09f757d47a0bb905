/*
 * Loads a SOFA file through libmysofa and copies each impulse response into vectors of doubles, so
 * the set holds no pointer into the library's memory. Load checks the dimensions, coordinate type
 * and array sizes first, because its copying loop relies on them for its pointer arithmetic.
 * Horizontal then searches the copied measurements in file order.
 */
#include "design-tools/hrtf/KemarSet.h"

#include <mysofa.h>

#include <cmath>
#include <memory>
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

// The first attribute with this name decides: a later duplicate is not looked at, and a missing
// one counts as a mismatch.
bool HasAttribute(MYSOFA_ATTRIBUTE* attributes, std::string_view name, std::string_view value)
{
    for (MYSOFA_ATTRIBUTE* a = attributes; a != nullptr; a = a->next) {
        if (a->name != nullptr && a->value != nullptr && name == a->name) {
            return value == a->value;
        }
    }
    return false;
}

// Azimuths wrap at 360 degrees: 330 and -30 are the same direction.
double AngleDistance(double a, double b)
{
    // For 350 and 10 the difference 340 exceeds 180, so the distance is 360 - 340 = 20.
    double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180.0 ? 360.0 - d : d;
}

}  // namespace

KemarSet KemarSet::Load(const std::string& path)
{
    int err = MYSOFA_OK;
    // Owned from here on, so the throws below also free the library's record.
    std::unique_ptr<MYSOFA_HRTF, HrtfDeleter> hrtf(mysofa_load(path.c_str(), &err));
    if (!hrtf || err != MYSOFA_OK) {
        throw LoadError(path, "cannot read the SOFA file (libmysofa error " + std::to_string(err) + ")");
    }
    if (hrtf->R != 2 || hrtf->C != 3 || hrtf->N == 0 || hrtf->M == 0) {
        throw LoadError(path, "not a two-ear set of impulse responses");
    }
    if (!HasAttribute(hrtf->SourcePosition.attributes, "Type", "spherical")) {
        throw LoadError(path, "source positions are not in spherical coordinates");
    }
    if (hrtf->DataSamplingRate.elements < 1 || hrtf->DataIR.elements != hrtf->M * hrtf->R * hrtf->N ||
        hrtf->SourcePosition.elements != hrtf->M * hrtf->C) {
        throw LoadError(path, "inconsistent array sizes");
    }

    KemarSet set;
    set.sampleRate_ = hrtf->DataSamplingRate.values[0];
    set.measurements_.reserve(hrtf->M);
    const unsigned n = hrtf->N;
    for (unsigned m = 0; m < hrtf->M; ++m) {
        const float* position = hrtf->SourcePosition.values + 3 * m;
        // Responses lie measurement by measurement, left ear before right: with n = 512,
        // measurement 2 has its left at 2048 and its right at 2560.
        const float* left = hrtf->DataIR.values + (2 * m) * n;
        const float* right = left + n;
        set.measurements_.push_back({position[0], position[1],
                                     {std::vector<double>(left, left + n), std::vector<double>(right, right + n)}});
    }
    return set;
}

const EarPair& KemarSet::Horizontal(double azimuthDegrees) const
{
    for (const Measurement& m : measurements_) {
        // The first match wins; the returned reference lasts only as long as the set.
        if (std::fabs(m.elevation) < 0.01 && AngleDistance(m.azimuth, azimuthDegrees) < 0.01) {
            return m.ears;
        }
    }
    throw std::runtime_error("no KEMAR measurement at azimuth " + std::to_string(azimuthDegrees) +
                             " degrees, elevation 0");
}

}  // namespace orvane::hrtf
