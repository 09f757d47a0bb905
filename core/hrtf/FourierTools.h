// Small spectral helpers of the fit: an FFT, the minimum-phase
// response of a measured one, and the DTFT at any frequency.
#pragma once

#include <complex>
#include <vector>

namespace orvane::hrtf {

// In place; the size must be a power of two. inverse also divides by the size.
void Fft(std::vector<std::complex<double>>& data, bool inverse);

// The causal minimum-phase response whose magnitude is the geometric mean of
// the `responses`' magnitudes divided by that of the `references`, each
// smoothed over a third of an octave (homomorphic method on an FFT of 8192
// points or more, twice the longest input), truncated to the longest
// response's length. Throws std::runtime_error for a silent response.
std::vector<double> EqualisedMinimumPhase(const std::vector<const std::vector<double>*>& responses,
                                          const std::vector<const std::vector<double>*>& references);

// sum_n x[n] e^(-j 2 pi hz (n / sampleRate + delaySeconds))
std::complex<double> Dtft(const std::vector<double>& x, double sampleRate, double hz, double delaySeconds = 0.0);

}  // namespace orvane::hrtf
