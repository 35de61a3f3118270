#include "TessarineAudioProcessor.h"

#include "AmbisonicBusProperties.h"

namespace
{
    const juce::Identifier stateType { "TessarineParams" };

    std::unique_ptr<juce::AudioParameterFloat> makeFloat (const char* id, const char* name,
                                                          float start, float end, float interval,
                                                          float defaultValue, const char* label)
    {
        return std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { id, 0 }, name,
            juce::NormalisableRange<float> (start, end, interval), defaultValue,
            juce::AudioParameterFloatAttributes().withLabel (label));
    }
}

//==============================================================================
TessarineAudioProcessor::TessarineAudioProcessor()
    : juce::AudioProcessor (createBusesProperties()),
      valueTreeState (*this, nullptr, stateType, createParameterLayout())
{
    virtualMicAzimuthParam   = valueTreeState.getRawParameterValue ("virtualMicAzimuth");
    virtualMicElevationParam = valueTreeState.getRawParameterValue ("virtualMicElevation");
    virtualMicFocusParam     = valueTreeState.getRawParameterValue ("virtualMicFocus");
    bandCentreParam          = valueTreeState.getRawParameterValue ("bandCentre");
    bandWidthParam           = valueTreeState.getRawParameterValue ("bandWidth");
    thresholdParam           = valueTreeState.getRawParameterValue ("threshold");
    ratioParam               = valueTreeState.getRawParameterValue ("ratio");
    attackTimeParam          = valueTreeState.getRawParameterValue ("attackTime");
    releaseTimeParam         = valueTreeState.getRawParameterValue ("releaseTime");
    monitorBandParam         = valueTreeState.getRawParameterValue ("monitorBand");
}

TessarineAudioProcessor::~TessarineAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout TessarineAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (makeFloat ("virtualMicAzimuth",   "Virtual Mic Azimuth",   -180.0f, 180.0f, 0.1f, 0.0f, "deg"),
                makeFloat ("virtualMicElevation", "Virtual Mic Elevation",  -90.0f,  90.0f, 0.1f, 0.0f, "deg"),
                makeFloat ("virtualMicFocus",     "Virtual Mic Focus",        0.0f, 100.0f, 1.0f, 0.0f, "%"),
                makeFloat ("bandCentre",          "Band Centre Frequency", 1000.0f, 14000.0f, 1.0f, 5000.0f, "Hz"),
                makeFloat ("bandWidth",           "Band Width",               0.1f,   3.0f, 0.1f, 1.0f, "Octaves"),
                makeFloat ("threshold",           "Threshold",              -90.0f,   0.0f, 0.1f, -25.0f, "dB"),
                makeFloat ("ratio",               "Ratio",                    1.0f,  20.0f, 0.1f, 4.0f, " : 1"),
                makeFloat ("attackTime",          "Attack Time",              5.0f, 250.0f, 0.1f, 40.0f, "ms"),
                makeFloat ("releaseTime",         "Release Time",             5.0f, 250.0f, 0.1f, 40.0f, "ms"),
                std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "monitorBand", 0 }, "Monitor", false));

    return layout;
}

//==============================================================================
const juce::String TessarineAudioProcessor::getName() const { return "Tessarine"; }

void TessarineAudioProcessor::prepareToPlay (double, int) {}

void TessarineAudioProcessor::releaseResources() {}

void TessarineAudioProcessor::reset() {}

void TessarineAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());
}

double TessarineAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool TessarineAudioProcessor::acceptsMidi() const { return false; }
bool TessarineAudioProcessor::producesMidi() const { return false; }
bool TessarineAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* TessarineAudioProcessor::createEditor() { return nullptr; }
bool TessarineAudioProcessor::hasEditor() const { return false; }

int TessarineAudioProcessor::getNumPrograms() { return 1; }
int TessarineAudioProcessor::getCurrentProgram() { return 0; }
void TessarineAudioProcessor::setCurrentProgram (int) {}
const juce::String TessarineAudioProcessor::getProgramName (int) { return {}; }
void TessarineAudioProcessor::changeProgramName (int, const juce::String&) {}

//==============================================================================
void TessarineAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = valueTreeState.copyState();

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void TessarineAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (const auto xml = getXmlFromBinary (data, sizeInBytes))
        if (xml->hasTagName (valueTreeState.state.getType()))
            valueTreeState.replaceState (juce::ValueTree::fromXml (*xml));
}

bool TessarineAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return isEqualAmbisonicLayout (layouts);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TessarineAudioProcessor();
}
