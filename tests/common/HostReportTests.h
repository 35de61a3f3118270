#pragma once

// What each plug-in client hears from a processor about its parameter values
// when it is prepared and when a state is restored: the LV2 client every
// value, unchanged, from whichever thread made the call; every other client
// nothing it did not set itself. Include in one source file of a suite and
// instantiate with the processor type:
//
//   INSTANTIATE_TYPED_TEST_SUITE_P (Name, HostReports, SomeAudioProcessor);

#include "ProcessorStateHelpers.h"
#include "WrapperTypeScope.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <thread>
#include <utility>

namespace host_reports
{
    /** Every parameter change a processor announces to its clients. */
    class Recorder : private juce::AudioProcessorListener
    {
    public:
        explicit Recorder (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
        ~Recorder() override { processor.removeListener (this); }

        /** Index to the value last announced, taken and cleared. */
        std::map<int, float> take()
        {
            const juce::ScopedLock lock (mutex);
            return std::exchange (values, {});
        }

    private:
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
        {
            const juce::ScopedLock lock (mutex);
            values[index] = value;
        }

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        juce::AudioProcessor& processor;
        juce::CriticalSection mutex;
        std::map<int, float> values;
    };

    /** The values, by index, that a processor's parameters hold. */
    inline std::map<int, float> currentValues (juce::AudioProcessor& processor)
    {
        std::map<int, float> values;

        for (auto* parameter : processor.getParameters())
            values[parameter->getParameterIndex()] = parameter->getValue();

        return values;
    }
}

template <typename Processor>
class HostReports : public testing::Test {};

TYPED_TEST_SUITE_P (HostReports);

TYPED_TEST_P (HostReports, Lv2ClientHearsEveryValueUnchangedWhenPreparedAndRestored)
{
    const WrapperTypeScope wrapper { juce::AudioProcessor::wrapperType_LV2 };
    TypeParam processor;

    juce::Random random (3);
    scatterParameters (processor, random);
    const auto values = host_reports::currentValues (processor);
    const auto state = stateOf (processor);

    host_reports::Recorder recorder (processor);

    processor.prepareToPlay (48000.0, 512);
    EXPECT_EQ (recorder.take(), values) << "when prepared";

    processor.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (recorder.take(), values) << "after a restore on the message thread";

    // JUCE's LV2 client restores on a host thread; it takes the reports from
    // there to its next run.
    std::thread host ([&] { processor.setStateInformation (state.getData(), (int) state.getSize()); });
    host.join();
    EXPECT_EQ (recorder.take(), values) << "after a restore on a host thread";

    EXPECT_EQ (host_reports::currentValues (processor), values);
}

TYPED_TEST_P (HostReports, OtherClientsHearNothingTheyDidNotSet)
{
    for (const auto type : { juce::AudioProcessor::wrapperType_VST3, juce::AudioProcessor::wrapperType_AudioUnit,
                             juce::AudioProcessor::wrapperType_AAX, juce::AudioProcessor::wrapperType_Standalone,
                             juce::AudioProcessor::wrapperType_Undefined })
    {
        SCOPED_TRACE (juce::AudioProcessor::getWrapperTypeDescription (type));

        const WrapperTypeScope wrapper { type };
        TypeParam processor;

        juce::Random random (3);
        scatterParameters (processor, random);
        const auto state = stateOf (processor);

        host_reports::Recorder recorder (processor);
        processor.prepareToPlay (48000.0, 512);
        processor.setStateInformation (state.getData(), (int) state.getSize());

        EXPECT_TRUE (recorder.take().empty());
    }
}

REGISTER_TYPED_TEST_SUITE_P (HostReports,
                             Lv2ClientHearsEveryValueUnchangedWhenPreparedAndRestored,
                             OtherClientsHearNothingTheyDidNotSet);
