#pragma once

// A NaN or an infinity in the input must not take a channel for good: after
// the block that carried it, every channel's output is finite again and the
// processor goes on as if the bad samples had been silence. Neither may a
// finite burst at the float limit, which the input guard lets through and
// which can overflow a recursive state: every block's output stays finite,
// and the processor is back to normal soon after. Include in one source file
// of a suite and instantiate with a traits type:
//
//   struct Traits
//   {
//       using Processor = SomeAudioProcessor;
//       static void configure (Processor&);      // settings that keep every stage busy
//       static void startGlide (Processor&);     // a change that starts a coefficient glide
//       static void checkPublished (Processor&); // what the editor reads stays finite and in range
//       static std::vector<bad_input::Setting<Processor>> burstSettings(); // further settings for the bursts
//       static void restartExactly (Processor&); // a setting under which starting afresh is a fresh instance's start
//       static constexpr float overflowingLevel = ...; // a sample level that overflows a state under it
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

    /** A named change on top of configure (). */
    template <typename Processor>
    struct Setting
    {
        const char* name;
        void (*apply) (Processor&);
    };

    /** A finite burst: samples of alternating sign at a level that no
        recursive state survives being multiplied by much. */
    struct Burst
    {
        const char* name;
        float level;
        int length; // samples, from a third of the block on; blockSize for the whole block
        int channel;
    };

    inline std::vector<Burst> bursts()
    {
        const std::pair<const char*, float> levels[] { { "3.4e38", 3.4e38f }, { "1e38", 1.0e38f } };
        std::vector<Burst> all;

        for (const auto& [name, level] : levels)
            for (const auto length : { 1, 8, blockSize })
                for (const auto channel : { 0, 15 })
                    all.push_back ({ name, level, length, channel });

        return all;
    }

    inline std::string describe (const Burst& b)
    {
        return std::string ("+-") + b.name + (b.length == blockSize ? " over a whole block"
                                                                      : " in " + std::to_string (b.length) + " samples")
               + " of channel " + std::to_string (b.channel);
    }

    inline void addBurst (juce::AudioBuffer<float>& buffer, const Burst& b)
    {
        const auto start = b.length == blockSize ? 0 : blockSize / 3;

        for (int i = 0; i < b.length; ++i)
            buffer.setSample (b.channel, start + i, (i % 2 == 0 ? 1.0f : -1.0f) * b.level);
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

    /** Configured, with a further setting when given, then prepared. */
    static std::unique_ptr<Processor> makeProcessor (void (*setting) (Processor&) = nullptr)
    {
        const WrapperTypeScope wrapper;
        auto processor = std::make_unique<Processor>();
        Traits::configure (*processor);

        if (setting != nullptr)
            setting (*processor);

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

TYPED_TEST_P (BadInputRecovery, BurstAtTheFloatLimitLeavesEveryBlockFiniteAndTheOutputNormalHalfASecondLater)
{
    using namespace bad_input;

    for (const auto& setting : TypeParam::burstSettings())
        for (const auto& burst : bursts())
        {
            SCOPED_TRACE (std::string (setting.name) + ", " + describe (burst));

            // Two instances: one gets the burst, the other the noise that was there.
            auto hit = TestFixture::makeProcessor (setting.apply);
            auto clean = TestFixture::makeProcessor (setting.apply);

            juce::Random random (4321);
            juce::AudioBuffer<float> hitBuffer (numChannels, blockSize), cleanBuffer;
            juce::MidiBuffer midi;

            auto processBoth = [&] (bool withBurst)
            {
                test_signals::fillWithNoise (hitBuffer, random, 0.25f);
                cleanBuffer.makeCopyOf (hitBuffer);

                if (withBurst)
                    addBurst (hitBuffer, burst);

                hit->processBlock (hitBuffer, midi);
                clean->processBlock (cleanBuffer, midi);
            };

            for (int block = 0; block < warmUpBlocks; ++block)
                processBoth (false);

            processBoth (true);
            EXPECT_TRUE (allFinite (hitBuffer)) << "in the burst's block";
            TypeParam::checkPublished (*hit);

            for (int block = 1; block <= blocksAfter; ++block)
            {
                processBoth (false);

                ASSERT_TRUE (allFinite (hitBuffer)) << block << " blocks later";
                TypeParam::checkPublished (*hit);

                if (block >= settlingBlocks)
                {
                    ASSERT_LT (largestDifference (hitBuffer, cleanBuffer), 1.0e-4f) << block << " blocks later";
                }
            }
        }
}

TYPED_TEST_P (BadInputRecovery, AStateThatOverflowsMidBlockLeavesTheOutputFiniteAndTheNextBlockAsAFreshInstancePlaysIt)
{
    using namespace bad_input;

    auto hit = TestFixture::makeProcessor (TypeParam::restartExactly);

    juce::Random random (2468);
    juce::AudioBuffer<float> hitBuffer (numChannels, blockSize), freshBuffer;
    juce::MidiBuffer midi;

    for (int block = 0; block < warmUpBlocks; ++block)
    {
        test_signals::fillWithNoise (hitBuffer, random, 0.25f);
        hit->processBlock (hitBuffer, midi);
    }

    // One loud sample a third into the block: a state overflows there, with
    // two thirds of the block still to come.
    test_signals::fillWithNoise (hitBuffer, random, 0.25f);
    addBurst (hitBuffer, { "overflowing", TypeParam::overflowingLevel, 1, 0 });
    hit->processBlock (hitBuffer, midi);

    EXPECT_TRUE (allFinite (hitBuffer));
    TypeParam::checkPublished (*hit);

    // Every state back at the start: from here on the output is, bit for
    // bit, that of an instance that starts now.
    auto fresh = TestFixture::makeProcessor (TypeParam::restartExactly);

    for (int block = 1; block <= 20; ++block)
    {
        test_signals::fillWithNoise (hitBuffer, random, 0.25f);
        freshBuffer.makeCopyOf (hitBuffer);
        hit->processBlock (hitBuffer, midi);
        fresh->processBlock (freshBuffer, midi);

        ASSERT_TRUE (identical (hitBuffer, freshBuffer)) << block << " blocks later";
        TypeParam::checkPublished (*hit);
    }
}

REGISTER_TYPED_TEST_SUITE_P (BadInputRecovery,
                             OutputIsFiniteAgainAndMatchesSilenceInPlaceOfTheBadSamples,
                             BurstAtTheFloatLimitLeavesEveryBlockFiniteAndTheOutputNormalHalfASecondLater,
                             AStateThatOverflowsMidBlockLeavesTheOutputFiniteAndTheNextBlockAsAFreshInstancePlaysIt);
