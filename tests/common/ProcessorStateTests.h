/*
 * Runs one set of typed tests against whichever processor a traits type names. The fixture builds
 * that processor under a plug-in wrapper type; the tests compare it with the facts in the traits,
 * or send saved state through it and compare parameter snapshots. State blocks are unpacked to
 * XML, edited and packed again, so that a test can change one thing, such as the root tag, and
 * keep the rest valid. The last test adds a second thread and needs the test itself to run on
 * JUCE's message thread.
 */
#pragma once

// What both processors share as plug-ins: their buses and identity, the
// saved state (JUCE's binary XML block around the parameter tree, restored
// only under the plug-in's own root tag) and the layouts they accept. Include
// in one source file of a suite and instantiate with the plug-in's facts:
//
//   constexpr PluginFacts productFacts { "Product", "ProductParams", "OtherProductParams", 10, "someId", 12.0f };
//   using ProductState = PluginTraits<SomeAudioProcessor, productFacts, &SomeAudioProcessor::valueTreeState>;
//   INSTANTIATE_TYPED_TEST_SUITE_P (Name, ProcessorState, ProductState);

#include "AmbisonicLayoutCases.h"
#include "ProcessorStateHelpers.h"
#include "ProcessorUnderTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

/** What the suite needs to know of a plug-in beyond its processor. */
struct PluginFacts
{
    const char* name;
    const char* stateType;        // the root tag of its saved state
    const char* otherStateType;   // the other plug-in's, which it must refuse
    int numParameters;
    const char* probeParameter;   // a float parameter
    float probeValue;             // in its range, not its default
};

// The facts are passed by reference as a template argument, so they must have static storage
// duration, as a constexpr at namespace scope has. The member pointer lets the suite reach the
// parameter tree whatever the processor calls it.
template <typename ProcessorType, const PluginFacts& pluginFacts,
          juce::AudioProcessorValueTreeState ProcessorType::* valueTreeStateMember>
struct PluginTraits
{
    using Processor = ProcessorType;
    static constexpr const PluginFacts& facts = pluginFacts;

    static juce::AudioProcessorValueTreeState& valueTreeStateOf (Processor& p) { return p.*valueTreeStateMember; }
};

template <typename Traits>
class ProcessorState : public testing::Test
{
protected:
    using Processor = typename Traits::Processor;

    // Members are built in the order of declaration: the wrapper type is set before the processor
    // is constructed and put back after it is destroyed. Swapped, the processor would be built
    // under whatever type was set before.
    WrapperTypeScope wrapper;
    std::unique_ptr<Processor> processor = std::make_unique<Processor>();

    static float realValue (Processor& p, const juce::String& id)
    {
        if (const auto* parameter = findParameter (p, id))
            return parameter->convertFrom0to1 (parameter->getValue());

        // ASSERT macros need a function returning void, so a missing parameter is recorded here
        // and the test goes on with zero.
        ADD_FAILURE() << "no parameter " << id;
        return 0.0f;
    }
};

TYPED_TEST_SUITE_P (ProcessorState);

TYPED_TEST_P (ProcessorState, IdentifiesItselfAndHasOneUnnamedProgram)
{
    auto& p = *this->processor;

    EXPECT_EQ (p.getName(), TypeParam::facts.name);
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "");
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (p.getBypassParameter(), nullptr);
}

TYPED_TEST_P (ProcessorState, StartsWithTwoThirdOrderBuses)
{
    auto& p = *this->processor;

    // Fatal, because the bus pointers below are used without a null check.
    ASSERT_EQ (p.getBusCount (true), 1);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "3rd Order Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "3rd Order Output");
    // Ambisonic order n has (n + 1) squared channels, so order 3 gives 16.
    EXPECT_EQ (p.getTotalNumInputChannels(), 16);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 16);
    EXPECT_EQ (p.getChannelLayoutOfBus (true, 0), juce::AudioChannelSet::ambisonic (3));
    EXPECT_EQ (p.getChannelLayoutOfBus (false, 0), juce::AudioChannelSet::ambisonic (3));
    EXPECT_EQ (p.detectedOrder.load(), 3);
}

TYPED_TEST_P (ProcessorState, AcceptsOnlyEqualAmbisonicOrdersOneToThree)
{
    for (const auto& c : ambisonicLayoutCases())
    {
        // A new processor for each case, so that no case depends on the one before it.
        typename TypeParam::Processor p;
        EXPECT_EQ (p.checkBusesLayoutSupported (c.layout()), c.accepted) << testing::PrintToString (c);
    }
}

TYPED_TEST_P (ProcessorState, RoundTripRestoresEveryParameter)
{
    juce::Random random (42);
    scatterParameters (*this->processor, random);
    const auto before = snapshotParameters (*this->processor);

    const auto state = stateOf (*this->processor);
    // JUCE's block opens with a four-byte magic number, stored little-endian, which reads as these
    // characters; the text length and the XML follow.
    EXPECT_EQ (juce::String (static_cast<const char*> (state.getData()), 4), "VC2!");

    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), TypeParam::facts.stateType);
    EXPECT_EQ (xml->getNumChildElements(), TypeParam::facts.numParameters);

    // Restoring into a second processor shows that the values come from the block and not from
    // what the first one still holds.
    typename TypeParam::Processor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (snapshotParameters (restored), before);
}

