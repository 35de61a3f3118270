#include "Compressor.h"

#include "dsp/NonFiniteGuard.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace
{
    constexpr float floorDecibels = -100.0f;

    template <typename To, typename From>
    To bitsOf (From value) noexcept
    {
        static_assert (sizeof (To) == sizeof (From), "bit copies need equal sizes");
        To result;
        std::memcpy (&result, &value, sizeof (result));
        return result;
    }

    /** 20 log10 (level) of a positive finite float, in double precision and
        inline: ln m = 2 atanh ((m - 1) / (m + 1)) for the mantissa m taken
        into [sqrt (1/2), sqrt 2), good to about 1e-10, so that the float result
        is the correctly rounded one but for near ties. */
    float decibelsOf (float level) noexcept
    {
        const auto bits = bitsOf<std::uint64_t> ((double) level);
        const auto fraction = bits & 0x000fffffffffffffull;

        // Mantissas above sqrt 2 are halved, and the exponent counts one more.
        const auto halve = (std::uint64_t) (fraction > 0x6a09e667f3bccull);
        const auto m = bitsOf<double> (fraction | (0x3ff0000000000000ull - (halve << 52)));
        const auto e = (double) ((std::int64_t) (bits >> 52) - 1023 + (std::int64_t) halve);

        // The series in Estrin's form, whose terms do not wait for one another.
        const auto s = (m - 1.0) / (m + 1.0);
        const auto s2 = s * s;
        const auto s4 = s2 * s2;
        const auto series = (1.0 + s2 * (1.0 / 3.0)) + s4 * ((1.0 / 5.0 + s2 * (1.0 / 7.0))
                          + s4 * ((1.0 / 9.0 + s2 * (1.0 / 11.0)) + s4 * (1.0 / 13.0)));

        constexpr double ln2 = 0.69314718055994530942, decibelsPerNeper = 8.68588963806503655302;
        return (float) ((e * ln2 + 2.0 * s * series) * decibelsPerNeper);
    }

    /** 10^y of a float y, as 2^n 2^f in double precision and inline, the
        polynomial good to about 5e-9: the float power's result to within one
        rounding step. */
    float tenToThe (float y) noexcept
    {
        const auto e = juce::jlimit (-1000.0, 1000.0, (double) y * 3.32192809488736234787);

        // Rounds to the nearest integer in the default rounding mode.
        constexpr double shifter = 6755399441055744.0;   // 1.5 * 2^52
        const auto n = (e + shifter) - shifter;
        const auto f = (e - n) * 0.69314718055994530942;  // within ln 2 / 2

        // e^f in Estrin's form, whose terms do not wait for one another.
        const auto f2 = f * f;
        const auto p = (1.0 + f) + f2 * (1.0 / 2.0 + f * (1.0 / 6.0))
                     + f2 * f2 * ((1.0 / 24.0 + f * (1.0 / 120.0)) + f2 * (1.0 / 720.0 + f * (1.0 / 5040.0)));

        return (float) (p * bitsOf<double> (((std::int64_t) n + 1023) << 52));
    }

    /** The gains of reductions in decibels, in place: tenToThe (0.05 r), or 0
        at and below the floor. Where SSE2 is there, two at a time with the
        same operations in the same order, so that either way gives the same
        gains. */
    void gainsOfReductions (float* values, int numValues) noexcept
    {
        int i = 0;

       #if JUCE_USE_SSE_INTRINSICS
        const auto floorLevel = _mm_set1_ps (floorDecibels), decibelsToExponent = _mm_set1_ps (0.05f);
        const auto lowest = _mm_set1_pd (-1000.0), highest = _mm_set1_pd (1000.0);
        const auto shifter = _mm_set1_pd (6755399441055744.0);
        const auto one = _mm_set1_pd (1.0);
        const auto bias = _mm_set1_epi32 (1023);

        for (; i + 2 <= numValues; i += 2)
        {
            const auto decibels = _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (values + i)));
            const auto y = _mm_cvtps_pd (_mm_mul_ps (decibelsToExponent, decibels));
            const auto e = _mm_min_pd (_mm_max_pd (_mm_mul_pd (y, _mm_set1_pd (3.32192809488736234787)), lowest), highest);

            const auto n = _mm_sub_pd (_mm_add_pd (e, shifter), shifter);
            const auto f = _mm_mul_pd (_mm_sub_pd (e, n), _mm_set1_pd (0.69314718055994530942));
            const auto f2 = _mm_mul_pd (f, f);

            const auto low = _mm_add_pd (_mm_add_pd (one, f), _mm_mul_pd (f2, _mm_add_pd (_mm_set1_pd (1.0 / 2.0), _mm_mul_pd (f, _mm_set1_pd (1.0 / 6.0)))));
            const auto high = _mm_add_pd (_mm_add_pd (_mm_set1_pd (1.0 / 24.0), _mm_mul_pd (f, _mm_set1_pd (1.0 / 120.0))),
                                          _mm_mul_pd (f2, _mm_add_pd (_mm_set1_pd (1.0 / 720.0), _mm_mul_pd (f, _mm_set1_pd (1.0 / 5040.0)))));
            const auto p = _mm_add_pd (low, _mm_mul_pd (_mm_mul_pd (f2, f2), high));

            const auto exponent = _mm_add_epi32 (_mm_cvttpd_epi32 (n), bias);
            const auto scale = _mm_castsi128_pd (_mm_slli_epi64 (_mm_unpacklo_epi32 (exponent, _mm_setzero_si128()), 52));

            const auto gains = _mm_and_ps (_mm_cvtpd_ps (_mm_mul_pd (p, scale)), _mm_cmpgt_ps (decibels, floorLevel));
            _mm_storel_pi (reinterpret_cast<__m64*> (values + i), gains);
        }
       #endif

        for (; i < numValues; ++i)
            values[i] = values[i] > floorDecibels ? tenToThe (0.05f * values[i]) : 0.0f;
    }
}

