/*
 * These tests load each built bundle through JUCE's hosting classes and check, from the host's
 * side, its identity, parameters, state, channel layouts and audio. They are parameterised over
 * the bundles, so one body serves VST3 and LV2 and branches where the two formats show a host
 * different things. Each test makes its own instance with loadPlugin or loadPreparedPlugin; both
 * report a failure without ending the test, so the null check that follows is what stops it. The
 * expected parameters come from ownParameters, the audio from sines or seeded noise.
 */
#include "OwnParameters.h"
#include "PluginHost.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    // Expected release per product, compared with what the VST3 description reports; it has to
    // move together with the version the plug-ins are built with.
    juce::String versionOf (const juce::String& product)
    {
        return product == "Tessarine" ? "1.2.2" : "1.4.2";
    }

    /** Sixteen channels of quiet 1 kHz sines, each channel with its own phase,
        so that every ambisonic order carries signal. */
    void fillWithSines (juce::AudioBuffer<float>& buffer, double sampleRate, int64_t startSample)
    {
        // The phase comes from startSample + i, so a caller that advances startSample by each
        // block's length gets one unbroken sine across blocks of different sizes.
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (channel, i, 0.01f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0
                                                                         * (double) (startSample + i) / sampleRate
                                                                         + 0.3 * channel));
    }

    class HostedPlugin : public testing::TestWithParam<PluginBundle> {};

    // GoogleTest accepts only letters, digits and underscores in these names and needs them
    // unique; product plus format, such as "QuorrenfeldVST3", satisfies both.
    std::string bundleName (const testing::TestParamInfo<PluginBundle>& info)
    {
        return (info.param.product + info.param.format).toStdString();
    }
}

TEST_P (HostedPlugin, LoadsWithItsIdentityAndSixteenChannels)
{
    const auto instance = loadPlugin (GetParam());
    ASSERT_NE (instance, nullptr);

    const auto description = instance->getPluginDescription();
    EXPECT_EQ (description.name, GetParam().product);
    EXPECT_EQ (description.manufacturerName, "QRV Plugins");
    EXPECT_EQ (description.pluginFormatName, GetParam().format);
    EXPECT_EQ (instance->getName(), GetParam().product);

    if (GetParam().format == "VST3")
    {
        EXPECT_EQ (description.version, versionOf (GetParam().product));
    }

    EXPECT_EQ (instance->getTotalNumInputChannels(), 16);
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 16);
    EXPECT_FALSE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
}

TEST_P (HostedPlugin, PublishesTheProcessorsParameters)
{
    const auto instance = loadPlugin (GetParam());
    ASSERT_NE (instance, nullptr);

    const auto expected = ownParameters (GetParam().product);
    // Checks the two hand-kept tables against each other: 1 + 8 * 5 = 41 entries for Quorrenfeld,
    // 10 for Tessarine. Adding a parameter means changing both.
    ASSERT_EQ ((int) expected.size(), GetParam().numOwnParameters);

    // Both JUCE clients add a host bypass parameter to a processor that has none.
    const auto& parameters = instance->getParameters();
    // The extra one is the bypass, so a host sees 42 or 11 parameters. This has to be an
    // assertion, because the names are compared by index further down.
    ASSERT_EQ ((size_t) parameters.size(), expected.size() + 1);

    juce::StringArray names, expectedNames;

    for (auto* parameter : parameters)
        names.add (parameter->getName (100));

    for (const auto& parameter : expected)
        expectedNames.add (parameter.name);

    if (GetParam().format == "VST3")
    {
        // VST3 keeps the processor's order, the host's bypass last.
        for (int i = 0; i < expectedNames.size(); ++i)
            EXPECT_EQ (names[i], expectedNames[i]) << i;

        // With the bypass last, its index equals the number of own parameters: 41 or 10.
        EXPECT_EQ (names[expectedNames.size()], "Bypass");
    }
    else
    {
        // LV2 parameters carry no order; the host lists its bypass among them.
        for (const auto& name : expectedNames)
            EXPECT_TRUE (names.contains (name)) << name;

        EXPECT_TRUE (names.contains ("Bypass"));
    }
}

