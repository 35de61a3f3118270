/*
 * This is the small host the tests share: it knows where the built bundles lie and turns one of
 * them into a running plug-in instance. loadPlugin picks the format by name, has it describe the
 * bundle, and creates an instance from the single description found. One format manager, made on
 * first use, serves all loads. Failures are recorded in the current test and a null pointer is
 * returned, so callers must check it.
 */
#include "PluginHost.h"

#include <gtest/gtest.h>

juce::String PluginBundle::lv2Uri() const
{
    // The manifest names the plug-in as "<uri>" followed by "a lv2:Plugin".
    const auto manifest = bundle.getChildFile ("manifest.ttl").loadFileAsString();
    const auto declaration = manifest.indexOf ("lv2:Plugin");
    const auto open = manifest.substring (0, declaration).lastIndexOfChar ('<');
    const auto close = manifest.indexOfChar (open, '>');
    // For "<urn:x> a lv2:Plugin" the last '<' before the declaration is at 0 and the next '>' at
    // 6, which gives "urn:x". A missing manifest or declaration leaves open at -1 and yields an
    // empty string.
    return open >= 0 && close > open ? manifest.substring (open + 1, close) : juce::String();
}

std::vector<PluginBundle> builtBundles()
{
    return {
        { "Quorrenfeld", "VST3", juce::File (QUORRENFELD_VST3), 41 },
        { "Quorrenfeld", "LV2",  juce::File (QUORRENFELD_LV2),  41 },
        { "Tessarine",   "VST3", juce::File (TESSARINE_VST3),   10 },
        { "Tessarine",   "LV2",  juce::File (TESSARINE_LV2),    10 },
    };
}

// The empty bundle returned for an unknown pair has an empty format name, so loadPlugin reports it
// as a format without hosting.
PluginBundle builtBundle (const juce::String& product, const juce::String& format)
{
    for (const auto& bundle : builtBundles())
        if (bundle.product == product && bundle.format == format)
            return bundle;

    return {};
}

namespace
{
    std::unique_ptr<juce::AudioPluginFormatManager> formats;
}

// Created on first use, and again if called after releaseHostFormats.
juce::AudioPluginFormatManager& hostFormats()
{
    if (formats == nullptr)
    {
        formats = std::make_unique<juce::AudioPluginFormatManager>();
        formats->addDefaultFormats();
    }

    return *formats;
}

void releaseHostFormats()
{
    formats.reset();
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const PluginBundle& bundle, double sampleRate, int blockSize)
{
    juce::AudioPluginFormat* format = nullptr;

    for (auto* f : hostFormats().getFormats())
        if (f->getName() == bundle.format)
            format = f;

    if (format == nullptr)
    {
        ADD_FAILURE() << "no " << bundle.format << " hosting";
        return {};
    }

    juce::OwnedArray<juce::PluginDescription> found;

    if (bundle.format == "LV2")
    {
        // JUCE's LV2 host loads whole folders (and the user's and system's
        // folders besides): load the build tree's and pick our URI.
        const auto uri = bundle.lv2Uri();
        const auto uris = format->searchPathsForPlugins (juce::FileSearchPath (bundle.bundle.getParentDirectory().getFullPathName()),
                                                          true, false);
        EXPECT_TRUE (uris.contains (uri)) << uri;
        format->findAllTypesForFile (found, uri);
    }
    else
    {
        format->findAllTypesForFile (found, bundle.bundle.getFullPathName());
    }

    // Exactly one description is required: none means the bundle wasn't recognised, and with
    // several the choice of found[0] would be arbitrary.
    if (found.size() != 1)
    {
        ADD_FAILURE() << bundle.product << " " << bundle.format << ": " << found.size() << " plug-ins found in "
                      << bundle.bundle.getFullPathName();
        return {};
    }

    juce::String error;
    auto instance = hostFormats().createPluginInstance (*found[0], sampleRate, blockSize, error);

    if (instance == nullptr)
        ADD_FAILURE() << "cannot load " << bundle.product << " " << bundle.format << ": " << error;

    return instance;
}

std::unique_ptr<juce::AudioPluginInstance> loadPreparedPlugin (const PluginBundle& bundle, double sampleRate, int blockSize)
{
    auto instance = loadPlugin (bundle, sampleRate, blockSize);

    // The same rate and block size go to creation and preparation, so the two can't disagree.
    if (instance != nullptr)
        instance->prepareToPlay (sampleRate, blockSize);

    return instance;
}
