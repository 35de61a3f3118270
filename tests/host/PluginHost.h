#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** One built plug-in bundle as a host finds it. */
struct PluginBundle
{
    juce::String product;     // "Quorrenfeld" or "Tessarine"
    juce::String format;      // "VST3" or "LV2"
    juce::File bundle;        // the .vst3 or .lv2 folder in the build tree
    int numOwnParameters;     // parameters the processor itself declares

    /** The URI the bundle's manifest.ttl declares (LV2 only). */
    juce::String lv2Uri() const;
};

inline void PrintTo (const PluginBundle& bundle, std::ostream* os)
{
    *os << bundle.product << " " << bundle.format;
}

/** The four bundles of the build tree. */
std::vector<PluginBundle> builtBundles();

/** One of them, by product and format; an empty bundle when there is none. */
PluginBundle builtBundle (const juce::String& product, const juce::String& format);

/** The host's format manager (VST3 and LV2), alive for the whole test run. */
juce::AudioPluginFormatManager& hostFormats();

/** Unloads the formats; call while JUCE is still initialised. */
void releaseHostFormats();

/** Loads a bundle as a host would; fails the current test when it cannot. */
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const PluginBundle& bundle,
                                                       double sampleRate = 48000.0,
                                                       int blockSize = 512);

/** The same, then prepared for that rate and block size, as a host prepares
    a plug-in before it plays. */
std::unique_ptr<juce::AudioPluginInstance> loadPreparedPlugin (const PluginBundle& bundle,
                                                               double sampleRate = 48000.0,
                                                               int blockSize = 512);