TEST_P (HostedPlugin, StateRoundTripsThroughTheHost)
{
    const auto expected = ownParameters (GetParam().product);
    const auto first = loadPlugin (GetParam());
    ASSERT_NE (first, nullptr);

    juce::AudioBuffer<float> buffer (16, 256);
    juce::MidiBuffer midi;
    first->prepareToPlay (48000.0, 256);

    // The fixed seed gives the same values on each run, so a failure can be repeated.
    juce::Random random (5);
    std::vector<float> values;

    for (size_t i = 0; i < expected.size(); ++i)
    {
        // The result lies between 0.1 and 0.9, which keeps it off both ends of the normalised
        // range.
        const auto value = 0.1f + 0.8f * random.nextFloat(); // away from every default
        auto* parameter = findParameter (*first, expected[i].name);
        ASSERT_NE (parameter, nullptr);
        parameter->setValueNotifyingHost (value);
        // Stepped parameters don't keep the exact value, so the rounded one is remembered. With
        // the EQ type's step of 1/6, 0.4 becomes round (2.4) / 6 = 0.333; a step of 0 keeps 0.4 as
        // it is.
        values.push_back (snapped (expected[i], value));
    }

    // A parameter change reaches an LV2 plug-in with the next processed block.
    buffer.clear();
    first->processBlock (buffer, midi);

    juce::MemoryBlock state;
    first->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    // A fresh instance starts without the first one's values, so a match at the end can only have
    // come through the state block.
    const auto second = loadPlugin (GetParam());
    ASSERT_NE (second, nullptr);
    second->prepareToPlay (48000.0, 256);
    buffer.clear();
    second->processBlock (buffer, midi);

    second->setStateInformation (state.getData(), (int) state.getSize());
    buffer.clear();
    // This block after the restore gives the plug-in the chance to take over and report the new
    // values before they are read.
    second->processBlock (buffer, midi);

    for (size_t i = 0; i < expected.size(); ++i)
    {
        // findParameter has already recorded a failure when the name is missing, so the loop
        // simply goes on to the other parameters.
        if (auto* parameter = findParameter (*second, expected[i].name))
        {
            EXPECT_NEAR (parameter->getValue(), values[i], 1.0e-4f) << expected[i].name;
        }
    }

    first->releaseResources();
    second->releaseResources();
}