float Compressor::timeCoefficient (float milliseconds) const noexcept
{
    return std::exp (-1000.0f / ((float) sampleRate * milliseconds));
}

void Compressor::prepare (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    sampleGains.resize ((size_t) juce::jmax (0, maximumBlockSize));
    levelCoefficient = timeCoefficient (200.0f);
    setAttackTime (attackTime);
    setReleaseTime (releaseTime);
    reset();
}

void Compressor::reset() noexcept
{
    gainReduction = 0.0f;
    level = 0.0f;
    std::fill (sampleGains.begin(), sampleGains.end(), 0.0f);
}

bool Compressor::hasNonFiniteState() const noexcept
{
    const float states[] { level, gainReduction };
    return anyNonFinite (states, (int) std::size (states));
}

void Compressor::setThreshold (float thresholdDecibels) noexcept   { threshold = thresholdDecibels; }
void Compressor::setRatio (float newRatio) noexcept                 { ratio = newRatio; }

void Compressor::setAttackTime (float milliseconds) noexcept
{
    attackTime = milliseconds;
    attackCoefficient = timeCoefficient (milliseconds);
}

void Compressor::setReleaseTime (float milliseconds) noexcept
{
    releaseTime = milliseconds;
    releaseCoefficient = timeCoefficient (milliseconds);
}

void Compressor::process (const float* input, int numSamples, float* output) noexcept
{
    // A longer block than prepared would write past the gains.
    numSamples = juce::jlimit (0, (int) sampleGains.size(), numSamples);
    std::fill (sampleGains.begin() + numSamples, sampleGains.end(), 0.0f);

    auto* gains = sampleGains.data();

    // Three short passes, so that the processor overlaps the work of several
    // samples in each: the level's recursion, through its square root, is the
    // longest chain of dependent steps. The states are carried in locals: as
    // members, the stores through `gains` could alias them.

    // The level in decibels; `gains` holds it for the next pass.
    {
        const auto a = levelCoefficient;
        auto currentLevel = level;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = input[i];
            currentLevel = std::sqrt ((1.0f - a) * x * x + a * currentLevel * currentLevel);
            gains[i] = currentLevel > 0.0f ? juce::jmax (decibelsOf (currentLevel), floorDecibels) : floorDecibels;
        }

        level = currentLevel;
    }

    // The reduction the static curve calls for, which the reduction follows
    // at the attack or release rate. Both steps are computed and one is
    // picked by a mask: which one follows the signal, and a mispredicted
    // branch would stall the chain.
    {
        using Ops = juce::dsp::SIMDNativeOps<float>;
        const auto t = threshold, r = ratio;
        const auto attack = Ops::expand (attackCoefficient), release = Ops::expand (releaseCoefficient);
        const auto attackRest = Ops::expand (1.0f - attackCoefficient), releaseRest = Ops::expand (1.0f - releaseCoefficient);
        auto reduction = Ops::expand (gainReduction);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto levelDecibels = gains[i];
            const auto curve = levelDecibels <= t ? levelDecibels : t + (levelDecibels - t) / r;
            const auto target = Ops::expand (curve - levelDecibels);

            // Comparisons with a NaN fail both ways, so the reduction then holds.
            const auto attacking = Ops::greaterThanOrEqual (reduction, target);
            const auto releasing = Ops::greaterThan (target, reduction);
            const auto attacked = Ops::add (Ops::mul (attackRest, target), Ops::mul (attack, reduction));
            const auto released = Ops::add (Ops::mul (releaseRest, target), Ops::mul (release, reduction));

            reduction = Ops::bit_or (Ops::bit_or (Ops::bit_and (attacking, attacked), Ops::bit_and (releasing, released)),
                                     Ops::bit_notand (Ops::bit_or (attacking, releasing), reduction));
            gains[i] = Ops::get (reduction, 0);
        }

        gainReduction = Ops::get (reduction, 0);
    }

    // The reductions as linear gains.
    gainsOfReductions (gains, numSamples);

    if (output != nullptr)
        std::copy (gains, gains + numSamples, output);
}
