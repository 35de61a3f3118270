/*
 * Times the equalizer, a plain biquad cascade with matching designs, and the non-finite checks on
 * their own, and compares them. The first two take their input through a BlockFeed and set a
 * realtime counter, while the guards loop over a copy of the noise block. main passes pairs of
 * benchmark names to RatioReport, which shows the equalizer as a share of the baseline and the
 * guards as a share of the equalizer. The names are matched as strings, so a renamed benchmark
 * loses its ratio without a message unless its pair is renamed too.
 */
#include "BenchmarkBlock.h"
#include "BlockGuardsBench.h"
#include "EightPeaks.h"
#include "PlainJuceBiquads.h"
#include "RatioReport.h"
#include "TestSignals.h"

#include <benchmark/benchmark.h>

#include <array>

// Quorrenfeld's processBlock on a third-order buffer with all eight bands
// active, against eight stages of sixteen plain JUCE biquads with the same
// designs and the same output gain.
namespace
{
    using namespace benchmark_block;

    // Just one block long: BlockFeed finds no second whole block (0 + 1024 > 512), so the same
    // samples come round at each iteration.
    juce::AudioBuffer<float> makeNoise() { return test_signals::noiseBuffer (numChannels, blockSize, 42); }

    std::vector<PlainJuceBiquads::Coefficients::Ptr> peakDesigns()
    {
        // makePeakFilter takes a linear gain, hence the conversion: +6 dB on even bands becomes
        // about 1.995, -4.5 dB on odd ones about 0.596.
        std::vector<PlainJuceBiquads::Coefficients::Ptr> designs;

        // The same single-precision cookbook peaks the processor designs.
        for (int band = 0; band < eight_peaks::numBands; ++band)
            designs.push_back (PlainJuceBiquads::Coefficients::makePeakFilter (
                sampleRate, eight_peaks::frequencies[(size_t) band], eight_peaks::q,
                juce::Decibels::decibelsToGain (eight_peaks::gainDb (band))));

        return designs;
    }
}

static void QuorrenfeldProcessBlock (benchmark::State& state)
{
    EqualizerUnderTest eq;
    eight_peaks::set (eq);
    eq.prepare (sampleRate, blockSize);
    BlockFeed feed (makeNoise());

    for (auto _ : state)
        feed ([&] (juce::AudioBuffer<float>& buffer) { eq.process (buffer); });

    setRealtimeCounter (state);
}

static void PlainJuceBiquadsBaseline (benchmark::State& state)
{
    PlainJuceBiquads biquads (peakDesigns());
    const auto gain = juce::Decibels::decibelsToGain (eight_peaks::outputGainDb);
    BlockFeed feed (makeNoise());

    for (auto _ : state)
        feed ([&] (juce::AudioBuffer<float>& buffer)
        {
            biquads.process (buffer);
            buffer.applyGain (gain);
        });

    setRealtimeCounter (state);
}

static void QuorrenfeldBlockGuards (benchmark::State& state)
{
    // Eight band filters' states, prepared as the processor prepares them.
    std::array<MultichannelIirFilter, eight_peaks::numBands> bands;

    for (auto& band : bands)
    {
        band.spec = { sampleRate, (juce::uint32) blockSize, 4 };
        band.activeGroups = 4;
        band.reset();
    }

    benchmarkBlockGuards (state, makeNoise(), [&bands]
    {
        auto found = false;

        // With |= the call is made for each band even after a hit, so the time covers the scan of
        // eight states.
        for (const auto& band : bands)
            found |= band.hasNonFiniteState();

        return found;
    });
}

BENCHMARK (PlainJuceBiquadsBaseline);
BENCHMARK (QuorrenfeldProcessBlock);
BENCHMARK (QuorrenfeldBlockGuards);

int main (int argc, char** argv)
{
    return RatioReport::runBenchmarks (argc, argv, { { "QuorrenfeldProcessBlock", "PlainJuceBiquadsBaseline" },
                                                       { "QuorrenfeldBlockGuards", "QuorrenfeldProcessBlock" } });
}
