#include "Compressor.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float floorDecibels = -100.0f;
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
    std::fill (sampleGains.begin(), sampleGains.end(), 0.0f);

    // A longer block than prepared would write past the gains.
    numSamples = juce::jlimit (0, (int) sampleGains.size(), numSamples);

    const auto a = levelCoefficient;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = input[i];
        level = std::sqrt ((1.0f - a) * x * x + a * level * level);

        const auto levelDecibels = level > 0.0f ? juce::jmax (20.0f * std::log10 (level), floorDecibels)
                                                : floorDecibels;

        const auto curve = levelDecibels <= threshold ? levelDecibels
                                                      : threshold + (levelDecibels - threshold) / ratio;
        const auto target = curve - levelDecibels;

        // Comparisons with a NaN fail both ways, so the reduction then holds.
        if (gainReduction >= target)
            gainReduction = (1.0f - attackCoefficient) * target + attackCoefficient * gainReduction;
        else if (target > gainReduction)
            gainReduction = (1.0f - releaseCoefficient) * target + releaseCoefficient * gainReduction;

        const auto gain = gainReduction > floorDecibels ? std::pow (10.0f, 0.05f * gainReduction) : 0.0f;

        sampleGains[(size_t) i] = gain;

        if (output != nullptr)
            output[i] = gain;
    }
}
