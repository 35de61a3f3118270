// What an LV2 host learns of the parameter values from the plug-in itself. It
// shows the values the plug-in reports, not the defaults of its .ttl: every
// value must reach it from the start and again after a restore. (JUCE's VST3
// host cannot see edits a plug-in sends from its audio side; that no client
// but LV2's gets these reports is tested on the processors.)

#include "OwnParameters.h"
#include "PluginHost.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace
{
    /** The last value, normalised, that the plug-in reported to the host for
        each hosted parameter. */
    class ReportedValues : private juce::AudioProcessorListener
    {
    public:
        explicit ReportedValues (juce::AudioPluginInstance& p) : instance (p) { instance.addListener (this); }
        ~ReportedValues() override { instance.removeListener (this); }

        std::optional<float> of (const juce::String& name) const
        {
            if (auto* parameter = findParameter (instance, name))
                if (const auto it = values.find (parameter->getParameterIndex()); it != values.end())
                    return it->second;

            return std::nullopt;
        }

    private:
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { values[index] = value; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        juce::AudioPluginInstance& instance;
        std::map<int, float> values;
    };

    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;

    /** Loads and prepares a bundle; an LV2 plug-in's reports reach the host
        with the blocks it processes. */
    std::unique_ptr<juce::AudioPluginInstance> loadPrepared (const PluginBundle& bundle)
    {
        auto instance = loadPlugin (bundle, sampleRate, blockSize);

        if (instance != nullptr)
            instance->prepareToPlay (sampleRate, blockSize);

        return instance;
    }

    void processSilence (juce::AudioPluginInstance& instance)
    {
        juce::AudioBuffer<float> buffer (16, blockSize);
        juce::MidiBuffer midi;
        buffer.clear();
        instance.processBlock (buffer, midi);
    }

    std::vector<PluginBundle> lv2Bundles()
    {
        std::vector<PluginBundle> result;

        for (const auto& bundle : builtBundles())
            if (bundle.format == "LV2")
                result.push_back (bundle);

        return result;
    }

    std::string productName (const testing::TestParamInfo<PluginBundle>& info)
    {
        return info.param.product.toStdString();
    }

    class Lv2HostValues : public testing::TestWithParam<PluginBundle> {};
}

TEST_P (Lv2HostValues, FirstBlockReportsEveryDefault)
{
    const auto instance = loadPrepared (GetParam());
    ASSERT_NE (instance, nullptr);

    const ReportedValues reported (*instance);
    processSilence (*instance);

    for (const auto& parameter : ownParameters (GetParam().product))
    {
        const auto value = reported.of (parameter.name);
        ASSERT_TRUE (value.has_value()) << parameter.name << " not reported";
        EXPECT_NEAR (*value, parameter.linearDefault(), 1.0e-5f) << parameter.name;
    }

    instance->releaseResources();
}

TEST_P (Lv2HostValues, RestoreReportsEveryValueTheStateHolds)
{
    const auto parameters = ownParameters (GetParam().product);

    // A state with every other parameter moved and the rest at its default:
    // restoring it changes only the moved ones.
    const auto source = loadPrepared (GetParam());
    ASSERT_NE (source, nullptr);

    juce::Random random (11);
    std::vector<float> expected;

    for (size_t i = 0; i < parameters.size(); ++i)
    {
        if (i % 2 == 1)
        {
            expected.push_back (parameters[i].linearDefault());
            continue;
        }

        const auto value = 0.1f + 0.8f * random.nextFloat();
        auto* parameter = findParameter (*source, parameters[i].name);
        ASSERT_NE (parameter, nullptr);
        parameter->setValueNotifyingHost (value);
        expected.push_back (snapped (parameters[i], value));
    }

    processSilence (*source);
    juce::MemoryBlock state;
    source->getStateInformation (state);

    const auto target = loadPrepared (GetParam());
    ASSERT_NE (target, nullptr);
    processSilence (*target);

    const ReportedValues reported (*target);
    target->setStateInformation (state.getData(), (int) state.getSize());
    processSilence (*target);

    for (size_t i = 0; i < parameters.size(); ++i)
    {
        const auto value = reported.of (parameters[i].name);
        ASSERT_TRUE (value.has_value()) << parameters[i].name << " not reported";
        EXPECT_NEAR (*value, expected[i], 1.0e-4f) << parameters[i].name;
    }

    source->releaseResources();
    target->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Bundles, Lv2HostValues, testing::ValuesIn (lv2Bundles()), productName);
