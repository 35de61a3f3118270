#pragma once

#include "dsp/NonFiniteGuard.h"

#include <benchmark/benchmark.h>

/** The input guard alone, on a finite block as a processor sees it before
    its first stage: the cost every block pays when nothing is wrong. */
inline void benchmarkInputGuard (benchmark::State& state, const juce::AudioBuffer<float>& finiteBlock)
{
    juce::AudioBuffer<float> block (finiteBlock);

    for (auto _ : state)
    {
        benchmark::DoNotOptimize (zeroNonFiniteSamples (block));
        benchmark::ClobberMemory();
    }
}
