#pragma once

#include <juce_dsp/juce_dsp.h>

/** One second-order IIR filter applied with one coefficient set to the first
    channels of a buffer, four channels per SIMD register. A new set written
    into `coefficients` is reached by a 1024-sample glide of gain, zeros and
    poles.

    Usage: write a set into *coefficients, fill `spec` (numChannels holds the
    number of four-channel groups) and `activeGroups`, call reset(), then
    process() once per block.
*/
class MultichannelIirFilter
{
public:
    MultichannelIirFilter();
    ~MultichannelIirFilter();

    /** Re-prepares storage for `spec` (reusing it, without allocating, when
        nothing about the preparation changed), takes the set in
        `coefficients` without a glide and clears the state. */
    void reset();

    /** Filters the buffer's first channels in place. Audio thread. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    juce::dsp::IIR::Coefficients<float>::Ptr coefficients;
    juce::dsp::ProcessSpec spec {};
    int activeGroups = 1;

    // Implementation details follow.
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultichannelIirFilter)
};
