// A measured set of head-related impulse responses, read from a SOFA file
// (SimpleFreeFieldHRIR): one left/right pair per measured direction, on any
// grid, at any sample rate and of any length within the limits below.
#pragma once

#include <string>
#include <vector>

namespace orvane::hrtf {

struct EarPair {
    std::vector<double> left;
    std::vector<double> right;
};

// A direction as SOFA gives it: degrees, azimuth positive to the listener's
// left, elevation positive upwards.
struct Direction {
    double azimuth = 0.0;
    double elevation = 0.0;
};

// The angle between two directions on the sphere, in degrees.
double AngleBetween(const Direction& a, const Direction& b);

// What a set may be. Below 32 kHz the fit band (up to 16 kHz) and the top
// octave band of the cue report would lie above the measurement's own band;
// far above 384 kHz or beyond a second of response no measurement lab goes,
// and the fit's transforms would grow without bound.
inline constexpr double kLowestSetRate = 32000.0;
inline constexpr double kHighestSetRate = 384000.0;
inline constexpr double kLongestResponseSeconds = 1.0;
// A loudspeaker direction of the engine is taken from the nearest measured
// direction no further than this away.
inline constexpr double kFarthestDirectionDegrees = 15.0;

struct Measurement {
    Direction direction;
    EarPair ears;
};

struct NearestMeasurement {
    const Measurement* measurement;
    double distanceDegrees;
};

class MeasuredSet {
public:
    // Throws std::runtime_error naming the file and the reason when it cannot
    // be read or is not a two-ear set of impulse responses within the limits.
    static MeasuredSet Load(const std::string& path);

    double SampleRate() const { return sampleRate_; }
    std::size_t Length() const { return length_; }

    // The measured direction nearest to `wanted`. Throws std::runtime_error
    // when none lies within kFarthestDirectionDegrees.
    NearestMeasurement Nearest(const Direction& wanted) const;

private:
    double sampleRate_ = 0.0;
    std::size_t length_ = 0;
    std::vector<Measurement> measurements_;
};

// The default location of the MIT KEMAR "normal pinna" set on Debian.
inline constexpr const char* kDefaultKemarPath = "/usr/share/libmysofa/MIT_KEMAR_normal_pinna.sofa";

}  // namespace orvane::hrtf