TEST_P (HostedPlugin, OffersOnlyEqualAmbisonicLayouts)
{
    const auto instance = loadPlugin (GetParam());
    ASSERT_NE (instance, nullptr);

    if (GetParam().format == "LV2")
    {
        // JUCE's LV2 host sees the ports only: sixteen discrete channels each way.
        EXPECT_EQ (instance->getChannelLayoutOfBus (true, 0).size(), 16);
        EXPECT_EQ (instance->getChannelLayoutOfBus (false, 0).size(), 16);
        return;
    }

    // Third order means (3 + 1) * (3 + 1) = 16 channels, the default on both sides.
    EXPECT_EQ (instance->getChannelLayoutOfBus (true, 0), juce::AudioChannelSet::ambisonic (3));
    EXPECT_EQ (instance->getChannelLayoutOfBus (false, 0), juce::AudioChannelSet::ambisonic (3));

    // Equal orders from 1 to 3 are accepted. The last two rows show that neither a change of order
    // nor a matching pair that isn't ambisonic gets through.
    struct { juce::AudioChannelSet in, out; bool accepted; } cases[] {
        { juce::AudioChannelSet::ambisonic (1), juce::AudioChannelSet::ambisonic (1), true },
        { juce::AudioChannelSet::ambisonic (2), juce::AudioChannelSet::ambisonic (2), true },
        { juce::AudioChannelSet::ambisonic (3), juce::AudioChannelSet::ambisonic (3), true },
        { juce::AudioChannelSet::ambisonic (3), juce::AudioChannelSet::ambisonic (1), false },
        { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (instance->checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST_P (HostedPlugin, ProcessesSixteenChannelBlocksOfSeveralSizes)
{
    constexpr double sampleRate = 48000.0;
    const auto instance = loadPreparedPlugin (GetParam(), sampleRate, 512);
    ASSERT_NE (instance, nullptr);

    juce::MidiBuffer midi;
    int64_t position = 0;
    double inputEnergy = 0.0, outputEnergy = 0.0;

    // No block is longer than the 512 samples prepared for. The short ones, down to a single
    // sample, test odd sizes, and the long tail carries the position past the run-in.
    for (const auto size : { 512, 256, 100, 1, 37, 512, 512, 512, 512, 512, 512, 512, 512 })
    {
        juce::AudioBuffer<float> buffer (16, size);
        fillWithSines (buffer, sampleRate, position);
        // processBlock works in place, so the input has to be copied first to have something to
        // compare with.
        juce::AudioBuffer<float> input (buffer);

        instance->processBlock (buffer, midi);

        for (int channel = 0; channel < 16; ++channel)
        {
            for (int i = 0; i < size; ++i)
            {
                const auto y = buffer.getSample (channel, i);
                ASSERT_TRUE (std::isfinite (y)) << "channel " << channel << " block of " << size;

                // The first blocks are the filters' run-in.
                if (position > 4096)
                {
                    // Block starts run 0, 512, 768, 868, 869, 906 and then on in steps of 512, so
                    // only the last block, starting at 4490, is past 4096 and counts here.
                    // Shortening the size list would leave both sums at zero.
                    inputEnergy += juce::square ((double) input.getSample (channel, i));
                    outputEnergy += juce::square ((double) y);
                }

                // The equalizer's default bands are flat.
                if (GetParam().product == "Quorrenfeld")
                {
                    // Checked from the first sample on, run-in included, so the default equalizer
                    // may add neither gain nor delay.
                    EXPECT_NEAR (y, input.getSample (channel, i), 1.0e-5f);
                }
            }
        }

        position += size;
    }

    // The de-esser at its defaults leaves a quiet 1 kHz signal below its band
    // and threshold at nearly its level (its crossover is not exactly flat).
    ASSERT_GT (inputEnergy, 0.0);
    // The tolerance of 1.5 dB allows an energy ratio from about 0.71 to 1.41, summed over all
    // sixteen channels.
    EXPECT_NEAR (10.0 * std::log10 (outputEnergy / inputEnergy), 0.0, 1.5);

    instance->releaseResources();
}

TEST_P (HostedPlugin, ANonFiniteInputSampleSilencesNoChannelForGood)
{
    constexpr int blockSize = 512;
    const auto instance = loadPreparedPlugin (GetParam(), 48000.0, blockSize);
    ASSERT_NE (instance, nullptr);

    juce::MidiBuffer midi;
    juce::Random random (99);
    juce::AudioBuffer<float> buffer (16, blockSize);

    // Noise, one NaN in channel 0, then a second of noise, as a host with a
    // fault upstream would deliver it.
    for (int block = 0; block < 110; ++block)
    {
        test_signals::fillWithNoise (buffer, random, 0.1f);

        if (block == 10)
            buffer.setSample (0, 200, std::numeric_limits<float>::quiet_NaN());

        instance->processBlock (buffer, midi);

        // The block with the NaN and those before it aren't judged. From block 11 on each one must
        // pass, so recovery has to be complete within one block; the 99 checked blocks last about
        // 1.06 seconds.
        if (block <= 10)
            continue;

        for (int channel = 0; channel < 16; ++channel)
        {
            // A magnitude of zero fails too, so a plug-in that answers the NaN with lasting
            // silence doesn't pass.
            ASSERT_TRUE (std::isfinite (buffer.getMagnitude (channel, 0, blockSize))
                         && buffer.getMagnitude (channel, 0, blockSize) > 0.0f)
                << "channel " << channel << ", " << block - 10 << " blocks after the bad sample";
        }
    }

    instance->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Bundles, HostedPlugin, testing::ValuesIn (builtBundles()), bundleName);
