#pragma once

#include <array>
#include <cmath>
#include <complex>

/** The de-esser's three-way split in double precision, as transfer functions
    and as biquads: second-order Linkwitz-Riley sections (squared first-order
    Butterworth), bilinear with the edge prewarped:
    s/w_c -> q = (1 - z^-1) / (k (1 + z^-1)), k = tan (pi f_c / f_s). */
namespace CrossoverModel
{
    using Complex = std::complex<double>;

    constexpr double pi = 3.14159265358979323846;

    inline Complex prewarpedS (double frequency, double edge, double sampleRate)
    {
        const auto zInverse = std::exp (Complex (0.0, -2.0 * pi * frequency / sampleRate));
        const auto k = std::tan (pi * edge / sampleRate);
        return (1.0 - zInverse) / (k * (1.0 + zInverse));
    }

    inline Complex lr2LowPass (double f, double edge, double sr)  { const auto q = prewarpedS (f, edge, sr); return 1.0 / ((1.0 + q) * (1.0 + q)); }
    inline Complex lr2HighPass (double f, double edge, double sr) { const auto q = prewarpedS (f, edge, sr); return q * q / ((1.0 + q) * (1.0 + q)); }

    /** The same two sections as biquads, b0, b1, b2, a1, a2 with a0 = 1:
        k^2 (1 + z^-1)^2 and (1 - z^-1)^2 over ((k + 1) + (k - 1) z^-1)^2. */
    using Section = std::array<double, 5>;

    inline Section lr2LowPassSection (double edge, double sr)
    {
        const auto k = std::tan (pi * edge / sr), u = (k + 1.0) * (k + 1.0);
        return { k * k / u, 2.0 * k * k / u, k * k / u, 2.0 * (k * k - 1.0) / u, (k - 1.0) * (k - 1.0) / u };
    }

    inline Section lr2HighPassSection (double edge, double sr)
    {
        const auto k = std::tan (pi * edge / sr), u = (k + 1.0) * (k + 1.0);
        return { 1.0 / u, -2.0 / u, 1.0 / u, 2.0 * (k * k - 1.0) / u, (k - 1.0) * (k - 1.0) / u };
    }

    /** The three paths as multiples of the input: the lower edge's low pass
        followed by the upper edge's all-pass (its low pass minus its high
        pass), the band between the edges, and the upper edge's high pass. */
    struct Paths
    {
        Complex low, band, high;
    };

    inline Paths splitResponse (double f, double lower, double upper, double sr)
    {
        const auto lpLower = lr2LowPass (f, lower, sr), hpLower = lr2HighPass (f, lower, sr);
        const auto lpUpper = lr2LowPass (f, upper, sr), hpUpper = lr2HighPass (f, upper, sr);

        return { (lpUpper - hpUpper) * lpLower, lpUpper * hpLower, hpUpper };
    }

    /** The paths mixed again with a band gain g: low + high - g band, or the
        band alone, -g band. */
    inline Complex mixedResponse (double f, double lower, double upper, double sr, bool bandAlone, double g = 1.0)
    {
        const auto paths = splitResponse (f, lower, upper, sr);
        const auto band = -g * paths.band;

        return bandAlone ? band : paths.low + band + paths.high;
    }
}
