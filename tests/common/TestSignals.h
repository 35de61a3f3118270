#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Seeded noise for tests and benchmarks: the same seed gives the same
    samples on every run. The tests that compare against stored or computed
    outputs depend on the exact samples, so each form keeps its own
    arithmetic. */
namespace test_signals
{
    /** One sample of uniform noise in [-1, 1). */
    inline float noise (juce::Random& random)      { return random.nextFloat() * 2.0f - 1.0f; }

    /** One sample of uniform noise in [-0.5, 0.5), for a quiet floor under a tone. */
    inline float halfNoise (juce::Random& random)  { return random.nextFloat() - 0.5f; }

    /** Noise with the given peak over one channel of the buffer. */
    inline void fillChannelWithNoise (juce::AudioBuffer<float>& buffer, int channel, juce::Random& random, float peak = 1.0f)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i, peak * noise (random));
    }

    /** Independent noise on every channel, one channel after the other. */
    inline void fillWithNoise (juce::AudioBuffer<float>& buffer, juce::Random& random, float peak = 1.0f)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            fillChannelWithNoise (buffer, channel, random, peak);
    }

    /** Noise on the (order + 1)^2 channels of an ambisonic order; the channels above it are silent. */
    inline void fillOrderWithNoise (juce::AudioBuffer<float>& buffer, int order, juce::Random& random, float peak = 1.0f)
    {
        buffer.clear();

        for (int channel = 0; channel < juce::jmin (buffer.getNumChannels(), (order + 1) * (order + 1)); ++channel)
            fillChannelWithNoise (buffer, channel, random, peak);
    }

    inline juce::AudioBuffer<float> noiseBuffer (int numChannels, int numSamples, int seed)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);
        juce::Random random (seed);
        fillWithNoise (buffer, random);
        return buffer;
    }
}
