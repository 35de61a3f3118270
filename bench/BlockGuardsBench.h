#pragma once

#include "dsp/NonFiniteGuard.h"

#include <benchmark/benchmark.h>

/** What every block pays when nothing is wrong: the input guard on a finite
    block, then the output check, that is the same scan of the output and a
    scan of the recursive states (`scanStates`, returning whether any is
    non-finite), as a processor runs them around its stages. */
template <typename ScanStates>
void benchmarkBlockGuards (benchmark::State& state, const juce::AudioBuffer<float>& finiteBlock, ScanStates&& scanStates)
{
    juce::AudioBuffer<float> block (finiteBlock);

    for (auto _ : state)
    {
        benchmark::DoNotOptimize (zeroNonFiniteSamples (block));
        benchmark::DoNotOptimize (zeroNonFiniteSamples (block) || scanStates());
        benchmark::ClobberMemory();
    }
}
