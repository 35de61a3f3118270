#pragma once

#include <benchmark/benchmark.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <utility>

/** The block the processor benchmarks run: third order, 512 samples at 48 kHz. */
namespace benchmark_block
{
    constexpr int numChannels = 16;
    constexpr int blockSize = 512;
    constexpr double sampleRate = 48000.0;

    /** Seconds of audio processed per second of CPU time, one block an iteration. */
    inline void setRealtimeCounter (benchmark::State& state)
    {
        state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                         benchmark::Counter::kIsRate);
    }

    /** Block after block of a signal, each copied into a work buffer and
        handed to a process call; from the start again once no whole block is
        left. */
    class BlockFeed
    {
    public:
        explicit BlockFeed (juce::AudioBuffer<float> signalToFeed) : signal (std::move (signalToFeed)) {}

        template <typename Process>
        void operator() (Process&& process)
        {
            for (int channel = 0; channel < numChannels; ++channel)
                buffer.copyFrom (channel, 0, signal, channel, position, blockSize);

            process (buffer);
            benchmark::DoNotOptimize (buffer.getReadPointer (numChannels - 1));
            benchmark::ClobberMemory();

            position = position + 2 * blockSize <= signal.getNumSamples() ? position + blockSize : 0;
        }

    private:
        juce::AudioBuffer<float> signal;
        juce::AudioBuffer<float> buffer { numChannels, blockSize };
        int position = 0;
    };
}