TYPED_TEST_P (ProcessorState, RootTagIsComparedIgnoringCase)
{
    const auto state = stateOf (*this->processor);
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);

    xml->setTagName (juce::String (TypeParam::facts.stateType).toUpperCase());

    // The probe moves off its default, so a refused block shows: the restored processor would
    // still have the default.
    for (auto* parameter : xml->getChildIterator())
        if (parameter->getStringAttribute ("id") == TypeParam::facts.probeParameter)
            parameter->setAttribute ("value", (double) TypeParam::facts.probeValue);

    typename TypeParam::Processor restored;
    const auto block = binaryStateFromText (xml->toString());
    restored.setStateInformation (block.getData(), (int) block.getSize());

    // Part relative, part absolute, since the value passes through text and the normalised range.
    // A probe of 12 may be off by 0.0013.
    EXPECT_NEAR (this->realValue (restored, TypeParam::facts.probeParameter), TypeParam::facts.probeValue,
                 1.0e-4f * std::abs (TypeParam::facts.probeValue) + 1.0e-4f);
}

TYPED_TEST_P (ProcessorState, UnusableOrForeignStateLeavesEveryParameterUnchanged)
{
    // Saved before the scatter, so its values differ from the snapshot taken after it. A block
    // wrongly accepted would then move the parameters and be noticed.
    const auto good = stateOf (*this->processor);

    juce::Random random (7);
    scatterParameters (*this->processor, random);
    const auto before = snapshotParameters (*this->processor);

    auto blocks = unusableStateBlocks (good);

    auto foreign = juce::AudioProcessor::getXmlFromBinary (good.getData(), (int) good.getSize());
    // Apart from its root tag this is the good state, so the tag alone must cause the refusal.
    foreign->setTagName (TypeParam::facts.otherStateType);
    blocks.push_back (binaryStateFromText (foreign->toString()));

    for (size_t i = 0; i < blocks.size(); ++i)
    {
        this->processor->setStateInformation (blocks[i].getData(), (int) blocks[i].getSize());
        EXPECT_EQ (snapshotParameters (*this->processor), before) << "block " << i;
    }

    this->processor->setStateInformation (nullptr, 0);
    EXPECT_EQ (snapshotParameters (*this->processor), before);
}

// The value-tree state's timer copies parameter changes into its tree on the
// message thread; JUCE's LV2 client destroys the processor on the host's
// thread meanwhile. The destruction must wait for a copy under way.
TYPED_TEST_P (ProcessorState, DestructionOffTheMessageThreadWaitsForAStateFlushUnderWay)
{
    std::atomic<bool> destroyed { false };

    // A tree listener is called synchronously by the copy, so sleeping in it holds the flush open
    // on the message thread. The two plain bools are touched on that thread alone; the flag set by
    // the host thread is atomic.
    struct FlushStall : juce::ValueTree::Listener
    {
        explicit FlushStall (std::atomic<bool>& d) : destroyedFlag (d) {}

        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override
        {
            // Stalls once; later property changes pass straight through.
            if (stalled)
                return;

            stalled = true;
            entered.signal();
            juce::Thread::sleep (200); // the host thread destroys meanwhile
            destroyedWhileInside = destroyedFlag.load();
        }

        std::atomic<bool>& destroyedFlag;
        juce::WaitableEvent entered;
        bool stalled = false;
        bool destroyedWhileInside = false;
    };

    FlushStall stall { destroyed };
    TypeParam::valueTreeStateOf (*this->processor).state.addListener (&stall);

    auto* probe = findParameter (*this->processor, TypeParam::facts.probeParameter);
    ASSERT_NE (probe, nullptr);
    // Moves the parameter by at least a quarter of its range, so that the timer has a change to
    // copy.
    probe->setValueNotifyingHost (probe->getValue() < 0.5f ? 0.75f : 0.25f);

    std::thread host ([&]
    {
        // The wait is bounded: if no flush comes within five seconds, the processor is destroyed
        // anyway and the check of `stalled` reports it instead of the test hanging.
        stall.entered.wait (5000);
        this->processor.reset();
        destroyed = true;
    });

    // The timer fires only while messages are dispatched, so this thread pumps in slices of 5 ms
    // until the processor is gone or about ten seconds of slices have passed.
    for (auto waited = 0; ! destroyed && waited < 10000; waited += 5)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    host.join();

    EXPECT_TRUE (stall.stalled) << "the timer never copied the change";
    EXPECT_FALSE (stall.destroyedWhileInside);
}

REGISTER_TYPED_TEST_SUITE_P (ProcessorState,
                             IdentifiesItselfAndHasOneUnnamedProgram,
                             StartsWithTwoThirdOrderBuses,
                             AcceptsOnlyEqualAmbisonicOrdersOneToThree,
                             RoundTripRestoresEveryParameter,
                             RootTagIsComparedIgnoringCase,
                             UnusableOrForeignStateLeavesEveryParameterUnchanged,
                             DestructionOffTheMessageThreadWaitsForAStateFlushUnderWay);
