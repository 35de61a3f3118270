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

    /** Updates the order from the block and returns it. Audio thread. */
    int process (const juce::AudioBuffer<float>& buffer) noexcept;
};
