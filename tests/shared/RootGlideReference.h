#pragma once

// A plain double-precision model of the coefficient glide, for checking the
// gliding filters against: roots by the textbook quadratic formula, a glide
// evaluated directly as a fraction of the way (no accumulated steps), and a
// double-precision recursion.

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <complex>
#include <vector>

namespace RootGlideReference
{
    using Complex = std::complex<double>;
    using Set = std::array<double, 5>;       // b0, b1, b2, a1, a2 with a0 = 1
    using Roots = std::array<Complex, 5>;    // gain, zero 1, zero 2, pole 1, pole 2

    inline Set setOf (const juce::dsp::IIR::Coefficients<float>& c)
    {
        const auto* v = c.getRawCoefficients();
        return { v[0], v[1], v[2], v[3], v[4] };
    }

    /** Writes b0, b1, b2, a1, a2 into a coefficient object the way the owners do. */
    inline void assign (juce::dsp::IIR::Coefficients<float>& target, const std::array<float, 5>& v)
    {
        target = std::array<float, 6> { v[0], v[1], v[2], 1.0f, v[3], v[4] };
    }

    inline std::array<float, 5> floatsOf (const juce::dsp::IIR::Coefficients<float>& c)
    {
        const auto* v = c.getRawCoefficients();
        return { v[0], v[1], v[2], v[3], v[4] };
    }

    inline Roots rootsOf (const Set& s)
    {
        const double g = s[0], p = s[1] / g, q = s[2] / g;
        const auto zeroRoot = std::sqrt (Complex (p * p - 4.0 * q));
        const auto poleRoot = std::sqrt (Complex (s[3] * s[3] - 4.0 * s[4]));

        return { Complex (g),
                 (-p - zeroRoot) / 2.0, (-p + zeroRoot) / 2.0,
                 (-s[3] - poleRoot) / 2.0, (-s[3] + poleRoot) / 2.0 };
    }

    inline Set setOf (const Roots& r)
    {
        return { r[0].real(),
                 (r[0] * -(r[1] + r[2])).real(),
                 (r[0] * r[1] * r[2]).real(),
                 -(r[3] + r[4]).real(),
                 (r[3] * r[4]).real() };
    }

    inline Roots between (const Roots& from, const Roots& to, double fraction)
    {
        Roots r;
        for (size_t i = 0; i < r.size(); ++i)
            r[i] = from[i] + (to[i] - from[i]) * fraction;
        return r;
    }

    /** The set a glide of `length` steps from `from` to the set `to` uses on
        the sample that follows `steps` of them (1-based: the first sample after
        a change has taken one step). */
    inline Set glideSet (const Roots& from, const Set& to, int steps, int length)
    {
        if (steps > length)
            return to;

        return setOf (between (from, rootsOf (to), (double) steps / (double) length));
    }

    /** The same, with the coefficients interpolated instead of the roots: the
        glide the filters must not do. */
    inline Set linearGlideSet (const Set& from, const Set& to, int steps, int length)
    {
        if (steps > length)
            return to;

        const auto fraction = (double) steps / (double) length;
        Set s;
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = from[i] + (to[i] - from[i]) * fraction;
        return s;
    }

    /** Transposed direct form II in double. */
    struct Biquad
    {
        double s0 = 0.0, s1 = 0.0;

        double process (double x, const Set& c)
        {
            const auto y = c[0] * x + s0;
            s0 = c[1] * x - c[3] * y + s1;
            s1 = c[2] * x - c[4] * y;
            return y;
        }
    };

    /** Transposed direct form II in float, for bit-exact checks of the samples
        a filter runs with an exact set. The multichannel filter flushes
        denormals, so the reference can be asked to do the same. */
    inline std::vector<float> floatResponse (const std::array<float, 5>& c, const std::vector<float>& input, bool flushDenormals = true)
    {
        std::unique_ptr<juce::ScopedNoDenormals> noDenormals (flushDenormals ? new juce::ScopedNoDenormals() : nullptr);
        float s0 = 0.0f, s1 = 0.0f;
        std::vector<float> output;

        for (auto x : input)
        {
            const auto y = c[0] * x + s0;
            s0 = c[1] * x - c[3] * y + s1;
            s1 = c[2] * x - c[4] * y;
            output.push_back (y);
        }

        return output;
    }

    inline double maxDifference (const Set& a, const Set& b)
    {
        double d = 0.0;
        for (size_t i = 0; i < a.size(); ++i)
            d = std::max (d, std::abs (a[i] - b[i]));
        return d;
    }

    /** Two second-order low passes the glide tests move between. */
    inline juce::dsp::IIR::Coefficients<float>::Ptr lowPass (float frequency, double sampleRate = 48000.0, float q = 0.7071f)
    {
        return juce::dsp::IIR::Coefficients<float>::makeLowPass (sampleRate, frequency, q);
    }
}
