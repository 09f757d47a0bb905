// The measured head-related impulse responses of the KEMAR manikin, read from
// a SOFA file: one left/right pair per horizontal direction.
#pragma once

#include <string>
#include <vector>

namespace orvane::hrtf {

struct EarPair {
    std::vector<double> left;
    std::vector<double> right;
};

class KemarSet {
public:
    // Throws std::runtime_error naming the file when it cannot be read or is
    // not a two-ear set in spherical source coordinates.
    static KemarSet Load(const std::string& path);

    double SampleRate() const { return sampleRate_; }

    // The measurement at elevation 0 and this azimuth (degrees, positive to
    // the listener's left, as the SOFA convention has it). Throws
    // std::runtime_error when the set holds no measurement within 0.01 degree.
    const EarPair& Horizontal(double azimuthDegrees) const;

private:
    struct Measurement {
        double azimuth;
        double elevation;
        EarPair ears;
    };
    double sampleRate_ = 0.0;
    std::vector<Measurement> measurements_;
};

// The default location of the MIT KEMAR "normal pinna" set on Debian.
inline constexpr const char* kDefaultKemarPath = "/usr/share/libmysofa/MIT_KEMAR_normal_pinna.sofa";

}  // namespace orvane::hrtf
