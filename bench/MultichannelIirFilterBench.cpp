#include "dsp/MultichannelIirFilter.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

// The equalizer's case: eight filters in series on a third-order buffer.
namespace
{
    constexpr int numStages = 8;
    constexpr int numChannels = 16;
    constexpr int blockSize = 512;
    constexpr double sampleRate = 48000.0;

    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    Coefficients::Ptr design (int stage, bool alternative)
    {
        const auto frequency = 60.0f * std::pow (2.0f, (float) stage) * (alternative ? 1.3f : 1.0f);
        const auto gain = (stage % 2 == 0 ? 2.0f : 0.5f) * (alternative ? 1.4f : 1.0f);
        return Coefficients::makePeakFilter (sampleRate, frequency, 0.9f, gain);
    }

    void assign (Coefficients& target, const Coefficients& source)
    {
        const auto* c = source.getRawCoefficients();
        target = std::array<float, 6> { c[0], c[1], c[2], 1.0f, c[3], c[4] };
    }

    juce::AudioBuffer<float> makeNoise()
    {
        juce::AudioBuffer<float> noise (numChannels, blockSize);
        juce::Random random (42);

        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < blockSize; ++i)
                noise.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

        return noise;
    }

    std::vector<std::unique_ptr<MultichannelIirFilter>> makeFilters()
    {
        std::vector<std::unique_ptr<MultichannelIirFilter>> filters;

        for (int stage = 0; stage < numStages; ++stage)
        {
            auto filter = std::make_unique<MultichannelIirFilter>();
            assign (*filter->coefficients, *design (stage, false));
            filter->spec = { sampleRate, (juce::uint32) blockSize, (juce::uint32) (numChannels / 4) };
            filter->activeGroups = numChannels / 4;
            filter->reset();
            filters.push_back (std::move (filter));
        }

        return filters;
    }

    void copyInto (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& source)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            buffer.copyFrom (ch, 0, source, ch, 0, blockSize);
    }

    void steady (benchmark::State& state)
    {
        const auto noise = makeNoise();
        juce::AudioBuffer<float> buffer (numChannels, blockSize);
        auto filters = makeFilters();

        for (auto _ : state)
        {
            copyInto (buffer, noise);

            for (auto& filter : filters)
                filter->process (buffer);

            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
    }

    // The same filters through the multi-stage path: one interleaving for all eight.
    void series (benchmark::State& state)
    {
        const auto noise = makeNoise();
        juce::AudioBuffer<float> buffer (numChannels, blockSize);
        auto filters = makeFilters();

        std::vector<MultichannelIirFilter*> stages;
        for (auto& filter : filters)
            stages.push_back (filter.get());

        for (auto _ : state)
        {
            copyInto (buffer, noise);
            MultichannelIirFilter::processInSeries (stages.data(), (int) stages.size(), buffer);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
    }

    void gliding (benchmark::State& state)
    {
        const auto noise = makeNoise();
        juce::AudioBuffer<float> buffer (numChannels, blockSize);
        auto filters = makeFilters();

        std::array<std::array<Coefficients::Ptr, 2>, numStages> designs;
        for (int stage = 0; stage < numStages; ++stage)
            designs[(size_t) stage] = { design (stage, false), design (stage, true) };

        bool alternative = true;

        for (auto _ : state)
        {
            // A fresh set before every block: all 512 samples glide.
            for (int stage = 0; stage < numStages; ++stage)
                assign (*filters[(size_t) stage]->coefficients, *designs[(size_t) stage][alternative ? 1 : 0]);

            alternative = ! alternative;
            copyInto (buffer, noise);

            for (auto& filter : filters)
                filter->process (buffer);

            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
    }

    void juceFilterPerChannel (benchmark::State& state)
    {
        const auto noise = makeNoise();
        juce::AudioBuffer<float> buffer (numChannels, blockSize);

        std::vector<juce::dsp::IIR::Filter<float>> filters;
        for (int stage = 0; stage < numStages; ++stage)
            for (int ch = 0; ch < numChannels; ++ch)
                filters.emplace_back (design (stage, false));

        const juce::dsp::ProcessSpec monoSpec { sampleRate, (juce::uint32) blockSize, 1 };
        for (auto& filter : filters)
            filter.prepare (monoSpec);

        for (auto _ : state)
        {
            // Same floating-point mode as the multichannel filter runs in.
            juce::ScopedNoDenormals noDenormals;
            copyInto (buffer, noise);
            juce::dsp::AudioBlock<float> block (buffer);

            for (int stage = 0; stage < numStages; ++stage)
            {
                for (int ch = 0; ch < numChannels; ++ch)
                {
                    auto channel = block.getSingleChannelBlock ((size_t) ch);
                    filters[(size_t) (stage * numChannels + ch)].process (juce::dsp::ProcessContextReplacing<float> (channel));
                }
            }

            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
    }
}

BENCHMARK (steady)->Name ("MultichannelIirFilter/steady/8x16x512");
BENCHMARK (series)->Name ("MultichannelIirFilter/series/8x16x512");
BENCHMARK (gliding)->Name ("MultichannelIirFilter/gliding/8x16x512");
BENCHMARK (juceFilterPerChannel)->Name ("JuceIirFilterPerChannel/baseline/8x16x512");
