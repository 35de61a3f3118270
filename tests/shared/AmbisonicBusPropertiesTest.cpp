/*
 * Checks which buses createBusesProperties() offers under each wrapper type. A BusCase pairs a
 * wrapper type with whether buses are expected. The parameterized test puts that type in force
 * through a WrapperTypeScope, builds the properties while the scope lives, and then expects either
 * no bus at all or one third-order input and one third-order output.
 */
#include "AmbisonicBusProperties.h"
#include "WrapperTypeScope.h"

#include <gtest/gtest.h>

namespace
{
    struct BusCase
    {
        juce::AudioProcessor::WrapperType wrapper;
        bool hasBuses;
    };

    class BusPropertiesByWrapper : public testing::TestWithParam<BusCase> {};
}

TEST_P (BusPropertiesByWrapper, GivesTwoThirdOrderBusesOnlyToAmbisonicWrappers)
{
    // createBusesProperties() takes no argument, so the wrapper type has to be in force before the
    // call and the scope must stay alive across it.
    const WrapperTypeScope scope (GetParam().wrapper);
    const auto properties = createBusesProperties();

    if (! GetParam().hasBuses)
    {
        EXPECT_TRUE (properties.inputLayouts.isEmpty());
        EXPECT_TRUE (properties.outputLayouts.isEmpty());
        return;
    }

    // Assertions rather than expectations: the references to element 0 below need an element to
    // exist.
    ASSERT_EQ (properties.inputLayouts.size(), 1);
    ASSERT_EQ (properties.outputLayouts.size(), 1);

    const auto& input = properties.inputLayouts.getReference (0);
    const auto& output = properties.outputLayouts.getReference (0);

    EXPECT_EQ (input.busName, "3rd Order Input");
    EXPECT_EQ (output.busName, "3rd Order Output");
    EXPECT_EQ (input.defaultLayout, juce::AudioChannelSet::ambisonic (3));
    EXPECT_EQ (output.defaultLayout, juce::AudioChannelSet::ambisonic (3));
    // Order 3 has (3 + 1) * (3 + 1) = 16 channels.
    EXPECT_EQ (input.defaultLayout.size(), 16);
    EXPECT_TRUE (input.isActivatedByDefault);
    EXPECT_TRUE (output.isActivatedByDefault);
}

INSTANTIATE_TEST_SUITE_P (Wrappers, BusPropertiesByWrapper, testing::Values (
    BusCase { juce::AudioProcessor::wrapperType_VST3, true },
    BusCase { juce::AudioProcessor::wrapperType_AudioUnit, true },
    BusCase { juce::AudioProcessor::wrapperType_AAX, true },
    BusCase { juce::AudioProcessor::wrapperType_LV2, true },
    BusCase { juce::AudioProcessor::wrapperType_Standalone, true },
    BusCase { juce::AudioProcessor::wrapperType_Undefined, false },
    BusCase { juce::AudioProcessor::wrapperType_VST, false },
    BusCase { juce::AudioProcessor::wrapperType_AudioUnitv3, false },
    BusCase { juce::AudioProcessor::wrapperType_Unity, false }));
