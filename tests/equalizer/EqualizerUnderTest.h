#pragma once

#include "QuorrenfeldAudioProcessor.h"

#include "WrapperTypeScope.h"

#include <memory>

/** A Quorrenfeld processor on the two 16-channel buses, with parameter
    access by ID in real values. */
struct EqualizerUnderTest
{
    WrapperTypeScope wrapper;
    std::unique_ptr<QuorrenfeldAudioProcessor> processor = std::make_unique<QuorrenfeldAudioProcessor>();
    juce::MidiBuffer midi;

    static juce::String bandId (int band, const char* suffix) { return "EQ" + juce::String (band) + suffix; }

    /** Sets a parameter as a host does, then returns the value the processor reads. */
    float set (const juce::String& id, float value)
    {
        auto* parameter = processor->parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        return raw (id).load();
    }

    /** The raw value the processor reads; writing it bypasses the parameter's range. */
    std::atomic<float>& raw (const juce::String& id) { return *processor->parameters.getRawParameterValue (id); }

    struct Band
    {
        int type;
        float frequency, q, gainDb;
    };

    /** Sets a band and returns the values the processor reads. */
    Band setBand (int band, Band settings)
    {
        set (bandId (band, "_bypass"), 0.0f);
        return { (int) set (bandId (band, "_type"), (float) settings.type),
                 set (bandId (band, "_freq"), settings.frequency),
                 set (bandId (band, "_Q"), settings.q),
                 set (bandId (band, "_dBgain"), settings.gainDb) };
    }

    void bypass (int band, bool shouldBypass = true) { set (bandId (band, "_bypass"), shouldBypass ? 1.0f : 0.0f); }

    void bypassAllBands()
    {
        for (int band = 0; band < 8; ++band)
            bypass (band);
    }

    void setLayout (int order)
    {
        const auto set = juce::AudioChannelSet::ambisonic (order);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        processor->setBusesLayout (layout);
    }

    void process (juce::AudioBuffer<float>& buffer) { processor->processBlock (buffer, midi); }
};
