/*
 * Times a chain of eight peak filters on sixteen channels of 512 samples in four ways: one process
 * call a filter, one processInSeries call for all of them, new coefficients before every block,
 * and plain JUCE biquads as the baseline. The cases share their designs and the seeded noise, so
 * the times differ by the way of processing and not by the material. BlockFeed copies the noise
 * into its work buffer before each run, so filtered output never becomes the next input.
 */
#include "dsp/MultichannelIirFilter.h"

#include "BenchmarkBlock.h"
#include "PlainJuceBiquads.h"
#include "TestSignals.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

// The equalizer's case: eight filters in series on a third-order buffer.
namespace
{
    using namespace benchmark_block;

    constexpr int numStages = 8;

    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    // Stage 0 sits at 60 Hz and each stage doubles it, up to 7680 Hz at stage 7. The alternative
    // set is 1.3 times higher, 9984 Hz at most, still well below the 24 kHz Nyquist limit.
    Coefficients::Ptr design (int stage, bool alternative)
    {
        const auto frequency = 60.0f * std::pow (2.0f, (float) stage) * (alternative ? 1.3f : 1.0f);
        // Linear gains, not decibels: boosts of 2.0 alternate with cuts of 0.5, or 2.8 with 0.7 in
        // the alternative set.
        const auto gain = (stage % 2 == 0 ? 2.0f : 0.5f) * (alternative ? 1.4f : 1.0f);
        return Coefficients::makePeakFilter (sampleRate, frequency, 0.9f, gain);
    }

    void assign (Coefficients& target, const Coefficients& source)
    {
        // JUCE stores a biquad as five values already divided by a0. The six-value assignment
        // expects a0 in fourth place and divides by it, so 1.0 leaves the design unchanged. The
        // source must be second order, since c[3] and c[4] are read unchecked.
        const auto* c = source.getRawCoefficients();
        target = std::array<float, 6> { c[0], c[1], c[2], 1.0f, c[3], c[4] };
    }

    juce::AudioBuffer<float> makeNoise() { return test_signals::noiseBuffer (numChannels, blockSize, 42); }

    std::vector<std::unique_ptr<MultichannelIirFilter>> makeFilters()
    {
        std::vector<std::unique_ptr<MultichannelIirFilter>> filters;

        for (int stage = 0; stage < numStages; ++stage)
        {
            auto filter = std::make_unique<MultichannelIirFilter>();
            assign (*filter->coefficients, *design (stage, false));
            // Channels are counted in groups of four here: 16 / 4 gives 4 for both the spec and
            // the active groups.
            filter->spec = { sampleRate, (juce::uint32) blockSize, (juce::uint32) (numChannels / 4) };
            filter->activeGroups = numChannels / 4;
            filter->reset();
            filters.push_back (std::move (filter));
        }

        return filters;
    }

    void processEach (std::vector<std::unique_ptr<MultichannelIirFilter>>& filters, juce::AudioBuffer<float>& buffer)
    {
        // In place and in order: the output of one stage is the input of the next.
        for (auto& filter : filters)
            filter->process (buffer);
    }

    void steady (benchmark::State& state)
    {
        auto filters = makeFilters();
        BlockFeed feed (makeNoise());

        for (auto _ : state)
            feed ([&] (juce::AudioBuffer<float>& buffer) { processEach (filters, buffer); });
    }

    // The same filters through the multi-stage path: one interleaving for all eight.
    void series (benchmark::State& state)
    {
        auto filters = makeFilters();
        BlockFeed feed (makeNoise());

        // Borrowed pointers: `filters` keeps the ownership and has to outlive this list.
        std::vector<MultichannelIirFilter*> stages;
        for (auto& filter : filters)
            stages.push_back (filter.get());

        for (auto _ : state)
            feed ([&] (juce::AudioBuffer<float>& buffer)
            {
                MultichannelIirFilter::processInSeries (stages.data(), (int) stages.size(), buffer);
            });
    }

    void gliding (benchmark::State& state)
    {
        auto filters = makeFilters();
        BlockFeed feed (makeNoise());

        // Both sets are designed before the timed loop, which then only copies coefficients.
        std::array<std::array<Coefficients::Ptr, 2>, numStages> designs;
        for (int stage = 0; stage < numStages; ++stage)
            designs[(size_t) stage] = { design (stage, false), design (stage, true) };

        // Starts with the alternative set because makeFilters has already loaded the other one:
        // the first block would otherwise see no change.
        bool alternative = true;

        for (auto _ : state)
        {
            // A fresh set before every block: all 512 samples glide.
            for (int stage = 0; stage < numStages; ++stage)
                assign (*filters[(size_t) stage]->coefficients, *designs[(size_t) stage][alternative ? 1 : 0]);

            alternative = ! alternative;
            feed ([&] (juce::AudioBuffer<float>& buffer) { processEach (filters, buffer); });
        }
    }

    void juceFilterPerChannel (benchmark::State& state)
    {
        // The sixteen channel filters of a stage share one coefficient object, but each has its
        // own state.
        std::vector<Coefficients::Ptr> designs;
        for (int stage = 0; stage < numStages; ++stage)
            designs.push_back (design (stage, false));

        PlainJuceBiquads biquads (designs);
        BlockFeed feed (makeNoise());

        for (auto _ : state)
            feed ([&] (juce::AudioBuffer<float>& buffer) { biquads.process (buffer); });
    }
}

// The numbers in the names are stages x channels x samples.
BENCHMARK (steady)->Name ("MultichannelIirFilter/steady/8x16x512");
BENCHMARK (series)->Name ("MultichannelIirFilter/series/8x16x512");
BENCHMARK (gliding)->Name ("MultichannelIirFilter/gliding/8x16x512");
BENCHMARK (juceFilterPerChannel)->Name ("JuceIirFilterPerChannel/baseline/8x16x512");
