#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** What the equalizer presents to an AAX host, built the way JUCE's AAX client
    builds it: from the plug-in's JUCE settings and a probe processor. The AAX
    SDK is not available on every build platform; this description stands in
    for the client's registration there, so the identity can be checked. */
struct AaxComponentDescription
{
    juce::AudioChannelSet inputStemFormat, outputStemFormat;
    juce::uint32 manufacturerId = 0, productId = 0;
    bool canBypass = false;
    juce::int32 nativePluginId = 0, audioSuitePluginId = 0;
    bool hasMidiNodes = false;
    int numMeters = 0;
};

struct AaxEffectDescription
{
    juce::String effectIdentifier;
    juce::String manufacturerName;
    juce::StringArray packageNames;
    juce::StringArray effectNames;
    juce::uint32 packageVersion = 0;
    juce::uint32 categoryBits = 0;
    std::vector<AaxComponentDescription> components;
};

/** The stem formats JUCE's AAX client offers, as channel sets. */
juce::Array<juce::AudioChannelSet> aaxClientStemFormats();

/** The effect as a host that supports the given stem formats would see it. */
AaxEffectDescription describeAaxEffect (const juce::Array<juce::AudioChannelSet>& hostStemFormats = aaxClientStemFormats());
