#pragma once

#include "WrapperTypeScope.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

/** A host-visible parameter by its ID; null when the processor has none. */
inline juce::RangedAudioParameter* findParameter (juce::AudioProcessor& processor, const juce::String& id)
{
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (ranged->paramID == id)
                return ranged;

    return nullptr;
}

/** A processor made as a plug-in client makes it, so that it has its two
    16-channel buses, and driven as a host drives it: parameters set by ID in
    real values, blocks through processBlock. `parameterTree` is the
    processor's parameter state, which holds the raw values its audio thread
    reads. */
template <typename ProcessorType, juce::AudioProcessorValueTreeState ProcessorType::* parameterTree>
struct ProcessorUnderTest
{
    using Processor = ProcessorType;

    WrapperTypeScope wrapper;
    std::unique_ptr<Processor> processor = std::make_unique<Processor>();
    juce::MidiBuffer midi;

    juce::AudioProcessorValueTreeState& tree() const { return (*processor).*parameterTree; }

    /** Sets a parameter as a host does, then returns the value the processor reads. */
    float set (const juce::String& id, float value)
    {
        auto* parameter = tree().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        return raw (id).load();
    }

    /** A parameter's value in real units, as a host reads it. */
    float realValue (const juce::String& id) const
    {
        const auto* parameter = tree().getParameter (id);
        return parameter->convertFrom0to1 (parameter->getValue());
    }

    /** The raw value the processor reads; writing it bypasses the parameter's range. */
    std::atomic<float>& raw (const juce::String& id) { return *tree().getRawParameterValue (id); }

    void prepare (double sampleRate, int blockSize) { processor->prepareToPlay (sampleRate, blockSize); }

    void process (juce::AudioBuffer<float>& buffer) { processor->processBlock (buffer, midi); }

    /** The same ambisonic order on both buses, as a host offers it. */
    bool setLayout (int order)
    {
        const auto set = juce::AudioChannelSet::ambisonic (order);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        return processor->setBusesLayout (layout);
    }
};
