#pragma once

#include "TestSignals.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** A loud, steady "sss": white noise band-passed around 6 kHz (about -8 dBFS
    RMS), the same in every channel, so that every ambisonic order carries it
    and a de-esser at its defaults reduces it. Seeded: every run is alike. */
class SibilantSource
{
public:
    explicit SibilantSource (double sampleRate, float gainFactor = 2.0f) : gain (gainFactor)
    {
        filter.setCoefficients (juce::IIRCoefficients::makeBandPass (sampleRate, 6000.0, 2.0));
    }

    void fill (juce::AudioBuffer<float>& buffer)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto sample = gain * filter.processSingleSampleRaw (test_signals::noise (random));

            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                buffer.setSample (channel, i, sample);
        }
    }

private:
    float gain;
    juce::Random random { 6000 };
    juce::IIRFilter filter;
};
