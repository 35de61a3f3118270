#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** juce::AudioProcessor keeps its BusesProperties type protected; this makes
    the type nameable by the shared function below. */
struct AudioProcessorBusTypes : juce::AudioProcessor
{
    using BusesProperties = juce::AudioProcessor::BusesProperties;
};

/** The bus description both processors hand to their base: one third-order
    ambisonic input and one third-order ambisonic output (16 channels, ACN).

    Wrappers that negotiate ambisonic buses (VST3, AU, AAX, and here LV2 and
    the standalone app) get the two buses; any other wrapper, including a
    processor built outside a plug-in client, gets none.
*/
AudioProcessorBusTypes::BusesProperties createBusesProperties();

/** True when the main input is a first-, second- or third-order ambisonic set
    and the main output is the same set. */
bool isEqualAmbisonicLayout (const juce::AudioProcessor::BusesLayout& layouts);
