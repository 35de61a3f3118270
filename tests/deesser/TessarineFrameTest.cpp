/*
 * Checks what a host sees of the processor without playing audio: its parameters, names, starting
 * values, buses and saved state. The fixture builds a new processor for each test, so nothing
 * carries over from one to the next. The state tests scatter the parameters, take a snapshot, pass
 * a state block in and compare a second snapshot with the first. The layout suite builds its own
 * processor for each case it is given.
 */
#include "TessarineAudioProcessor.h"

#include "AmbisonicLayoutCases.h"
#include "ProcessorStateHelpers.h"
#include "WrapperTypeScope.h"

#include <gtest/gtest.h>

namespace
{
    struct ExpectedParameter
    {
        const char* id;
        const char* name;
        float start, end, interval, defaultValue;
        const char* label;
    };

    // Row i is compared with the host's parameter i, so the row order is part of the check. The
    // tenth parameter is a switch and is tested after the loop.
    const ExpectedParameter expectedFloats[] {
        { "virtualMicAzimuth",   "Virtual Mic Azimuth",   -180.0f,   180.0f, 0.1f,     0.0f, "deg" },
        { "virtualMicElevation", "Virtual Mic Elevation",  -90.0f,    90.0f, 0.1f,     0.0f, "deg" },
        { "virtualMicFocus",     "Virtual Mic Focus",        0.0f,   100.0f, 1.0f,     0.0f, "%" },
        { "bandCentre",          "Band Centre Frequency", 1000.0f, 14000.0f, 1.0f,  5000.0f, "Hz" },
        { "bandWidth",           "Band Width",               0.1f,     3.0f, 0.1f,     1.0f, "Octaves" },
        { "threshold",           "Threshold",              -90.0f,     0.0f, 0.1f,   -25.0f, "dB" },
        { "ratio",               "Ratio",                    1.0f,    20.0f, 0.1f,     4.0f, " : 1" },
        { "attackTime",          "Attack Time",              5.0f,   250.0f, 0.1f,    40.0f, "ms" },
        { "releaseTime",         "Release Time",             5.0f,   250.0f, 0.1f,    40.0f, "ms" },
    };

    class TessarineFrame : public testing::Test
    {
    protected:
        // Members are built in the order they are declared, so the wrapper scope is in place
        // before the processor's constructor runs and outlives its destructor.
        WrapperTypeScope wrapper;
        TessarineAudioProcessor processor;
    };
}

TEST_F (TessarineFrame, PublishesTenParametersInHostOrder)
{
    const auto& parameters = processor.getParameters();
    // Stops here on another count, as the lines below index entries 0 to 9.
    ASSERT_EQ (parameters.size(), 10);

    for (int index = 0; index < 9; ++index)
    {
        const auto& e = expectedFloats[index];
        SCOPED_TRACE (e.id);

        auto* p = dynamic_cast<juce::AudioParameterFloat*> (parameters[index]);
        // The cast gives null for a parameter of another type, and stopping keeps the lines below
        // from reading through it.
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), e.id);
        EXPECT_EQ (p->getVersionHint(), 0);
        EXPECT_EQ (p->getName (100), e.name);
        EXPECT_EQ (p->getLabel(), e.label);

        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, e.start);
        EXPECT_FLOAT_EQ (range.end, e.end);
        EXPECT_FLOAT_EQ (range.interval, e.interval);
        EXPECT_FLOAT_EQ (range.skew, 1.0f);
        EXPECT_FALSE (range.symmetricSkew);
        EXPECT_FLOAT_EQ (p->get(), e.defaultValue);
        // Parses the displayed text back to a number, so a threshold of -25 has to read as -25
        // within 0.001.
        EXPECT_NEAR (p->getCurrentValueAsText().getFloatValue(), e.defaultValue, 1.0e-3f);
    }

    auto* monitor = dynamic_cast<juce::AudioParameterBool*> (parameters[9]);
    ASSERT_NE (monitor, nullptr);
    EXPECT_EQ (monitor->getParameterID(), "monitorBand");
    EXPECT_EQ (monitor->getName (100), "Monitor");
    EXPECT_EQ (monitor->getLabel(), "");
    EXPECT_FALSE (monitor->get());
    // The text is asked for by normalised value, so both words are checked while the switch stays
    // off.
    EXPECT_EQ (parameters[9]->getText (0.0f, 0), "Off");
    EXPECT_EQ (parameters[9]->getText (1.0f, 0), "On");
}

TEST_F (TessarineFrame, StartsWithPublishedValuesAndTwoThirdOrderBuses)
{
    EXPECT_EQ (processor.detectedOrder.load(), 3);
    EXPECT_EQ (processor.detectorLevel.load(), 0.0f);
    EXPECT_EQ (processor.gainLevel.load(), 1.0f);

    EXPECT_EQ (processor.getName(), "Tessarine");
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getProgramName (0), "");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);

    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "3rd Order Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "3rd Order Output");
    // Order 3 means (3 + 1) squared, 16 channels.
    EXPECT_EQ (processor.getChannelLayoutOfBus (false, 0), juce::AudioChannelSet::ambisonic (3));
}

TEST_F (TessarineFrame, StateRoundTripRestoresEveryParameter)
{
    juce::Random random (99);
    scatterParameters (processor, random);
    const auto before = snapshotParameters (processor);

    juce::MemoryBlock state;
    processor.getStateInformation (state);

    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "TessarineParams");
    EXPECT_EQ (xml->getNumChildElements(), 10);

    // A new processor starts from the defaults, so the scattered values have to come from the
    // state block.
    TessarineAudioProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (snapshotParameters (restored), before);
}

TEST_F (TessarineFrame, UnusableOrForeignStateLeavesEveryParameterUnchanged)
{
    // Saved before the scatter, so it holds the defaults: a block that was taken in by mistake
    // would move the scattered values and show up.
    juce::MemoryBlock good;
    processor.getStateInformation (good);

    juce::Random random (3);
    scatterParameters (processor, random);
    const auto before = snapshotParameters (processor);

    auto blocks = unusableStateBlocks (good);

    auto foreign = juce::AudioProcessor::getXmlFromBinary (good.getData(), (int) good.getSize());
    // Same contents under another root tag, so the tag is what has to get this block turned away.
    foreign->setTagName ("QuorrenfeldParams");
    blocks.push_back (binaryStateFromText (foreign->toString()));

    for (size_t i = 0; i < blocks.size(); ++i)
    {
        processor.setStateInformation (blocks[i].getData(), (int) blocks[i].getSize());
        EXPECT_EQ (snapshotParameters (processor), before) << "block " << i;
    }
}

namespace
{
    class TessarineLayouts : public testing::TestWithParam<LayoutCase> {};
}

TEST_P (TessarineLayouts, AcceptsOnlyEqualAmbisonicOrdersOneToThree)
{
    const WrapperTypeScope wrapper;
    TessarineAudioProcessor processor;

    EXPECT_EQ (processor.checkBusesLayoutSupported (GetParam().layout()), GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P (Layouts, TessarineLayouts, testing::ValuesIn (ambisonicLayoutCases()));
