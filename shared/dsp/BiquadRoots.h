#pragma once

#include <array>
#include <complex>

/** A second-order set b0, b1, b2, a1, a2 (a0 = 1) as gain, zeros and poles:
    the coordinates in which the gliding filters move from one set to the next.
    Moving these in straight lines keeps every intermediate filter a sensible
    biquad, which interpolating the coefficients themselves does not. */
struct BiquadRoots
{
    using Complex = std::complex<double>;

    static constexpr int numRoots = 5;

    /** Gain, zero 1, zero 2, pole 1, pole 2. */
    std::array<Complex, numRoots> roots {};

    /** The roots of the five values b0, b1, b2, a1, a2.

        A pair whose constant term is zero (b2 = 0, a2 = 0, the identity set)
        gets a root at the origin; b0 = 0 leaves the zeros undefined and the
        result is then not finite. */
    static BiquadRoots fromCoefficients (const float* set) noexcept;

    /** Rebuilds b0, b1, b2, a1, a2 from the roots. Runs once per sample while
        a glide is under way. */
    void toCoefficients (float* set) const noexcept
    {
        // The complex products are written out as their real and imaginary
        // parts: for finite roots this is exactly what std::complex computes,
        // without the call it makes to recover infinities from NaN.
        const auto& g  = roots[0];
        const auto& z1 = roots[1];
        const auto& z2 = roots[2];
        const auto& p1 = roots[3];
        const auto& p2 = roots[4];

        const double sumRe  = -(z1.real() + z2.real());
        const double sumIm  = -(z1.imag() + z2.imag());
        const double prodRe = z1.real() * z2.real() - z1.imag() * z2.imag();
        const double prodIm = z1.real() * z2.imag() + z1.imag() * z2.real();

        set[0] = (float) g.real();
        set[1] = (float) (g.real() * sumRe  - g.imag() * sumIm);
        set[2] = (float) (g.real() * prodRe - g.imag() * prodIm);
        set[3] = (float) -(p1.real() + p2.real());
        set[4] = (float) (p1.real() * p2.real() - p1.imag() * p2.imag());
    }

    bool isFinite() const noexcept;
};
