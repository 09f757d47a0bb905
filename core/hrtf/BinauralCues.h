// The interaural cues of an ear pair: the time difference from the
// cross-correlation below 1.5 kHz over the first 5 ms, and the level
// difference per octave band from 250 Hz to 8 kHz over the first 10 ms (the
// engine's reverberation returns no earlier than 12 ms).
#pragma once

#include <array>
#include <vector>

namespace orvane::hrtf {

inline constexpr std::array<double, 6> kOctaveCentresHz = {250, 500, 1000, 2000, 4000, 8000};

struct Cues {
    double itdSeconds;  // positive when the right ear lags (source on the left)
    std::array<double, kOctaveCentresHz.size()> ildDb;  // left over right
};

Cues MeasureCues(const std::vector<double>& left, const std::vector<double>& right, double sampleRate);

}  // namespace orvane::hrtf
