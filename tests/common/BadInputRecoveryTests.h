#pragma once

// A NaN or an infinity in the input must not take a channel for good: after
// the block that carried it, every channel's output is finite again and the
// processor goes on as if the bad samples had been silence. Include in one
// source file of a suite and instantiate with a traits type:
//
//   struct Traits
//   {
//       using Processor = SomeAudioProcessor;
//       static void configure (Processor&);      // settings that keep every stage busy
//       static void startGlide (Processor&);     // a change that starts a coefficient glide
//       static void checkPublished (Processor&); // what the editor reads stays finite and in range
//   };
//   INSTANTIATE_TYPED_TEST_SUITE_P (Name, BadInputRecovery, Traits);

#include "ProcessorUnderTest.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace bad_input
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int numChannels = 16;
    constexpr int warmUpBlocks = 20;
    constexpr int blocksAfter = 94; // a second at 48 kHz
    constexpr int settlingBlocks = 47; // half a second

    struct Case
    {
        const char* name;
        float value;
        bool wholeBlock;
        int channel;
        bool gliding;
    };

    inline std::vector<Case> cases()
    {
        const std::pair<const char*, float> values[] { { "NaN", std::numeric_limits<float>::quiet_NaN() },
                                                       { "+inf", std::numeric_limits<float>::infinity() },
                                                       { "-inf", -std::numeric_limits<float>::infinity() } };
        std::vector<Case> all;

        for (const auto& [name, value] : values)
            for (const auto wholeBlock : { false, true })
                for (const auto channel : { 0, 15 })
                    for (const auto gliding : { false, true })
                        all.push_back ({ name, value, wholeBlock, channel, gliding });

        return all;
    }

    inline std::string describe (const Case& c)
    {
        return std::string (c.name) + (c.wholeBlock ? " over a whole block" : " in one sample")
               + " of channel " + std::to_string (c.channel) + (c.gliding ? ", during a glide" : "");
    }

    /** Sets a parameter by ID, in real values, as a host does. */
    inline void setParameter (juce::AudioProcessor& processor, const juce::String& id, float value)
    {
        if (auto* parameter = findParameter (processor, id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        else
            ADD_FAILURE() << "no parameter " << id;
    }

    inline bool allFinite (const juce::AudioBuffer<float>& buffer)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (channel, i)))
                    return false;

        return true;
    }

    inline bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        for (int channel = 0; channel < a.getNumChannels(); ++channel)
            if (std::memcmp (a.getReadPointer (channel), b.getReadPointer (channel),
                             sizeof (float) * (size_t) a.getNumSamples()) != 0)
                return false;

        return true;
    }

    inline float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        float largest = 0.0f;

        for (int channel = 0; channel < a.getNumChannels(); ++channel)
            for (int i = 0; i < a.getNumSamples(); ++i)
                largest = juce::jmax (largest, std::abs (a.getSample (channel, i) - b.getSample (channel, i)));

        return largest;
    }
}

template <typename Traits>
class BadInputRecovery : public testing::Test
{
protected:
    using Processor = typename Traits::Processor;

    static std::unique_ptr<Processor> makeProcessor()
    {
        const WrapperTypeScope wrapper;
        auto processor = std::make_unique<Processor>();
        Traits::configure (*processor);
        processor->prepareToPlay (bad_input::sampleRate, bad_input::blockSize);
        return processor;
    }
};

TYPED_TEST_SUITE_P (BadInputRecovery);

TYPED_TEST_P (BadInputRecovery, OutputIsFiniteAgainAndMatchesSilenceInPlaceOfTheBadSamples)
{
    using namespace bad_input;

    for (const auto& c : cases())
    {
        SCOPED_TRACE (describe (c));

        // Three instances on the same input: one gets the bad samples, one
        // silence in their place, one the noise that was there.
        auto hit = TestFixture::makeProcessor();
        auto silenced = TestFixture::makeProcessor();
        auto clean = TestFixture::makeProcessor();

        juce::Random random (1234);
        juce::AudioBuffer<float> input (numChannels, blockSize), hitBuffer, silencedBuffer, cleanBuffer;
        juce::MidiBuffer midi;

        auto processAll = [&] (auto&& spoil)
        {
            // Sixteen channels of independent noise at -12 dBFS peak, block by block.
            test_signals::fillWithNoise (input, random, 0.25f);
            cleanBuffer.makeCopyOf (input);
            spoil (input);
            hitBuffer.makeCopyOf (input);
            silencedBuffer.makeCopyOf (input);

            for (int channel = 0; channel < numChannels; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    if (! std::isfinite (silencedBuffer.getSample (channel, i)))
                        silencedBuffer.setSample (channel, i, 0.0f);

            hit->processBlock (hitBuffer, midi);
            silenced->processBlock (silencedBuffer, midi);
            clean->processBlock (cleanBuffer, midi);
        };

        const auto noSpoil = [] (juce::AudioBuffer<float>&) {};

        for (int block = 0; block < warmUpBlocks; ++block)
            processAll (noSpoil);

        if (c.gliding)
            for (auto* p : { hit.get(), silenced.get(), clean.get() })
                TypeParam::startGlide (*p);

        processAll ([&] (juce::AudioBuffer<float>& buffer)
        {
            if (c.wholeBlock)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (c.channel), c.value, blockSize);
            else
                buffer.setSample (c.channel, blockSize / 3, c.value);
        });

        EXPECT_TRUE (allFinite (hitBuffer)) << "in the bad block itself";
        EXPECT_TRUE (identical (hitBuffer, silencedBuffer)) << "in the bad block itself";
        TypeParam::checkPublished (*hit);

        for (int block = 1; block <= blocksAfter; ++block)
        {
            processAll (noSpoil);

            ASSERT_TRUE (allFinite (hitBuffer)) << block << " blocks later";
            ASSERT_TRUE (identical (hitBuffer, silencedBuffer)) << block << " blocks later";
            TypeParam::checkPublished (*hit);

            // Once the filters and detectors have settled, the bad block has
            // left no trace beside an instance that never saw it.
            if (block >= settlingBlocks)
            {
                ASSERT_LT (largestDifference (hitBuffer, cleanBuffer), 1.0e-4f) << block << " blocks later";
            }
        }
    }
}

REGISTER_TYPED_TEST_SUITE_P (BadInputRecovery, OutputIsFiniteAgainAndMatchesSilenceInPlaceOfTheBadSamples);
