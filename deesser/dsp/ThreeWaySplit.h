#pragma once

#include "dsp/MultichannelIirFilter.h"

#include <array>
#include <memory>

/** The de-esser's crossover: every channel in use split by second-order
    Linkwitz-Riley sections at two edges into a low path (the lower edge's low
    pass followed by the upper edge's all-pass), a band path (the lower edge's
    high pass, then the upper edge's low pass) and a high path (the upper
    edge's high pass), then mixed back with a gain per sample on the band.

    The channels are interleaved once per block, four to a register, and every
    filter runs on that layout, from one work buffer into the next.
*/
class ThreeWaySplit
{
public:
    using Register = MultichannelIirFilter::Register;

    /** The low and high pass of one edge, as the six values b0, b1, b2, a0,
        a1, a2 that a coefficient object takes. */
    struct EdgeDesign
    {
        std::array<float, 6> lowPass, highPass;
    };

    /** Second-order Linkwitz-Riley low and high pass at `frequency` (the
        bilinear transform of a squared first-order Butterworth section). */
    static EdgeDesign designEdge (float frequency, float sampleRate) noexcept;

    ThreeWaySplit();
    ~ThreeWaySplit();

    /** Sizes the filters and work buffers for `numChannels` channels of up
        to `maximumBlockSize` samples, every channel in use, and clears the
        states. Allocates. */
    void prepare (double sampleRate, int maximumBlockSize, int numChannels);

    /** New designs for one edge; the filters glide to them by themselves. */
    void setLowerEdge (const EdgeDesign& design) noexcept;
    void setUpperEdge (const EdgeDesign& design) noexcept;

    /** Restarts every filter from silence, at its set without a glide, on
        the groups of four that `numChannels` channels take. Reuses the
        prepared storage. */
    void reset (int numChannels) noexcept;

    /** True when any filter's state is NaN or infinite. Audio thread. */
    bool hasNonFiniteState() const noexcept;

    /** Splits the first `numChannels` channels of `input` (at most the
        prepared block size of samples) into the low, band and high paths.
        Audio thread. */
    void process (const juce::AudioBuffer<float>& input, int numChannels) noexcept;

    /** Writes the paths of the last process call into `output`: the band
        scaled by minus the sample's gain, plus the low and high paths unless
        `bandAlone`. Every other channel of `output` is cleared. Audio thread. */
    void mixInto (juce::AudioBuffer<float>& output, const float* bandGains, bool bandAlone) const noexcept;

    /** The paths of the last process call, four channels to a register:
        sample s of group g holds channels 4g to 4g + 3. */
    juce::dsp::AudioBlock<const Register> getLowPath() const noexcept     { return inUse (lowBuffer); }
    juce::dsp::AudioBlock<const Register> getBandPath() const noexcept    { return inUse (bandBuffer); }
    juce::dsp::AudioBlock<const Register> getHighPath() const noexcept    { return inUse (highBuffer); }

    int getNumChannelsInUse() const noexcept                             { return channelsInUse; }
    int getNumPreparedChannels() const noexcept                          { return preparedChannels; }

private:
    struct WorkBuffer
    {
        juce::HeapBlock<Register*> groups;
        juce::dsp::AudioBlock<Register> block;
    };

    juce::dsp::AudioBlock<const Register> inUse (const WorkBuffer& buffer) const noexcept;
    juce::dsp::AudioBlock<Register> used (const WorkBuffer& buffer) const noexcept;
    void fillLanes (int group, const float** lanes, const juce::AudioBuffer<float>& input) const noexcept;

    std::unique_ptr<MultichannelIirFilter> lowPathLowPass, bandLowPass, bandHighPass,
                                           highPathHighPass, allPassLowPass, allPassHighPass;

    // All work buffers share one allocation, laid out so that no two of
    // their groups start at the same offset within a 4 KiB page.
    juce::HeapBlock<Register> workStorage;
    WorkBuffer inputBuffer, lowBuffer, allPassLowBuffer, allPassHighBuffer, bandBuffer, highBuffer;

    // Lanes beyond the channels in use read silence and write into a
    // channel that nothing reads.
    juce::HeapBlock<float> silentLane, discardedLane;

    int preparedChannels = 0, preparedBlockSize = 0;
    int channelsInUse = 0, samplesInUse = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThreeWaySplit)
};
