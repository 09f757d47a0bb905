/*
 * Turns the design of one configuration's filters into a linear least-squares problem and solves
 * it. FitFilters takes its frequency grid from FitFrequencies, builds one weighted complex
 * equation per role, ear and frequency, reduces them to real normal equations, and solves these
 * repeatedly while it adapts the wanted phase at high frequencies. The small response helpers are
 * shared with ModelResponse, which evaluates the same model for finished taps, so a change to the
 * model has to reach both. No state is kept between calls.
 */
#include "core/hrtf/FilterFit.h"

#include "core/hrtf/SymmetricSolve.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <stdexcept>

namespace orvane::hrtf {
namespace {

using Complex = std::complex<double>;

// The outer edges of the octave bands centred on 500 Hz and 4 kHz, about 354 and 5657 Hz.
constexpr double kCueBandLowHz = 500.0 / std::numbers::sqrt2;
constexpr double kCueBandHighHz = 4000.0 * std::numbers::sqrt2;

// The response of a delay by `frames` samples, with omega in radians per sample.
Complex Delay(double omega, double frames) { return {std::cos(omega * frames), -std::sin(omega * frames)}; }

// A three-tap filter common to the whole filter path. The direct path does not pass through it.
Complex EarSum(double omega)
{
    Complex sum = 0.0;
    for (int i = 0; i < 3; ++i) {
        sum += kEarSumTaps[i] * Delay(omega, i);
    }
    return sum;
}

// Tap k acts 2(k + 1) frames late: the first after 2 frames, the second after 4. FitFilters uses
// the same delays for its unknowns, and the two must agree.
Complex FilterResponse(const std::vector<double>& taps, double omega)
{
    Complex sum = 0.0;
    for (std::size_t k = 0; k < taps.size(); ++k) {
        sum += taps[k] * Delay(omega, 2.0 * static_cast<double>(k + 1));
    }
    return sum;
}

Complex DirectResponse(const EarPath& path, double omega)
{
    Complex sum = 0.0;
    for (int i = 0; i < 3; ++i) {
        sum += path.direct[i] * Delay(omega, i);
    }
    return sum;
}

// Each ear's error counts relative to that ear's level, smoothed over a third
// of an octave (so that a notch does not dominate): the farther ear, often
// 10 to 20 dB down, is fitted as closely as the nearer one, which is what its
// level differences need.
std::vector<double> RelativeWeights(const std::vector<Complex>& measured, int pointsPerOctave)
{
    // Half the window: with 48 points per octave, 8 points on either side, 17 in all.
    const int half = std::max(1, pointsPerOctave / 6);
    const int count = static_cast<int>(measured.size());
    std::vector<double> weight(count);
    for (int i = 0; i < count; ++i) {
        double energy = 0.0;
        int terms = 0;
        // The window shrinks at both ends of the band, hence the division by the terms actually
        // summed.
        for (int k = std::max(0, i - half); k <= std::min(count - 1, i + half); ++k) {
            energy += std::norm(measured[k]);
            ++terms;
        }
        // The inverse of the rms level: an ear at level 0.1 gets weight 10. Each window must hold
        // some energy, as its level is a divisor.
        weight[i] = 1.0 / std::sqrt(energy / terms);
    }
    return weight;
}

}  // namespace

std::vector<double> FitFrequencies(const ConfigModel& model, const FitOptions& options, double setRate)
{
    // 16 kHz stands at 48 kHz (0.45 times that is 21.6 kHz), but an engine rate of 32 kHz lowers
    // it to 14.4 kHz.
    const double high = std::fmin(options.highHz, 0.45 * std::fmin(model.sampleRate, setRate));
    const double octaves = std::log2(high / options.lowHz);
    // From 100 Hz to 16 kHz are 7.32 octaves; at 48 points each that is 351.5, rounded up to 352
    // steps and so 353 points. The limit must lie above lowHz, or there is no step to divide by.
    const int count = static_cast<int>(std::ceil(octaves * options.pointsPerOctave)) + 1;
    std::vector<double> hz(count);
    for (int i = 0; i < count; ++i) {
        hz[i] = options.lowHz * std::exp2(octaves * i / (count - 1));
    }
    return hz;
}

// The taps are taken as they are. With those of FitFilters, which include G, the result
// approximates G times the target.
Complex ModelResponse(const ConfigModel& model, const FilterSet& taps, Role role, Ear ear, double hz)
{
    const double omega = 2.0 * std::numbers::pi * hz / model.sampleRate;
    const EarPath path = PathOf(model, role, ear);
    Complex filters = 0.0;
    for (int j = 0; j < kFilterCount; ++j) {
        if (path.weight[j] != 0.0) {
            filters += path.weight[j] * FilterResponse(taps[j], omega);
        }
    }
    return DirectResponse(path, omega) + EarSum(omega) * filters;
}

FitResult FitFilters(const ConfigModel& model, const std::array<DirectionTarget, kRoleCount>& targets,
                     const FixedFilters& fixed, const FitOptions& options)
{
    // The error is measured against the unscaled target, so that it does not
    // shrink with G: the unknowns are the free taps divided by G, in record
    // order, and 1/G, the scale of everything fixed (the direct paths and any
    // given filter). All terms stay linear.
    std::array<int, kFilterCount> first{};
    int unknowns = 0;
    for (int j = 0; j < kFilterCount; ++j) {
        // Where filter j's unknowns begin. A fixed filter takes up no columns, and its entry is
        // not used.
        first[j] = unknowns;
        if (fixed[j]) {
            if (static_cast<int>(fixed[j]->size()) != model.firLength[j]) {
                throw std::invalid_argument("fixed filter " + std::to_string(j) + " has the wrong length");
            }
        } else {
            unknowns += model.firLength[j];
        }
    }
    // 1/G comes last, so its index is also the number of free taps.
    const int gainIndex = unknowns++;

    // One weighted equation per role, ear and frequency: row . z = wanted.
    struct Equation {
        std::vector<Complex> row;
        Complex wanted;
        double hz;
    };
    std::vector<Equation> equations;
    // One grid serves all equations. It takes the set's rate from the first target, so the targets
    // should share one rate.
    const std::vector<double> hz = FitFrequencies(model, options, targets[0].SampleRate());
    for (Role role : AllRoles()) {
        const DirectionTarget& target = targets[static_cast<int>(role)];
        for (Ear ear : {Ear::Left, Ear::Right}) {
            const EarPath path = PathOf(model, role, ear);
            std::vector<Complex> measured(hz.size());
            for (std::size_t i = 0; i < hz.size(); ++i) {
                measured[i] = target.Response(ear, hz[i]);
            }
            std::vector<double> weight = RelativeWeights(measured, options.pointsPerOctave);
            if (options.cueBandWeight != 1.0) {
                for (std::size_t i = 0; i < hz.size(); ++i) {
                    if (hz[i] >= kCueBandLowHz && hz[i] <= kCueBandHighHz) {
                        // This scales the equation, and its squared error therefore counts with
                        // the square: a weight of 2 counts four times.
                        weight[i] *= options.cueBandWeight;
                    }
                }
            }
            for (std::size_t i = 0; i < hz.size(); ++i) {
                const double omega = 2.0 * std::numbers::pi * hz[i] / model.sampleRate;
                const Complex earSum = EarSum(omega);
                Equation e{std::vector<Complex>(unknowns), weight[i] * measured[i], hz[i]};
                // Collects everything that is not free. It is multiplied by 1/G, because the whole
                // equation has been divided by G.
                Complex constant = DirectResponse(path, omega);
                for (int j = 0; j < kFilterCount; ++j) {
                    if (path.weight[j] == 0.0) {
                        continue;
                    }
                    const Complex scale = path.weight[j] * earSum;
                    if (fixed[j]) {
                        constant += scale * FilterResponse(*fixed[j], omega);
                        continue;
                    }
                    for (int k = 0; k < model.firLength[j]; ++k) {
                        e.row[first[j] + k] = weight[i] * scale * Delay(omega, 2.0 * (k + 1));
                    }
                }
                e.row[gainIndex] = weight[i] * constant;
                equations.push_back(std::move(e));
            }
        }
    }

    // The unknowns are real but the equations complex, so only the real part of each conjugate
    // product enters. Only the lower triangle is filled; the upper one stays zero.
    std::vector<double> normal(static_cast<std::size_t>(unknowns) * unknowns, 0.0);
    for (const Equation& e : equations) {
        for (int a = 0; a < unknowns; ++a) {
            if (e.row[a] == 0.0) {
                continue;
            }
            const Complex ca = std::conj(e.row[a]);
            for (int b = 0; b <= a; ++b) {
                normal[a * unknowns + b] += (ca * e.row[b]).real();
            }
        }
    }
    double trace = 0.0;
    for (int a = 0; a < gainIndex; ++a) {
        trace += normal[a * unknowns + a];
    }
    // Leaves out the gain: damping 1/G towards zero would push G up. Without free taps the ridge
    // is zero and 1/G alone is solved for.
    const double ridge = gainIndex > 0 ? options.ridge * trace / gainIndex : 0.0;
    for (int a = 0; a < gainIndex; ++a) {
        normal[a * unknowns + a] += ridge;
    }

    // Above the band of the time differences only the magnitude matters: each
    // pass keeps the target's magnitude there but takes the phase of the last
    // fit, which frees the short filters from following the measured phase.
    std::vector<double> z;
    // Pass 0 fits magnitude and phase; the default 20 further passes make 21 solutions. Only
    // `wanted` changes between them, so the normal matrix is built once and just the right-hand
    // side is renewed.
    for (int pass = 0; pass <= options.magnitudePasses; ++pass) {
        if (pass > 0) {
            for (Equation& e : equations) {
                if (e.hz < options.magnitudeOnlyAboveHz) {
                    continue;
                }
                Complex fitted = 0.0;
                for (int a = 0; a < unknowns; ++a) {
                    fitted += e.row[a] * z[a];
                }
                // A fitted value of zero has no phase to take, so the equation keeps its former
                // target.
                if (std::abs(fitted) > 0.0) {
                    // Wanted 3 and fitted 2i give 3i. The magnitude survives every pass, which the
                    // error sum at the end relies on.
                    e.wanted = std::abs(e.wanted) * fitted / std::abs(fitted);
                }
            }
        }
        std::vector<double> rhs(unknowns, 0.0);
        for (const Equation& e : equations) {
            for (int a = 0; a < unknowns; ++a) {
                rhs[a] += (std::conj(e.row[a]) * e.wanted).real();
            }
        }
        z = SolvePositiveDefinite(normal, rhs);
    }

    FitResult result;
    // Undoes the division by G: a solution of 0.5 for 1/G means a gain of 2, and a solved 0.3
    // becomes a tap of 0.6. Fixed filters were never divided and are copied unchanged.
    result.gain = 1.0 / z[gainIndex];
    for (int j = 0; j < kFilterCount; ++j) {
        if (fixed[j]) {
            result.taps[j] = *fixed[j];
        } else {
            for (int k = 0; k < model.firLength[j]; ++k) {
                result.taps[j].push_back(result.gain * z[first[j] + k]);
            }
        }
    }

    double errorEnergy = 0.0;
    double targetEnergy = 0.0;
    for (const Equation& e : equations) {
        Complex fitted = 0.0;
        for (int a = 0; a < unknowns; ++a) {
            fitted += e.row[a] * z[a];
        }
        // Compares magnitudes only, so phase given up above the limit does not count as an error.
        // Both sums carry the equations' weights, the cue band's included.
        errorEnergy += std::norm(std::abs(fitted) - std::abs(e.wanted));
        targetEnergy += std::norm(e.wanted);
    }
    result.relativeMagnitudeError = std::sqrt(errorEnergy / targetEnergy);
    return result;
}

}  // namespace orvane::hrtf
