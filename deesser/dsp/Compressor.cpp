#include "Compressor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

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
    for (int i = 0; i < numSamples; ++i)
        gains[i] = gains[i] > floorDecibels ? tenToThe (0.05f * gains[i]) : 0.0f;

    if (output != nullptr)
        std::copy (gains, gains + numSamples, output);
}
