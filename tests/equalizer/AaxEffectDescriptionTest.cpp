/*
 * Checks the description that AAX hosts get of the plug-in: its identity, its categories and its
 * channel layouts. Each test asks describeAaxEffect for a description of its own, either without
 * arguments or with a list of layouts to choose from. The components must come in ascending
 * ambisonic order, and a list with only channel-based layouts must yield none.
 */
#include "aax/AaxEffectDescription.h"

#include <gtest/gtest.h>

namespace
{
    // The first character lands in the top byte, so "QRVp" becomes 0x51525670. The array of five
    // takes four letters and the terminating zero; a literal of another length does not compile.
    constexpr juce::uint32 fourCharacterCode (const char (&code)[5])
    {
        // Going through uint8 keeps a negative char from spreading its sign bits over the higher
        // bytes.
        return ((juce::uint32) (juce::uint8) code[0] << 24) | ((juce::uint32) (juce::uint8) code[1] << 16)
             | ((juce::uint32) (juce::uint8) code[2] << 8) | (juce::uint32) (juce::uint8) code[3];
    }
}

TEST (AaxEffectDescription, PresentsTheEqualizerOnceWithItsIdentity)
{
    const auto effect = describeAaxEffect();

    EXPECT_EQ (effect.effectIdentifier, "com.QRVPlugins.Quorrenfeld");
    EXPECT_EQ (effect.manufacturerName, "QRV Plugins");
    EXPECT_EQ (effect.packageNames, juce::StringArray ({ "Quorrenfeld", "Quorrenfeld" }));
    EXPECT_EQ (effect.effectNames, juce::StringArray ({ "Quorrenfeld" }));
    EXPECT_EQ (effect.packageVersion, 0x10402u);

    // Equalizer (bit 0) and sound field (bit 9).
    EXPECT_EQ (effect.categoryBits, 0x001u | 0x200u);
}

TEST (AaxEffectDescription, OffersOneComponentPerEqualAmbisonicOrder)
{
    const auto effect = describeAaxEffect();
    // Fatal on a wrong count, before the loop relies on index and order running in step.
    ASSERT_EQ (effect.components.size(), 3u);

    std::set<juce::int32> nativeIds, audioSuiteIds;

    for (size_t i = 0; i < effect.components.size(); ++i)
    {
        const auto& component = effect.components[i];
        // Index 0 is order 1 with 4 channels, index 1 order 2 with 9, index 2 order 3 with 16.
        const auto order = (int) i + 1;
        SCOPED_TRACE (order);

        EXPECT_EQ (component.inputStemFormat, juce::AudioChannelSet::ambisonic (order));
        EXPECT_EQ (component.outputStemFormat, juce::AudioChannelSet::ambisonic (order));
        EXPECT_EQ (component.inputStemFormat.size(), (order + 1) * (order + 1));
        EXPECT_EQ (component.manufacturerId, fourCharacterCode ("QRVp"));
        EXPECT_EQ (component.productId, fourCharacterCode ("Cvg3"));
        EXPECT_TRUE (component.canBypass);
        EXPECT_FALSE (component.hasMidiNodes);
        EXPECT_EQ (component.numMeters, 0);

        nativeIds.insert (component.nativePluginId);
        audioSuiteIds.insert (component.audioSuitePluginId);
    }

    // Hosts tell the components apart by these IDs.
    EXPECT_EQ (nativeIds.size(), 3u);
    EXPECT_EQ (audioSuiteIds.size(), 3u);
}

TEST (AaxEffectDescription, OffersNoComponentOnChannelBasedTracks)
{
    using Set = juce::AudioChannelSet;
    const auto effect = describeAaxEffect ({ Set::mono(), Set::stereo(), Set::create5point1(), Set::create7point1() });
    EXPECT_TRUE (effect.components.empty());
}
