#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

/** The de-esser's gain computer: a 200 ms RMS detector, a hard-knee static
    curve (threshold, ratio) and attack/release smoothing of the reduction in
    decibels, giving one linear gain per sample. */
class Compressor
{
public:
    Compressor() = default;

    /** Stores the rate, sizes the per-sample gains for the largest block,
        recomputes every coefficient and resets. */
    void prepare (double newSampleRate, int maximumBlockSize);

    /** Clears the level and the reduction; every stored gain becomes 0. */
    void reset() noexcept;

    void setThreshold (float thresholdDecibels) noexcept;
    void setRatio (float newRatio) noexcept;
    void setAttackTime (float milliseconds) noexcept;
    void setReleaseTime (float milliseconds) noexcept;

    /** Writes one gain per input sample into sampleGains (and `output` when
        given); entries from numSamples on become 0. At most the prepared block
        size is processed. Audio thread. */
    void process (const float* input, int numSamples, float* output = nullptr) noexcept;

    /** The detector's level and the smoothed reduction, carried from sample
        to sample. */
    struct State
    {
        float level, gainReduction;
    };

    State getState() const noexcept                               { return { level, gainReduction }; }
    void setState (State newState) noexcept                       { level = newState.level; gainReduction = newState.gainReduction; }

    /** True when the level or the reduction is NaN or infinite: a level
        beyond about 1.8e19, whose square overflows, makes the level infinite
        for good and the gain 0. */
    bool hasNonFiniteState() const noexcept;

    const std::vector<float>& getSampleGains() const noexcept     { return sampleGains; }
    float getAttackCoefficient() const noexcept                   { return attackCoefficient; }
    float getReleaseCoefficient() const noexcept                  { return releaseCoefficient; }
    float getLevelCoefficient() const noexcept                    { return levelCoefficient; }

private:
    float timeCoefficient (float milliseconds) const noexcept;

    float threshold = -25.0f;
    float ratio = 4.0f;
    float attackTime = 0.05f;
    float releaseTime = 0.1f;
    float attackCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;
    double sampleRate = 0.0;
    float gainReduction = 0.0f;
    float level = 0.0f;
    float levelCoefficient = 0.0f;
    std::vector<float> sampleGains;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Compressor)
};
