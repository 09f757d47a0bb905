/*
 * Provides a Fourier transform and, built on it, a conversion of measured responses into one
 * equalised minimum-phase response. EqualisedMinimumPhase averages log magnitudes, subtracts the
 * smoothed average of the references and rebuilds the phase through the cepstrum, with four kinds
 * of pass through Fft: into spectra, to the cepstrum, back to a spectrum and finally to time. Dtft
 * stands apart and evaluates a signal directly at one frequency. The functions share no state.
 */
#include "core/hrtf/FourierTools.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <utility>

namespace orvane::hrtf {

// Radix-2 in place. Forward uses the negative exponent; the inverse also divides by n, so that the
// two together return the input. A size of 1 is valid and stays unchanged.
void Fft(std::vector<std::complex<double>>& data, bool inverse)
{
    const std::size_t n = data.size();
    if (n == 0 || (n & (n - 1)) != 0) {
        throw std::invalid_argument("Fft: size is not a power of two");
    }
    // Puts the elements in bit-reversed order. j counts up with the carry running from the top bit
    // down: for n = 8 it goes 4, 2, 6, 1, 5, 3, 7.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) {
            j ^= bit;
        }
        j ^= bit;
        // Swaps each pair once; without the test the second visit would undo the first. For n = 8
        // only 1 and 4, and 3 and 6, change places.
        if (i < j) {
            std::swap(data[i], data[j]);
        }
    }
    const double sign = inverse ? 1.0 : -1.0;
    // Each round joins neighbouring transforms of half the span into one of the full span, which
    // requires the order made above.
    for (std::size_t span = 2; span <= n; span <<= 1) {
        const double angle = sign * 2.0 * std::numbers::pi / static_cast<double>(span);
        for (std::size_t start = 0; start < n; start += span) {
            for (std::size_t k = 0; k < span / 2; ++k) {
                const std::complex<double> w(std::cos(angle * k), std::sin(angle * k));
                const std::complex<double> a = data[start + k];
                const std::complex<double> b = w * data[start + k + span / 2];
                data[start + k] = a + b;
                data[start + k + span / 2] = a - b;
            }
        }
    }
    if (inverse) {
        for (std::complex<double>& v : data) {
            v /= static_cast<double>(n);
        }
    }
}

namespace {

// Long enough that the cepstrum of a measured response does not wrap.
constexpr std::size_t kMinimumPhaseSize = 8192;

// At least twice the signal's length: 4096 samples still fit in 8192, while 5000 need 16384.
std::size_t TransformSizeFor(std::size_t length)
{
    std::size_t size = kMinimumPhaseSize;
    while (size < 2 * length) {
        size *= 2;
    }
    return size;
}

// Pads with zeros up to `size`, which must not be less than the signal's length.
std::vector<std::complex<double>> SpectrumOf(const std::vector<double>& x, std::size_t size)
{
    std::vector<std::complex<double>> spectrum(size);
    for (std::size_t n = 0; n < x.size(); ++n) {
        spectrum[n] = x[n];
    }
    Fft(spectrum, false);
    return spectrum;
}

// log |X| over bins 0 .. size/2, power-averaged over a third of an octave.
std::vector<double> SmoothedLogMagnitude(const std::vector<std::complex<double>>& spectrum)
{
    const std::size_t half = spectrum.size() / 2;
    // Running sums of power, with a leading zero, so that any window's total is one subtraction:
    // bins low to high hold cumulative[high + 1] - cumulative[low].
    std::vector<double> cumulative(half + 2, 0.0);
    for (std::size_t k = 0; k <= half; ++k) {
        cumulative[k + 1] = cumulative[k] + std::norm(spectrum[k]);
    }
    const double edge = std::exp2(1.0 / 6.0);
    std::vector<double> smoothed(half + 1);
    for (std::size_t k = 0; k <= half; ++k) {
        // The window reaches a sixth of an octave each way: bin 100 averages bins 89 to 113. Bin 0
        // covers only itself, and the top is cut off at size/2.
        const auto low = static_cast<std::size_t>(std::floor(k / edge));
        const auto high = std::min(half, static_cast<std::size_t>(std::ceil(k * edge)));
        // Half the logarithm of the mean power is the logarithm of the rms magnitude.
        smoothed[k] = 0.5 * std::log((cumulative[high + 1] - cumulative[low]) / static_cast<double>(high + 1 - low));
    }
    return smoothed;
}

std::size_t LongestOf(const std::vector<const std::vector<double>*>& signals)
{
    std::size_t longest = 0;
    for (const std::vector<double>* x : signals) {
        longest = std::max(longest, x->size());
    }
    return longest;
}

}  // namespace

