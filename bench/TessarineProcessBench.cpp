#include "TessarineAudioProcessor.h"
#include "InputGuardBench.h"
#include "RatioReport.h"
#include "WrapperTypeScope.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

// Tessarine's processBlock on a third-order buffer with the beam at full
// focus and a sibilant in the band above threshold, against a naive
// reference, the crossover's six filters as plain JUCE biquads run one
// channel at a time; and the per-sample gain computer alone on the same
// block length, to show its share of the total.
namespace
{
    constexpr int numChannels = 16;
    constexpr int blockSize = 512;
    constexpr double sampleRate = 48000.0;
    constexpr double sibilantFrequency = 6000.0;

    void setReportCounters (benchmark::State& state)
    {
        // Seconds of audio processed per second of CPU time.
        state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                         benchmark::Counter::kIsRate);
    }

    // One second of a 6 kHz tone from the front with a little noise on every
    // channel, so that the order detector keeps reporting third order.
    juce::AudioBuffer<float> makeSignal()
    {
        const auto length = (int) sampleRate;
        juce::AudioBuffer<float> signal (numChannels, length);
        juce::Random random (7);

        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < length; ++i)
                signal.setSample (channel, i, (float) (0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * sibilantFrequency * i / sampleRate))
                                              + 0.01f * (random.nextFloat() - 0.5f));

        return signal;
    }

    std::unique_ptr<TessarineAudioProcessor> makeProcessor()
    {
        // Outside a plug-in client a processor gets no buses.
        auto processor = [] { const WrapperTypeScope wrapper; return std::make_unique<TessarineAudioProcessor>(); }();

        auto* focus = processor->valueTreeState.getParameter ("virtualMicFocus");
        focus->setValueNotifyingHost (focus->convertTo0to1 (100.0f));

        processor->prepareToPlay (sampleRate, blockSize);
        return processor;
    }

    /** One block after another of the signal, through the processor. */
    struct ProcessorRun
    {
        std::unique_ptr<TessarineAudioProcessor> processor = makeProcessor();
        juce::AudioBuffer<float> signal = makeSignal();
        juce::AudioBuffer<float> buffer { numChannels, blockSize };
        juce::MidiBuffer midi;
        int position = 0;

        void operator()()
        {
            for (int channel = 0; channel < numChannels; ++channel)
                buffer.copyFrom (channel, 0, signal, channel, position, blockSize);

            processor->processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));

            position = position + 2 * blockSize <= signal.getNumSamples() ? position + blockSize : 0;
        }
    };

    /** The naive reference: the crossover's six sections, with the designs of
        the default band (5 kHz, one octave), as six stages of sixteen plain
        JUCE biquads over the same blocks, one channel at a time. */
    struct ReferenceRun
    {
        static constexpr int numStages = 6;
        std::vector<std::array<juce::dsp::IIR::Filter<float>, numChannels>> stages;
        juce::AudioBuffer<float> signal = makeSignal();
        juce::AudioBuffer<float> buffer { numChannels, blockSize };
        int position = 0;

        ReferenceRun()
        {
            const auto halfWidth = std::sqrt (2.0f);
            const auto lower = ThreeWaySplit::designEdge (5000.0f / halfWidth, (float) sampleRate);
            const auto upper = ThreeWaySplit::designEdge (5000.0f * halfWidth, (float) sampleRate);
            const std::array<std::array<float, 6>, numStages> designs { lower.lowPass, lower.highPass, upper.lowPass,
                                                                         upper.highPass, upper.lowPass, upper.highPass };
            stages.resize (numStages);

            for (int stage = 0; stage < numStages; ++stage)
            {
                const auto& d = designs[(size_t) stage];
                const auto coefficients = juce::dsp::IIR::Coefficients<float>::Ptr (
                    new juce::dsp::IIR::Coefficients<float> (d[0], d[1], d[2], d[3], d[4], d[5]));

                for (auto& filter : stages[(size_t) stage])
                {
                    filter.coefficients = coefficients;
                    filter.reset();
                }
            }
        }

        void operator()()
        {
            // Same floating-point mode as the processor runs in.
            juce::ScopedNoDenormals noDenormals;

            for (int channel = 0; channel < numChannels; ++channel)
                buffer.copyFrom (channel, 0, signal, channel, position, blockSize);

            juce::dsp::AudioBlock<float> block (buffer);

            for (auto& stage : stages)
            {
                for (size_t channel = 0; channel < (size_t) numChannels; ++channel)
                {
                    auto channelBlock = block.getSingleChannelBlock (channel);
                    stage[channel].process (juce::dsp::ProcessContextReplacing<float> (channelBlock));
                }
            }

            benchmark::DoNotOptimize (buffer.getReadPointer (0));
            position = position + 2 * blockSize <= signal.getNumSamples() ? position + blockSize : 0;
        }
    };
}

static void TessarineProcessBlock (benchmark::State& state)
{
    ProcessorRun run;

    for (auto _ : state)
        run();

    setReportCounters (state);
    state.counters["gain"] = run.processor->gainLevel.load();
}
BENCHMARK (TessarineProcessBlock);

static void TessarineNaiveReference (benchmark::State& state)
{
    ReferenceRun reference;

    for (auto _ : state)
        reference();

    setReportCounters (state);
}
BENCHMARK (TessarineNaiveReference);

static void TessarineInputGuard (benchmark::State& state)
{
    auto signal = makeSignal();
    benchmarkInputGuard (state, juce::AudioBuffer<float> (signal.getArrayOfWritePointers(), numChannels, 0, blockSize));
}
BENCHMARK (TessarineInputGuard);

static void TessarineCompressorProcess (benchmark::State& state)
{
    Compressor compressor;
    compressor.prepare (sampleRate, blockSize);
    compressor.setThreshold (-25.0f);
    compressor.setRatio (4.0f);
    compressor.setAttackTime (40.0f);
    compressor.setReleaseTime (40.0f);

    std::vector<float> detector ((size_t) (sampleRate));
    for (size_t i = 0; i < detector.size(); ++i)
        detector[i] = (float) (0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * sibilantFrequency * (double) i / sampleRate));

    std::vector<float> gains ((size_t) blockSize);
    size_t position = 0;

    for (auto _ : state)
    {
        compressor.process (detector.data() + position, blockSize, gains.data());
        benchmark::DoNotOptimize (gains.data());

        position = position + 2 * blockSize <= detector.size() ? position + blockSize : 0;
    }

    setReportCounters (state);
}
BENCHMARK (TessarineCompressorProcess);

int main (int argc, char** argv)
{
    return RatioReport::runBenchmarks (argc, argv, { { "TessarineProcessBlock", "TessarineNaiveReference" },
                                                       { "TessarineInputGuard", "TessarineProcessBlock" } });
}
