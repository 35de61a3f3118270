/*
 * Pins down what hosts and saved sessions see of the equalizer: the parameter list, the texts, the
 * response grid and the state round trip. The expected list is written out here instead of being
 * read from the processor, so a changed id or range shows up as a failure. The restore tests turn
 * on threads: a restore replaces the tree that the band Values refer to, and they are bound again
 * at once on the message thread, but only through a later dispatch when another thread restored.
 * valuesFollowTree tells these two states apart.
 */
#include "EqualizerUnderTest.h"
#include "ProcessorStateTests.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{
    struct ExpectedParameter
    {
        juce::String id, name, label;
        float start, end, interval, skew, defaultValue;
        int decimals; // of JUCE's default text, from the interval; -1: the text below
        juce::String text = {};
    };

    // Builds the rows in host order: the output gain at index 0, then five rows a band, so band i
    // starts at 1 + 5 * i and the list has 1 + 5 * 8 = 41 rows. Ids count bands from 0 but names
    // from 1: "EQ3_freq" is called "EQ 4 frequency".
    std::vector<ExpectedParameter> expectedParameters()
    {
        std::vector<ExpectedParameter> expected;
        expected.push_back ({ "outputGain", "Output Gain", "dB", -24.0f, 24.0f, 0.1f, 1.0f, 0.0f, 1 });

        const float defaultFrequencies[] { 50, 125, 250, 500, 1000, 2000, 5000, 10000 };

        for (int i = 0; i < 8; ++i)
        {
            const auto id = "EQ" + juce::String (i);
            const auto number = juce::String (i + 1);
            expected.push_back ({ id + "_freq", "EQ " + number + " frequency", "Hz",
                                  20.0f, 20000.0f, 0.001f, 0.4f, defaultFrequencies[i], 3 });
            expected.push_back ({ id + "_dBgain", "EQ " + number + " gain", "", -24.0f, 24.0f, 0.01f, 1.0f, 0.0f, 2 });
            expected.push_back ({ id + "_Q", "EQ " + number + " Q", "", 0.1f, 24.0f, 0.00001f, 0.5f, 1.0f, 5 });
            // Type and bypass names have no space between "EQ" and the number, unlike the three
            // above; the names are compared exactly.
            expected.push_back ({ id + "_type", "EQ" + number + " type", "", 0.0f, 6.0f, 1.0f, 1.0f, 2.0f, 0 });
            expected.push_back ({ id + "_bypass", "EQ" + number + " bypass", "", 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, -1, "Active" });
        }

        return expected;
    }

    // GoogleTest builds a new fixture for each test, so a test may replace the state or destroy
    // the processor without affecting the next one.
    class QuorrenfeldParameters : public testing::Test, protected EqualizerUnderTest
    {
    protected:
        juce::RangedAudioParameter& parameter (const juce::String& id)
        {
            auto* p = tree().getParameter (id);
            EXPECT_NE (p, nullptr) << id;
            return *p;
        }

        /** Restores the processor's own state from a host thread, as JUCE's LV2 client does. */
        void restoreFromAHostThread()
        {
            juce::MemoryBlock state;
            processor->getStateInformation (state);

            // The lambda borrows the state block and the processor, and the join keeps both alive
            // until it ends. The calling thread dispatches no messages while it waits, so whatever
            // the restore posted is still pending on return.
            std::thread hostThread ([&] { processor->setStateInformation (state.getData(), (int) state.getSize()); });
            hostThread.join();
        }
    };
}

