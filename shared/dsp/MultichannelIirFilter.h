#pragma once

#include "BiquadRootGlide.h"

#include <juce_dsp/juce_dsp.h>

/** One second-order IIR filter applied with one coefficient set to the first
    channels of a buffer, four channels per SIMD register. A new set written
    into `coefficients` is reached by a 1024-sample glide of gain, zeros and
    poles. A first- or third-order set is taken at once, from a cleared state.

    Usage: write a set into *coefficients, fill `spec` (numChannels holds the
    number of four-channel groups) and `activeGroups`, call reset(), then
    process() once per block.
*/
class MultichannelIirFilter
{
public:
    MultichannelIirFilter();
    ~MultichannelIirFilter();

    /** Re-prepares storage for `spec` (reusing it, without allocating,
        whenever it is large enough, as it always is for an unchanged `spec`),
        takes the set in `coefficients` without a glide and clears the state. */
    void reset();

    /** Filters the buffer's first channels in place. Audio thread. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    /** True when a state value is NaN or infinite: a recursion overflowed.
        A few dozen floats, read once. Audio thread. */
    bool hasNonFiniteState() const noexcept;

    /** Zeroes the state, leaving the coefficients and any glide as they are.
        Audio thread. */
    void clearState() noexcept;

    using Register = juce::dsp::SIMDRegister<float>;
    static constexpr int lanesPerGroup = 4;

    /** The four-channel groups that hold a number of channels. */
    static constexpr int groupsFor (int numChannels) noexcept
    {
        return (numChannels + lanesPerGroup - 1) / lanesPerGroup;
    }

    /** Filters channels that are already interleaved, four to a register:
        sample s of group g holds channels 4g to 4g + 3. Reads `source` and
        writes `destination`, which may be the same block, over their common
        length; the first groups up to `activeGroups` (and the prepared count)
        are filtered and any further groups copied. Follows coefficient
        changes and glides as process does. Audio thread. */
    void process (const juce::dsp::AudioBlock<Register>& source,
                  const juce::dsp::AudioBlock<Register>& destination) noexcept;

    /** Filters, prepared alike, in series over the buffer's first channels in
        place: the output and states of calling process on each in turn, but
        with the channels interleaved once, into the first filter's storage,
        instead of once per filter. Audio thread. */
    static void processInSeries (MultichannelIirFilter* const* filters, int numFilters,
                                 juce::AudioBuffer<float>& buffer) noexcept;

    /** Four channels into one register per sample, and back. */
    static void interleaveLanes (const float* const* lanes, Register* destination, int numSamples) noexcept;
    static void deinterleaveLanes (const Register* source, float* const* lanes, int numSamples) noexcept;

    juce::dsp::IIR::Coefficients<float>::Ptr coefficients;
    juce::dsp::ProcessSpec spec {};
    int activeGroups = 1;

private:
    // The lane layout (four channels per group, interleaved four floats per
    // sample) only holds for a four-float register; AVX would make it eight.
    static_assert (Register::size() == (size_t) lanesPerGroup, "MultichannelIirFilter needs a four-lane float register");

    static constexpr int rampLength = 1024;
    static constexpr size_t maxOrder = 3;

    bool runsOrder() const noexcept   { return order >= 1 && order <= maxOrder; }
    int groupsToFilter (int availableGroups) const noexcept;
    void followCoefficients() noexcept;
    void skipGlide (int numSamples) noexcept;
    void filterRun (const juce::dsp::AudioBlock<Register>& source, const juce::dsp::AudioBlock<Register>& destination,
                    int numGroups, int numSamples) noexcept;
    void getLanes (int group, int start, int numChannels, float** lanes) const noexcept;

    BiquadRootGlide glide;

    // The block path's set, broadcast; the recursion reads it from memory.
    Register runSet[2 * maxOrder + 1];

    juce::HeapBlock<char> interleavedStorage;
    juce::dsp::AudioBlock<Register> interleaved;
    juce::HeapBlock<char> scratchStorage;
    juce::dsp::AudioBlock<float> scratch;
    juce::HeapBlock<float*> channelPointers;
    juce::HeapBlock<Register> stateStorage;
    Register* state = nullptr;

    size_t order = 0;

    // What the storage holds, and what the last reset laid it out for; the
    // owner may write `spec` at any time, so process never reads it.
    int groupCapacity = 0, blockCapacity = 0, stateGroupCapacity = 0;
    int preparedGroups = 0, preparedBlockSize = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultichannelIirFilter)
};
