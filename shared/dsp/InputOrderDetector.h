#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Measures which ambisonic order an input really carries. Called once per
    block; measures on the first call after `counter` is reset and then every
    `period`-th call. */
struct InputOrderDetector
{
    int counter = 0;
    int period = 10;
    int order = 3;

    /** Measures about every `intervalMilliseconds` with blocks of the largest
        size, and on the next call: period = max (1, floor (interval / block
        duration)) blocks. Shorter host blocks measure more often. */
    void prepare (double sampleRate, int maximumBlockSize, float intervalMilliseconds) noexcept;

    /** Updates the order from the block and returns it. Audio thread. */
    int process (const juce::AudioBuffer<float>& buffer) noexcept;
};
