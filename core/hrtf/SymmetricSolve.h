// Dense symmetric positive definite systems, solved by Cholesky factorisation
// in a fixed order of operations, so that the same system gives the same bits
// on every run.
#pragma once

#include <vector>

namespace orvane::hrtf {

// Solves A x = b for a symmetric positive definite A (n x n, row-major; only
// the lower triangle is read). Throws std::runtime_error when A is not
// positive definite or the sizes disagree.
std::vector<double> SolvePositiveDefinite(std::vector<double> a, std::vector<double> b);

}  // namespace orvane::hrtf
