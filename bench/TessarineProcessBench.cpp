#include "TessarineAudioProcessor.h"
#include "WrapperTypeScope.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

// Tessarine's processBlock on a third-order buffer with the beam at full
// focus and a sibilant in the band above threshold, and the per-sample gain
// computer alone on the same block length, to show its share of the total.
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
}

static void TessarineProcessBlock (benchmark::State& state)
{
    auto processor = makeProcessor();
    const auto signal = makeSignal();
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;
    auto position = 0;

    for (auto _ : state)
    {
        for (int channel = 0; channel < numChannels; ++channel)
            buffer.copyFrom (channel, 0, signal, channel, position, blockSize);

        processor->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));

        position = position + 2 * blockSize <= signal.getNumSamples() ? position + blockSize : 0;
    }

    setReportCounters (state);
    state.counters["gain"] = processor->gainLevel.load();
}
BENCHMARK (TessarineProcessBlock);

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