TEST_F (QuorrenfeldParameters, PublishesFortyOneParametersInHostOrder)
{
    const auto expected = expectedParameters();
    const auto& parameters = processor->getParameters();
    ASSERT_EQ (parameters.size(), 41);

    for (size_t index = 0; index < expected.size(); ++index)
    {
        const auto& e = expected[index];
        SCOPED_TRACE (e.id);

        // Type and bypass are float parameters too, so the cast must succeed for the whole list.
        auto* p = dynamic_cast<juce::AudioParameterFloat*> (parameters[(int) index]);
        ASSERT_NE (p, nullptr);

        EXPECT_EQ (p->getParameterID(), e.id);
        EXPECT_EQ (p->getVersionHint(), 0);
        EXPECT_EQ (p->getName (100), e.name);
        EXPECT_EQ (p->getLabel(), e.label);
        EXPECT_EQ (p->getParameterIndex(), (int) index);

        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, e.start);
        EXPECT_FLOAT_EQ (range.end, e.end);
        EXPECT_FLOAT_EQ (range.interval, e.interval);
        EXPECT_FLOAT_EQ (range.skew, e.skew);
        EXPECT_FALSE (range.symmetricSkew);

        EXPECT_FLOAT_EQ (p->get(), e.defaultValue);

        // Skewed ranges round-trip through the normalised value with a little error.
        const auto tolerance = 1.0e-5f * std::max (1.0f, std::abs (e.defaultValue));
        // The override in AudioParameterFloat is private, so the normalised default is read
        // through the base class.
        EXPECT_NEAR (range.convertFrom0to1 (static_cast<juce::AudioProcessorParameter*> (p)->getDefaultValue()),
                     e.defaultValue, tolerance);

        const auto text = p->getCurrentValueAsText();

        if (e.decimals < 0)
        {
            EXPECT_EQ (text, e.text);
        }
        else
        {
            EXPECT_NEAR (text.getFloatValue(), e.defaultValue, tolerance) << text;
            // Counts the digits after the point: "50.000" has length 6 and its point at 2, which
            // gives 6 - 2 - 1 = 3 and matches an interval of 0.001.
            const auto point = text.indexOfChar ('.');
            EXPECT_EQ (point < 0 ? 0 : text.length() - point - 1, e.decimals) << text;
        }
    }
}

TEST_F (QuorrenfeldParameters, BypassTextsConvertBothWays)
{
    auto& bypass = parameter ("EQ3_bypass");

    // The switch lies at 0.5, which already reads as "Bypass". Comparisons with NaN are false, so
    // the last row fixes which way the conversion falls when its test fails.
    struct { float value; const char* text; } toText[] {
        { 0.0f, "Active" }, { 0.49f, "Active" }, { 0.5f, "Bypass" }, { 1.0f, "Bypass" },
        { std::numeric_limits<float>::quiet_NaN(), "Bypass" } };

    for (const auto& c : toText)
        EXPECT_EQ (bypass.getText (c.value, 0), c.text) << c.value; // range 0..1: normalised == real

    // Only the exact, case-sensitive text "Bypass" turns the bypass on; anything else, even "1",
    // reads as 0.
    struct { const char* text; float value; } fromText[] {
        { "Bypass", 1.0f }, { "bypass", 0.0f }, { "Active", 0.0f }, { "", 0.0f }, { "1", 0.0f } };

    for (const auto& c : fromText)
        EXPECT_EQ (bypass.getValueForText (c.text), c.value) << c.text;
}

TEST_F (QuorrenfeldParameters, ResponseGridRunsFrom20HzTo20kHzInEqualLogSteps)
{
    ASSERT_EQ (processor->frequencies.size(), 200u);
    ASSERT_EQ (processor->logFrequencies.size(), 200u);
    ASSERT_EQ (processor->responseMagnitudes.size(), 200u);

    for (size_t k = 0; k < 200; ++k)
    {
        // The range spans a factor of 1000 in 199 steps, so neighbours differ by a factor of about
        // 1.0353. Point 0 gives 20 Hz, point 199 gives 20 kHz and point 100 gives 20 *
        // 1000^(100/199), about 643.5 Hz.
        const auto reference = 20.0 * std::pow (1000.0, (double) k / 199.0);
        EXPECT_NEAR (processor->frequencies[k], reference, reference * 2.0e-6) << k;
        EXPECT_NEAR (processor->logFrequencies[k], std::log (reference), 2.0e-6) << k;
        // No response has been computed yet, and a magnitude of 1 is 0 dB.
        EXPECT_EQ (processor->responseMagnitudes[k], 1.0);
    }

    EXPECT_NEAR (processor->frequencies[100], 643.5, 0.1);
}

