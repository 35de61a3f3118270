#pragma once

#include "BenchmarkBlock.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

/** The naive reference the processors are measured against: stages of
    sixteen plain JUCE biquads, each stage run one channel at a time. */
class PlainJuceBiquads
{
public:
    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    explicit PlainJuceBiquads (const std::vector<Coefficients::Ptr>& designs) : stages (designs.size())
    {
        for (size_t stage = 0; stage < designs.size(); ++stage)
        {
            for (auto& filter : stages[stage])
            {
                filter.coefficients = designs[stage];
                filter.reset();
            }
        }
    }

    void process (juce::AudioBuffer<float>& buffer)
    {
        // Same floating-point mode as the processors run in.
        juce::ScopedNoDenormals noDenormals;
        juce::dsp::AudioBlock<float> block (buffer);

        for (auto& stage : stages)
        {
            for (size_t channel = 0; channel < stage.size(); ++channel)
            {
                auto channelBlock = block.getSingleChannelBlock (channel);
                stage[channel].process (juce::dsp::ProcessContextReplacing<float> (channelBlock));
            }
        }
    }

private:
    std::vector<std::array<juce::dsp::IIR::Filter<float>, benchmark_block::numChannels>> stages;
};
