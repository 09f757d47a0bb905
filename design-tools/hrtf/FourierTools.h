// Small spectral helpers for the design tools: an FFT, the minimum-phase
// response of a measured one, and the DTFT at any frequency.
#pragma once

#include <complex>
#include <vector>

namespace orvane::hrtf {

// In place; the size must be a power of two. inverse also divides by the size.
void Fft(std::vector<std::complex<double>>& data, bool inverse);

// The causal minimum-phase response whose magnitude is that of `response`
// divided by that of `reference` smoothed over a third of an octave
// (homomorphic method on an 8192-point FFT), truncated to the input's length.
std::vector<double> EqualisedMinimumPhase(const std::vector<double>& response, const std::vector<double>& reference);

// sum_n x[n] e^(-j 2 pi hz (n / sampleRate + delaySeconds))
std::complex<double> Dtft(const std::vector<double>& x, double sampleRate, double hz, double delaySeconds = 0.0);

}  // namespace orvane::hrtf
