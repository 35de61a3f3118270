#pragma once

#include "dsp/BiquadRootGlide.h"

#include <juce_dsp/juce_dsp.h>

/** The single-channel sibling of MultichannelIirFilter: one channel of plain
    floats, a glide length set by the owner. */
class MonoIirFilter
{
public:
    explicit MonoIirFilter (juce::dsp::IIR::Coefficients<float>::Ptr initialCoefficients);
    ~MonoIirFilter();

    /** Takes the set in `coefficients` without a glide and sets every state
        value to `value`. Allocates only in the constructor's call. */
    void reset (float value);

    /** Filters channel 0 of the context's block in place. Audio thread. */
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    /** `first`, then `second`, over channel 0 of the block in place: the
        output and states of the two process calls, with both recursions in
        one pass, so that each hides the latency of the other. Audio thread. */
    static void processInSeries (MonoIirFilter& first, MonoIirFilter& second,
                                 const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    /** True when a state value is NaN or infinite: the recursion overflowed. */
    bool hasNonFiniteState() const noexcept;

    juce::dsp::IIR::Coefficients<float>::Ptr coefficients;
    int rampLength = 1024;

private:
    static constexpr size_t maxOrder = 3;

    bool runsOrder() const noexcept   { return order >= 1 && order <= maxOrder; }
    int glideLength() const noexcept  { return juce::jmax (1, rampLength); }
    void followCoefficients() noexcept;
    void filter (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;
    void snapState() noexcept;

    BiquadRootGlide glide;

    juce::HeapBlock<float> stateStorage;
    float* state = nullptr;
    size_t stateCapacity = 0;

    // Starts below any set's order, so that the constructor's reset lays out
    // the state.
    size_t order = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MonoIirFilter)
};
