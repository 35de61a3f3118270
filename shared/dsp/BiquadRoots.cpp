#include "BiquadRoots.h"

#include <cmath>

namespace
{
    using Complex = BiquadRoots::Complex;

    /** The roots of z² + p·z + q. */
    void quadraticRoots (Complex p, Complex q, Complex& first, Complex& second) noexcept
    {
        const auto sqrtD = std::sqrt (p * p - 4.0 * q);
        const auto plus  = -p + sqrtD;
        const auto minus = -p - sqrtD;

        // The quotient form avoids the cancellation of (-p ± √D) / 2 for the
        // smaller root. When q = 0 one of its denominators is exactly zero
        // and the quotient 0/0; the other form of that root is exact there.
        const Complex zero;
        first  = plus  != zero ? 2.0 * q / plus  : minus / 2.0;
        second = minus != zero ? 2.0 * q / minus : plus  / 2.0;
    }
}

BiquadRoots BiquadRoots::fromCoefficients (const float* set) noexcept
{
    BiquadRoots result;

    const Complex gain (set[0]);
    result.roots[0] = gain;

    quadraticRoots (Complex (set[1]) / gain, Complex (set[2]) / gain, result.roots[1], result.roots[2]);
    quadraticRoots (Complex (set[3]), Complex (set[4]), result.roots[3], result.roots[4]);

    return result;
}

bool BiquadRoots::isFinite() const noexcept
{
    for (const auto& root : roots)
        if (! (std::isfinite (root.real()) && std::isfinite (root.imag())))
            return false;

    return true;
}
