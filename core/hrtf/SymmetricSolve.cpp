/*
 * Solves a symmetric positive definite system by factoring the matrix, then substituting forwards
 * and backwards. Both arguments are taken by value and serve as workspace: the factor replaces the
 * matrix's lower triangle, and b becomes first y, then x.
 */
#include "core/hrtf/SymmetricSolve.h"

#include <cmath>
#include <cstddef>
#include <stdexcept>

namespace orvane::hrtf {

std::vector<double> SolvePositiveDefinite(std::vector<double> a, std::vector<double> b)
{
    const std::size_t n = b.size();
    if (a.size() != n * n) {
        throw std::runtime_error("SolvePositiveDefinite: matrix and right-hand side sizes disagree");
    }
    // A = L L^T, L stored in the lower triangle of a.
    for (std::size_t j = 0; j < n; ++j) {
        double diagonal = a[j * n + j];
        for (std::size_t k = 0; k < j; ++k) {
            diagonal -= a[j * n + k] * a[j * n + k];
        }
        // Negated so that a NaN pivot throws as well.
        if (!(diagonal > 0.0)) {
            throw std::runtime_error("SolvePositiveDefinite: matrix is not positive definite");
        }
        const double pivot = std::sqrt(diagonal);
        a[j * n + j] = pivot;
        for (std::size_t i = j + 1; i < n; ++i) {
            double value = a[i * n + j];
            for (std::size_t k = 0; k < j; ++k) {
                value -= a[i * n + k] * a[j * n + k];
            }
            a[i * n + j] = value / pivot;
        }
    }
    // For A = [4 2; 2 3] and b = [8, 7], L is [2 0; 1 sqrt(2)], y is [4, 3/sqrt(2)] and x is
    // [1.25, 1.5].
    for (std::size_t i = 0; i < n; ++i) {  // L y = b
        for (std::size_t k = 0; k < i; ++k) {
            b[i] -= a[i * n + k] * b[k];
        }
        b[i] /= a[i * n + i];
    }
    for (std::size_t i = n; i-- > 0;) {  // L^T x = y
        for (std::size_t k = i + 1; k < n; ++k) {
            b[i] -= a[k * n + i] * b[k];
        }
        b[i] /= a[i * n + i];
    }
    return b;
}

}  // namespace orvane::hrtf
