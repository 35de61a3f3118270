#include "QuorrenfeldAudioProcessor.h"
#include "InputGuardBench.h"
#include "RatioReport.h"
#include "WrapperTypeScope.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

// Quorrenfeld's processBlock on a third-order buffer with all eight bands
// active, against eight stages of sixteen plain JUCE biquads with the same
// designs and the same output gain.
namespace
{
    constexpr int numBands = 8;
    constexpr int numChannels = 16;
    constexpr int blockSize = 512;
    constexpr double sampleRate = 48000.0;
    constexpr float outputGainDb = -3.0f;

    constexpr std::array<float, numBands> bandFrequencies { 60.0f, 150.0f, 400.0f, 900.0f, 2000.0f, 4500.0f, 9000.0f, 15000.0f };

    float bandGainDb (int band) { return band % 2 == 0 ? 6.0f : -4.5f; }
    constexpr float bandQ = 1.2f;

    juce::AudioBuffer<float> makeNoise()
    {
        juce::AudioBuffer<float> noise (numChannels, blockSize);
        juce::Random random (42);

        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < blockSize; ++i)
                noise.setSample (channel, i, random.nextFloat() * 2.0f - 1.0f);

        return noise;
    }

    void setReportCounters (benchmark::State& state)
    {
        // Seconds of audio processed per second of CPU time.
        state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                         benchmark::Counter::kIsRate);
    }

    std::unique_ptr<QuorrenfeldAudioProcessor> makeProcessor()
    {
        // Outside a plug-in client a processor gets no buses.
        auto processor = [] { const WrapperTypeScope wrapper; return std::make_unique<QuorrenfeldAudioProcessor>(); }();

        auto set = [&] (const juce::String& id, float value)
        {
            auto* parameter = processor->parameters.getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        };

        for (int band = 0; band < numBands; ++band)
        {
            const auto prefix = "EQ" + juce::String (band);
            set (prefix + "_type", 2.0f);
            set (prefix + "_freq", bandFrequencies[(size_t) band]);
            set (prefix + "_Q", bandQ);
            set (prefix + "_dBgain", bandGainDb (band));
            set (prefix + "_bypass", 0.0f);
        }

        set ("outputGain", outputGainDb);
        processor->prepareToPlay (sampleRate, blockSize);
        return processor;
    }

    /** One block of noise after another through the processor. */
    struct ProcessorRun
    {
        std::unique_ptr<QuorrenfeldAudioProcessor> processor = makeProcessor();
        juce::AudioBuffer<float> input = makeNoise();
        juce::AudioBuffer<float> buffer { numChannels, blockSize };
        juce::MidiBuffer midi;

        void operator()()
        {
            buffer.makeCopyOf (input, true);
            processor->processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (numChannels - 1));
            benchmark::ClobberMemory();
        }
    };

    /** The same blocks through eight stages of sixteen plain JUCE biquads. */
    struct BaselineRun
    {
        using Filter = juce::dsp::IIR::Filter<float>;
        std::vector<std::array<Filter, numChannels>> stages;
        float gain = juce::Decibels::decibelsToGain (outputGainDb);
        juce::AudioBuffer<float> input = makeNoise();
        juce::AudioBuffer<float> buffer { numChannels, blockSize };

        BaselineRun() : stages (numBands)
        {
            for (int band = 0; band < numBands; ++band)
            {
                // The same single-precision cookbook peak the processor designs.
                auto coefficients = juce::dsp::IIR::Coefficients<float>::makePeakFilter (
                    sampleRate, bandFrequencies[(size_t) band], bandQ, juce::Decibels::decibelsToGain (bandGainDb (band)));

                for (auto& filter : stages[(size_t) band])
                {
                    filter.coefficients = coefficients;
                    filter.reset();
                }
            }
        }

        void operator()()
        {
            juce::ScopedNoDenormals noDenormals;
            buffer.makeCopyOf (input, true);
            juce::dsp::AudioBlock<float> block (buffer);

            for (auto& stage : stages)
                for (size_t channel = 0; channel < (size_t) numChannels; ++channel)
                {
                    auto channelBlock = block.getSingleChannelBlock (channel);
                    stage[channel].process (juce::dsp::ProcessContextReplacing<float> (channelBlock));
                }

            buffer.applyGain (gain);
            benchmark::DoNotOptimize (buffer.getReadPointer (numChannels - 1));
            benchmark::ClobberMemory();
        }
    };
}

static void QuorrenfeldProcessBlock (benchmark::State& state)
{
    ProcessorRun run;

    for (auto _ : state)
        run();

    setReportCounters (state);
}

static void PlainJuceBiquadsBaseline (benchmark::State& state)
{
    BaselineRun baseline;

    for (auto _ : state)
        baseline();

    setReportCounters (state);
}

static void QuorrenfeldInputGuard (benchmark::State& state)
{
    benchmarkInputGuard (state, makeNoise());
}

BENCHMARK (PlainJuceBiquadsBaseline);
BENCHMARK (QuorrenfeldProcessBlock);
BENCHMARK (QuorrenfeldInputGuard);

int main (int argc, char** argv)
{
    return RatioReport::runBenchmarks (argc, argv, { { "QuorrenfeldProcessBlock", "PlainJuceBiquadsBaseline" },
                                                       { "QuorrenfeldInputGuard", "QuorrenfeldProcessBlock" } });
}