std::vector<double> EqualisedMinimumPhase(const std::vector<const std::vector<double>*>& responses,
                                          const std::vector<const std::vector<double>*>& references)
{
    if (responses.empty() || references.empty()) {
        throw std::invalid_argument("EqualisedMinimumPhase: nothing to transform");
    }
    const std::size_t size = TransformSizeFor(std::max(LongestOf(responses), LongestOf(references)));
    std::vector<double> equaliser(size / 2 + 1, 0.0);
    for (const std::vector<double>* reference : references) {
        const std::vector<double> smoothed = SmoothedLogMagnitude(SpectrumOf(*reference, size));
        for (std::size_t k = 0; k < equaliser.size(); ++k) {
            equaliser[k] += smoothed[k];
        }
    }
    std::vector<double> logMagnitude(size, 0.0);
    for (const std::vector<double>* response : responses) {
        const std::vector<std::complex<double>> spectrum = SpectrumOf(*response, size);
        double peak = 0.0;
        for (const auto& v : spectrum) {
            peak = std::fmax(peak, std::abs(v));
        }
        // Written this way round it also refuses a response of nothing but NaN, since fmax passes
        // over NaN and leaves the peak at 0.
        if (!(peak > 0.0)) {
            throw std::runtime_error("a silent response");
        }
        // A floor 200 dB down keeps the logarithm finite at spectral zeros.
        const double floor = peak * 1e-10;
        for (std::size_t k = 0; k < size; ++k) {
            logMagnitude[k] += std::log(std::fmax(std::abs(spectrum[k]), floor));
        }
    }
    // Averaged in the log domain: the mean of one is itself, bit for bit.
    std::vector<std::complex<double>> spectrum(size);
    const double responseCount = static_cast<double>(responses.size());
    const double referenceCount = static_cast<double>(references.size());
    for (std::size_t k = 0; k < size; ++k) {
        // The equaliser covers only the lower half. Bin 8191 of 8192 takes the value of bin 1,
        // which keeps the log spectrum symmetric and its cepstrum real.
        const std::size_t mirrored = k <= size / 2 ? k : size - k;
        spectrum[k] = logMagnitude[k] / responseCount - equaliser[mirrored] / referenceCount;
    }
    Fft(spectrum, true);  // real cepstrum
    // Folds the negative-time half of the cepstrum onto the positive one. The transform's real
    // part, the log magnitude, is unchanged, and its imaginary part becomes the minimum phase.
    // Entries 0 and size/2 are their own mirror images and are not doubled.
    for (std::size_t n = 1; n < size / 2; ++n) {
        spectrum[n] *= 2.0;
    }
    for (std::size_t n = size / 2 + 1; n < size; ++n) {
        spectrum[n] = 0.0;
    }
    Fft(spectrum, false);
    for (auto& v : spectrum) {
        v = std::exp(v);
    }
    Fft(spectrum, true);
    // Cut to the longest response; the references affect the transform size but not this length.
    std::vector<double> minimum(LongestOf(responses));
    for (std::size_t n = 0; n < minimum.size(); ++n) {
        // The imaginary parts are only rounding residue.
        minimum[n] = spectrum[n].real();
    }
    return minimum;
}

// Works at any frequency, not just at bins of a transform. The delay shifts the whole signal later
// without rounding to samples: 1 ms at 250 Hz turns the phase back by a quarter cycle.
std::complex<double> Dtft(const std::vector<double>& x, double sampleRate, double hz, double delaySeconds)
{
    const double omega = 2.0 * std::numbers::pi * hz;
    std::complex<double> sum = 0.0;
    for (std::size_t n = 0; n < x.size(); ++n) {
        const double t = static_cast<double>(n) / sampleRate + delaySeconds;
        sum += x[n] * std::complex<double>(std::cos(omega * t), -std::sin(omega * t));
    }
    return sum;
}

}  // namespace orvane::hrtf
