#include "core/hrtf/BinauralCues.h"

#include "core/hrtf/FourierTools.h"

#include <cmath>
#include <complex>
#include <numbers>

namespace orvane::hrtf {
namespace {

constexpr double kItdWindowSeconds = 0.005;
constexpr double kIldWindowSeconds = 0.010;
constexpr double kItdBandHz = 1500.0;
constexpr double kItdStepHz = 10.0;     // fine enough for a 5 ms window's 10 ms of cross-correlation
constexpr double kMaxLagSeconds = 0.001;
constexpr double kLagStepSeconds = 1e-6;
constexpr double kIldStepHz = 5.0;

std::vector<double> Window(const std::vector<double>& x, double sampleRate, double seconds)
{
    const auto frames = static_cast<std::size_t>(std::lround(seconds * sampleRate));
    return {x.begin(), x.begin() + static_cast<std::ptrdiff_t>(std::min(frames, x.size()))};
}

// The cross-correlation of the two signals' band below kItdBandHz, as a
// function of a continuous lag: sum over f of Re(conj L(f) R(f) e^(j 2 pi f lag)).
double ItdOf(const std::vector<double>& left, const std::vector<double>& right, double sampleRate)
{
    std::vector<std::complex<double>> cross;
    for (double hz = 0.0; hz <= kItdBandHz; hz += kItdStepHz) {
        cross.push_back(std::conj(Dtft(left, sampleRate, hz)) * Dtft(right, sampleRate, hz) *
                        (hz == 0.0 ? 0.5 : 1.0));
    }
    double bestLag = 0.0;
    double best = -HUGE_VAL;
    const int steps = static_cast<int>(std::lround(kMaxLagSeconds / kLagStepSeconds));
    for (int i = -steps; i <= steps; ++i) {
        const double lag = i * kLagStepSeconds;
        double value = 0.0;
        for (std::size_t k = 0; k < cross.size(); ++k) {
            const double phase = 2.0 * std::numbers::pi * (k * kItdStepHz) * lag;
            value += cross[k].real() * std::cos(phase) - cross[k].imag() * std::sin(phase);
        }
        if (value > best) {
            best = value;
            bestLag = lag;
        }
    }
    return bestLag;
}

// The DTFT by a rotating phasor rather than a cosine and sine per sample:
// the level differences sum thousands of frequencies, and a phasor's drift
// over a 10 ms window is far below the 0.1 dB they are read to.
double BandEnergy(const std::vector<double>& x, double sampleRate, double low, double high)
{
    double energy = 0.0;
    for (double hz = low; hz < high; hz += kIldStepHz) {
        const double omega = 2.0 * std::numbers::pi * hz / sampleRate;
        const std::complex<double> step(std::cos(omega), -std::sin(omega));
        std::complex<double> phasor = 1.0;
        std::complex<double> sum = 0.0;
        for (double v : x) {
            sum += v * phasor;
            phasor *= step;
        }
        energy += std::norm(sum);
    }
    return energy;
}

}  // namespace

Cues MeasureCues(const std::vector<double>& left, const std::vector<double>& right, double sampleRate)
{
    Cues cues{};
    cues.itdSeconds = ItdOf(Window(left, sampleRate, kItdWindowSeconds), Window(right, sampleRate, kItdWindowSeconds),
                            sampleRate);
    const std::vector<double> l = Window(left, sampleRate, kIldWindowSeconds);
    const std::vector<double> r = Window(right, sampleRate, kIldWindowSeconds);
    for (std::size_t b = 0; b < kOctaveCentresHz.size(); ++b) {
        const double low = kOctaveCentresHz[b] / std::numbers::sqrt2;
        const double high = kOctaveCentresHz[b] * std::numbers::sqrt2;
        cues.ildDb[b] = 10.0 * std::log10(BandEnergy(l, sampleRate, low, high) / BandEnergy(r, sampleRate, low, high));
    }
    return cues;
}

}  // namespace orvane::hrtf
