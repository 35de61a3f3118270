#include "../tests/deesser/DeEsserUnderTest.h"
#include "BenchmarkBlock.h"
#include "BlockGuardsBench.h"
#include "PlainJuceBiquads.h"
#include "RatioReport.h"
#include "TestSignals.h"
#include "dsp/Compressor.h"
#include "dsp/MonoIirFilter.h"
#include "dsp/ThreeWaySplit.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

// Tessarine's processBlock on a third-order buffer with the beam at full
// focus and a sibilant in the band above threshold, against a naive
// reference, the crossover's six filters as plain JUCE biquads run one
// channel at a time; and the per-sample gain computer alone on the same
// block length, to show its share of the total.
namespace
{
    using namespace benchmark_block;

    constexpr double sibilantFrequency = 6000.0;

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
                                              + 0.01f * test_signals::halfNoise (random));

        return signal;
    }

    /** The crossover's six sections with the designs of the default band
        (5 kHz, one octave). */
    std::vector<PlainJuceBiquads::Coefficients::Ptr> crossoverDesigns()
    {
        const auto halfWidth = std::sqrt (2.0f);
        const auto lower = ThreeWaySplit::designEdge (5000.0f / halfWidth, (float) sampleRate);
        const auto upper = ThreeWaySplit::designEdge (5000.0f * halfWidth, (float) sampleRate);

        std::vector<PlainJuceBiquads::Coefficients::Ptr> designs;

        for (const auto& d : { lower.lowPass, lower.highPass, upper.lowPass, upper.highPass, upper.lowPass, upper.highPass })
            designs.push_back (new PlainJuceBiquads::Coefficients (d[0], d[1], d[2], d[3], d[4], d[5]));

        return designs;
    }
}

static void TessarineProcessBlock (benchmark::State& state)
{
    DeEsserUnderTest deEsser;
    deEsser.set ("virtualMicFocus", 100.0f);
    deEsser.prepare (sampleRate, blockSize);
    BlockFeed feed (makeSignal());

    for (auto _ : state)
        feed ([&] (juce::AudioBuffer<float>& buffer) { deEsser.process (buffer); });

    setRealtimeCounter (state);
    state.counters["gain"] = deEsser.processor->gainLevel.load();
}
BENCHMARK (TessarineProcessBlock);

static void TessarineNaiveReference (benchmark::State& state)
{
    PlainJuceBiquads biquads (crossoverDesigns());
    BlockFeed feed (makeSignal());

    for (auto _ : state)
        feed ([&] (juce::AudioBuffer<float>& buffer) { biquads.process (buffer); });

    setRealtimeCounter (state);
}
BENCHMARK (TessarineNaiveReference);

static void TessarineBlockGuards (benchmark::State& state)
{
    // The states the processor scans: the crossover's, the detector filters'
    // and the compressor's, prepared as it prepares them.
    ThreeWaySplit split;
    split.prepare (sampleRate, blockSize, numChannels);
    MonoIirFilter detectorHighPass (juce::dsp::IIR::Coefficients<float>::makeHighPass (sampleRate, 3500.0f));
    MonoIirFilter detectorLowPass (juce::dsp::IIR::Coefficients<float>::makeLowPass (sampleRate, 7000.0f));
    Compressor compressor;
    compressor.prepare (sampleRate, blockSize);

    auto signal = makeSignal();
    benchmarkBlockGuards (state, juce::AudioBuffer<float> (signal.getArrayOfWritePointers(), numChannels, 0, blockSize), [&]
    {
        const float meters[] { 0.1f, 0.9f };
        return anyNonFinite (meters, 2) || split.hasNonFiniteState() || compressor.hasNonFiniteState()
            || detectorHighPass.hasNonFiniteState() || detectorLowPass.hasNonFiniteState();
    });
}
BENCHMARK (TessarineBlockGuards);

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

    setRealtimeCounter (state);
}
BENCHMARK (TessarineCompressorProcess);

int main (int argc, char** argv)
{
    return RatioReport::runBenchmarks (argc, argv, { { "TessarineProcessBlock", "TessarineNaiveReference" },
                                                       { "TessarineBlockGuards", "TessarineProcessBlock" } });
}
