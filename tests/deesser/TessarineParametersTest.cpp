/*
 * Checks the de-esser's parameter list and resting meters, then runs a shared suite of state tests
 * on it. The first two tests read the processor that DeEsserUnderTest holds, one for each test.
 * The shared suite gets what it needs at compile time, through a traits type that joins the
 * processor class, a set of constants and a pointer to its parameter tree member.
 */
#include "DeEsserUnderTest.h"
#include "ProcessorStateTests.h"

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

    // Rows stand in host order, since the loop pairs row i with parameter i. The switch at index 9
    // has no range and is checked by itself.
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

    // Inheriting the helper lets the test bodies use `processor` directly, and each test gets a
    // new one.
    class TessarineParameters : public testing::Test, protected DeEsserUnderTest {};
}

TEST_F (TessarineParameters, PublishesTenParametersInHostOrder)
{
    const auto& parameters = processor->getParameters();
    ASSERT_EQ (parameters.size(), 10);

    for (int index = 0; index < 9; ++index)
    {
        const auto& e = expectedFloats[index];
        SCOPED_TRACE (e.id);

        auto* p = dynamic_cast<juce::AudioParameterFloat*> (parameters[index]);
        // A parameter of another type casts to null, so the test ends before using it.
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
        EXPECT_NEAR (p->getCurrentValueAsText().getFloatValue(), e.defaultValue, 1.0e-3f);
    }

    auto* monitor = dynamic_cast<juce::AudioParameterBool*> (parameters[9]);
    ASSERT_NE (monitor, nullptr);
    EXPECT_EQ (monitor->getParameterID(), "monitorBand");
    EXPECT_EQ (monitor->getName (100), "Monitor");
    EXPECT_EQ (monitor->getLabel(), "");
    EXPECT_FALSE (monitor->get());
    EXPECT_EQ (parameters[9]->getText (0.0f, 0), "Off");
    EXPECT_EQ (parameters[9]->getText (1.0f, 0), "On");
}

TEST_F (TessarineParameters, StartsWithTheMetersAtRest)
{
    EXPECT_EQ (processor->detectorLevel.load(), 0.0f);
    // A gain of 1 means the band is not reduced.
    EXPECT_EQ (processor->gainLevel.load(), 1.0f);
}

//==============================================================================
namespace
{
    // Must be constexpr, as it is a template argument below. The value 7300 lies inside
    // bandCentre's range of 1000 to 14000 and differs from its default of 5000, so a restored
    // value can be told from an untouched one.
    constexpr PluginFacts deEsserFacts { "Tessarine", "TessarineParams", "QuorrenfeldParams", 10, "bandCentre", 7300.0f };
    using DeEsserState = PluginTraits<TessarineAudioProcessor, deEsserFacts, &TessarineAudioProcessor::valueTreeState>;
}

INSTANTIATE_TYPED_TEST_SUITE_P (Tessarine, ProcessorState, DeEsserState);
