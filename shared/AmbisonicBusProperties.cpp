/*
 * Describes the buses a processor starts with and tests the layouts proposed for it. Third order
 * is what gets offered, but the test also passes first and second order.
 */
#include "AmbisonicBusProperties.h"

AudioProcessorBusTypes::BusesProperties createBusesProperties()
{
    // Read from JUCE's static, because the buses are needed for the base constructor, before there
    // is a processor to ask.
    switch (juce::PluginHostType::jucePlugInClientCurrentWrapperType)
    {
        case juce::AudioProcessor::wrapperType_VST3:
        case juce::AudioProcessor::wrapperType_AudioUnit:
        case juce::AudioProcessor::wrapperType_AAX:
        case juce::AudioProcessor::wrapperType_LV2:
        case juce::AudioProcessor::wrapperType_Standalone:
            return AudioProcessorBusTypes::BusesProperties()
                .withInput ("3rd Order Input", juce::AudioChannelSet::ambisonic (3), true)
                .withOutput ("3rd Order Output", juce::AudioChannelSet::ambisonic (3), true);

        case juce::AudioProcessor::wrapperType_Undefined:
        case juce::AudioProcessor::wrapperType_VST:
        case juce::AudioProcessor::wrapperType_AudioUnitv3:
        case juce::AudioProcessor::wrapperType_Unity:
        default:
            return {};
    }
}

bool isEqualAmbisonicLayout (const juce::AudioProcessor::BusesLayout& layouts)
{
    const auto input = layouts.getMainInputChannelSet();

    // A second-order input (9 channels) matches at order 2 and then needs the same 9-channel
    // output; 9 in and 16 out fails.
    for (int order = 1; order <= 3; ++order)
        if (input == juce::AudioChannelSet::ambisonic (order))
            return layouts.getMainOutputChannelSet() == input;

    // Reached by any input that is not ambisonic, so stereo to stereo is refused although both
    // sides are equal.
    return false;
}
