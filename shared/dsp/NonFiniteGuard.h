#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Replaces every NaN and infinite sample of the first numSamples samples of
    each channel with 0, in place, and returns true when it replaced any.

    Both processors call it on their input before anything reads it, and on
    their output after the last stage: a single bad sample would otherwise
    stay in every recursive state it reaches (band and crossover filters,
    detectors, analysers) until the host resets the plug-in. Audio thread: no
    allocation, and on finite input one read-only pass over the samples.

    The test reads the exponent bits as integers, so no floating-point
    compiler flag (-ffast-math, -ffinite-math-only, -fno-signed-zeros) can
    fold it away.
*/
bool zeroNonFiniteSamples (float* const* channels, int numChannels, int numSamples) noexcept;

/** The same over a whole buffer. */
bool zeroNonFiniteSamples (juce::AudioBuffer<float>& buffer) noexcept;

/** True when any of the values is NaN or infinite; the same branch-free
    scan, for the states of recursive filters and detectors. */
bool anyNonFinite (const float* values, int numValues) noexcept;
