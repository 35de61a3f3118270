#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Makes processors built in its lifetime believe they run under a given
    plug-in client, as the client sets the wrapper type before it creates one. */
struct WrapperTypeScope
{
    explicit WrapperTypeScope (juce::AudioProcessor::WrapperType type = juce::AudioProcessor::wrapperType_VST3)
        : previous (juce::PluginHostType::jucePlugInClientCurrentWrapperType)
    {
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = type;
    }

    ~WrapperTypeScope() { juce::PluginHostType::jucePlugInClientCurrentWrapperType = previous; }

    WrapperTypeScope (const WrapperTypeScope&) = delete;
    WrapperTypeScope& operator= (const WrapperTypeScope&) = delete;

    const juce::AudioProcessor::WrapperType previous;
};