//==============================================================================
namespace
{
    float realValue (QuorrenfeldAudioProcessor& p, const juce::String& id)
    {
        auto* parameter = p.parameters.getParameter (id);
        return parameter->convertFrom0to1 (parameter->getValue());
    }

    /** True when writing each band's three Values moves the live parameters,
        that is when the Values refer to the tree the parameters now follow. */
    bool valuesFollowTree (QuorrenfeldAudioProcessor& p)
    {
        bool allFollow = true;

        for (int i = 0; i < p.numBands; ++i)
        {
            const auto band = "EQ" + juce::String (i);
            const std::pair<juce::Value*, juce::String> bindings[] {
                { &p.frequencyValues[(size_t) i], band + "_freq" },
                { &p.gainValues[(size_t) i], band + "_dBgain" },
                { &p.qValues[(size_t) i], band + "_Q" } };

            for (const auto& [value, id] : bindings)
            {
                const auto before = realValue (p, id);
                // The probe moves by 1 towards the inside of the range: with the defaults 50 Hz
                // goes to 49, 0 dB to 1 and Q 1 to 2.
                const auto probe = before > 5.0f ? before - 1.0f : before + 1.0f;
                *value = probe;
                // The tolerance has a relative part for the large, skewed frequencies and an
                // absolute part for gain and Q.
                allFollow = allFollow && std::abs (realValue (p, id) - probe) < 1.0e-5f * probe + 1.0e-4f;
                // The old value goes back through the parameter and not through the Value, which
                // may be detached. This leaves the parameters as they were for a second call.
                p.parameters.getParameter (id)->setValueNotifyingHost (p.parameters.getParameter (id)->convertTo0to1 (before));
            }
        }

        return allFollow;
    }
}

TEST_F (QuorrenfeldParameters, BandValuesWriteThroughToTheParameters)
{
    EXPECT_TRUE (valuesFollowTree (*processor));

    processor->gainValues[2] = 6.5f;
    EXPECT_NEAR (realValue ("EQ2_dBgain"), 6.5f, 1.0e-4f);
}

TEST_F (QuorrenfeldParameters, RestoreOnTheMessageThreadRebindsBandValuesAtOnce)
{
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    // No messages are dispatched between this restore and the check, so a rebinding that was
    // merely posted would fail.
    processor->setStateInformation (state.getData(), (int) state.getSize());

    EXPECT_TRUE (valuesFollowTree (*processor));
}

TEST_F (QuorrenfeldParameters, RestoreFromAnotherThreadRebindsOnTheMessageThread)
{
    restoreFromAHostThread();

    // The Values still point at the replaced tree until the message thread runs.
    EXPECT_FALSE (valuesFollowTree (*processor));

    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (valuesFollowTree (*processor));
}

TEST_F (QuorrenfeldParameters, PendingRebindingIsDroppedWithTheProcessor)
{
    restoreFromAHostThread();

    // The rebinding must still be queued when the processor goes, so nothing may dispatch messages
    // between the restore and this line. Getting past the dispatch loop is the whole check.
    processor.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50); // would touch a dead processor
    SUCCEED();
}

//==============================================================================
namespace
{
    // The facts serve as a template argument below and therefore have to be a compile-time
    // constant.
    constexpr PluginFacts equalizerFacts { "Quorrenfeld", "QuorrenfeldParams", "TessarineParams", 41, "EQ3_freq", 640.0f };
    using EqualizerState = PluginTraits<QuorrenfeldAudioProcessor, equalizerFacts, &QuorrenfeldAudioProcessor::parameters>;
}

INSTANTIATE_TYPED_TEST_SUITE_P (Quorrenfeld, ProcessorState, EqualizerState);
