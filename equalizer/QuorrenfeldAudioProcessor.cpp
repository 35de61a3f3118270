#include "QuorrenfeldAudioProcessor.h"

#include "AmbisonicBusProperties.h"

#include <cmath>

namespace
{
    const juce::Identifier stateType { "QuorrenfeldParams" };

    constexpr int gridSize = 200;

    juce::String bandId (int band, const char* suffix)
    {
        return "EQ" + juce::String (band) + suffix;
    }

    juce::String bypassStringFromValue (float value, int /*maximumLength*/)
    {
        return value < 0.5f ? "Active" : "Bypass";
    }

    float bypassValueFromString (const juce::String& text)
    {
        return text == "Bypass" ? 1.0f : 0.0f;
    }
}

//==============================================================================
QuorrenfeldAudioProcessor::QuorrenfeldAudioProcessor()
    : juce::AudioProcessor (createBusesProperties()),
      parameters (*this, nullptr, stateType, createParameterLayout())
{
    for (int i = 0; i < numBands; ++i)
    {
        frequencyParams[(size_t) i] = parameters.getRawParameterValue (bandId (i, "_freq"));
        gainParams[(size_t) i]      = parameters.getRawParameterValue (bandId (i, "_dBgain"));
        qParams[(size_t) i]         = parameters.getRawParameterValue (bandId (i, "_Q"));
        typeParams[(size_t) i]      = parameters.getRawParameterValue (bandId (i, "_type"));
        bypassParams[(size_t) i]    = parameters.getRawParameterValue (bandId (i, "_bypass"));
    }

    outputGainParam = parameters.getRawParameterValue ("outputGain");

    bindParameterValues();

    // The response grid: 200 points from 20 Hz to 20 kHz, equally spaced in
    // log frequency, computed in single precision.
    frequencies.resize (gridSize);
    logFrequencies.resize (gridSize);
    responseMagnitudes.assign (gridSize, 1.0);

    const auto logLow = std::log (20.0f);
    const auto step = (std::log (20000.0f) - logLow) / (float) (gridSize - 1);

    for (int k = 0; k < gridSize; ++k)
    {
        logFrequencies[(size_t) k] = (float) k * step + logLow;
        frequencies[(size_t) k] = (double) std::exp (logFrequencies[(size_t) k]);
    }
}

QuorrenfeldAudioProcessor::~QuorrenfeldAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout QuorrenfeldAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { "outputGain", 0 }, "Output Gain",
        juce::NormalisableRange<float> (-24.0f, 24.0f, 0.1f), 0.0f,
        juce::AudioParameterFloatAttributes().withLabel ("dB")));

    static constexpr float defaultFrequencies[maxBands] { 50.0f, 125.0f, 250.0f, 500.0f,
                                                          1000.0f, 2000.0f, 5000.0f, 10000.0f };

    for (int i = 0; i < maxBands; ++i)
    {
        const auto number = juce::String (i + 1);

        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { bandId (i, "_freq"), 0 }, "EQ " + number + " frequency",
            juce::NormalisableRange<float> (20.0f, 20000.0f, 0.001f, 0.4f), defaultFrequencies[i],
            juce::AudioParameterFloatAttributes().withLabel ("Hz")));

        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { bandId (i, "_dBgain"), 0 }, "EQ " + number + " gain",
            juce::NormalisableRange<float> (-24.0f, 24.0f, 0.01f), 0.0f));

        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { bandId (i, "_Q"), 0 }, "EQ " + number + " Q",
            juce::NormalisableRange<float> (0.1f, 24.0f, 0.00001f, 0.5f), 1.0f));

        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { bandId (i, "_type"), 0 }, "EQ" + number + " type",
            juce::NormalisableRange<float> (0.0f, 6.0f, 1.0f), 2.0f));

        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { bandId (i, "_bypass"), 0 }, "EQ" + number + " bypass",
            juce::NormalisableRange<float> (0.0f, 1.0f, 1.0f), 0.0f,
            juce::AudioParameterFloatAttributes().withStringFromValueFunction (bypassStringFromValue)
                                                 .withValueFromStringFunction (bypassValueFromString)));
    }

    return layout;
}

//==============================================================================
const juce::String QuorrenfeldAudioProcessor::getName() const { return "Quorrenfeld"; }

void QuorrenfeldAudioProcessor::prepareToPlay (double, int) {}

void QuorrenfeldAudioProcessor::releaseResources() {}

void QuorrenfeldAudioProcessor::reset() {}

void QuorrenfeldAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());
}

double QuorrenfeldAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool QuorrenfeldAudioProcessor::acceptsMidi() const { return false; }
bool QuorrenfeldAudioProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* QuorrenfeldAudioProcessor::createEditor() { return nullptr; }
bool QuorrenfeldAudioProcessor::hasEditor() const { return false; }

int QuorrenfeldAudioProcessor::getNumPrograms() { return 1; }
int QuorrenfeldAudioProcessor::getCurrentProgram() { return 0; }
void QuorrenfeldAudioProcessor::setCurrentProgram (int) {}
const juce::String QuorrenfeldAudioProcessor::getProgramName (int) { return {}; }
void QuorrenfeldAudioProcessor::changeProgramName (int, const juce::String&) {}

//==============================================================================
void QuorrenfeldAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = parameters.copyState();

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void QuorrenfeldAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (const auto xml = getXmlFromBinary (data, sizeInBytes))
        if (xml->hasTagName (parameters.state.getType()))
            parameters.replaceState (juce::ValueTree::fromXml (*xml));

    valueRebinder.rebind();
}

void QuorrenfeldAudioProcessor::ValueRebinder::rebind()
{
    // juce::Value is not thread-safe: bind on the message thread only.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        cancelPendingUpdate();
        owner.bindParameterValues();
    }
    else
    {
        triggerAsyncUpdate();
    }
}

void QuorrenfeldAudioProcessor::bindParameterValues()
{
    for (int i = 0; i < numBands; ++i)
    {
        frequencyValues[(size_t) i].referTo (parameters.getParameterAsValue (bandId (i, "_freq")));
        gainValues[(size_t) i].referTo (parameters.getParameterAsValue (bandId (i, "_dBgain")));
        qValues[(size_t) i].referTo (parameters.getParameterAsValue (bandId (i, "_Q")));
    }
}

bool QuorrenfeldAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return isEqualAmbisonicLayout (layouts);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuorrenfeldAudioProcessor();
}
