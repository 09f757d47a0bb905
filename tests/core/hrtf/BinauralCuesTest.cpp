/*
 * Checks MeasureCues on made-up ear signals whose time and level differences are known beforehand.
 * Pulse builds the signal of each ear, and the tests compare the measured cues with the delay and
 * scale that went in. By the signs expected here, a right ear that hears later gives a positive
 * itdSeconds, and a quieter right ear gives a positive ildDb.
 */
#include "core/hrtf/BinauralCues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace orvane::hrtf {
namespace {

// A band-limited pulse (windowed sinc) centred on `at` seconds.
std::vector<double> Pulse(double sampleRate, double at, double scale)
{
    std::vector<double> x(static_cast<std::size_t>(0.011 * sampleRate));
    for (std::size_t n = 0; n < x.size(); ++n) {
        // The pulse is computed at its exact time, not shifted by whole samples: 300 us at 48 kHz
        // is 14.4 samples, and rounding that to 14 would miss by about 8 us against a tolerance of
        // 2 us.
        const double t = (n / sampleRate - at) * sampleRate * 0.8;  // cut-off at 0.4 fs
        const double sinc = t == 0.0 ? 1.0 : std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
        const double window = std::fabs(t) < 40.0 ? 0.5 + 0.5 * std::cos(std::numbers::pi * t / 40.0) : 0.0;
        x[n] = scale * 0.8 * sinc * window;
    }
    return x;
}

TEST(BinauralCues, DelayAndScaleOfOneEarAreFound)
{
    struct Case {
        double sampleRate;
        double rightDelaySeconds;
        double rightScale;
    };
    const Case cases[] = {
        {48000, 0.0, 1.0},       {48000, 300e-6, 0.5},  {44100, -650e-6, 2.0},
        {96000, 123e-6, 0.25},   {32000, -410e-6, 1.0},
    };
    for (const Case& c : cases) {
        const double start = 0.0015;
        const Cues cues = MeasureCues(Pulse(c.sampleRate, start, 1.0),
                                      Pulse(c.sampleRate, start + c.rightDelaySeconds, c.rightScale), c.sampleRate);
        EXPECT_NEAR(cues.itdSeconds, c.rightDelaySeconds, 2e-6) << c.sampleRate << " Hz, " << c.rightDelaySeconds;
        for (std::size_t b = 0; b < kOctaveCentresHz.size(); ++b) {
            // A right ear at scale 0.5 must give about +6.02 dB in each band.
            EXPECT_NEAR(cues.ildDb[b], -20.0 * std::log10(c.rightScale), 0.05)
                << c.sampleRate << " Hz, band " << kOctaveCentresHz[b];
        }
    }
}

// Only the first 5 ms count for the time difference: a louder copy later on
// (as from a reflection) does not move it.
TEST(BinauralCues, TimeDifferenceIgnoresWhatComesAfterFiveMilliseconds)
{
    const double fs = 48000;
    std::vector<double> left = Pulse(fs, 0.001, 1.0);
    std::vector<double> right = Pulse(fs, 0.0012, 1.0);
    // The window ends 50 samples from the centre, so at 48 kHz this pulse begins at about 6.46 ms,
    // clear of the 5 ms limit.
    const std::vector<double> late = Pulse(fs, 0.0075, 3.0);
    for (std::size_t n = 0; n < left.size(); ++n) {
        left[n] += late[n];
    }
    EXPECT_NEAR(MeasureCues(left, right, fs).itdSeconds, 200e-6, 2e-6);
}

}  // namespace
}  // namespace orvane::hrtf
