// Kept apart from the filter's other tests, which also run under
// AddressSanitizer, where the allocation counter cannot be linked.

#include "RootGlideReference.h"

#include "AllocationCounter.h"
#include "dsp/MultichannelIirFilter.h"

#include <gtest/gtest.h>

namespace ref = RootGlideReference;

namespace
{
    void prepare (MultichannelIirFilter& filter, const juce::dsp::IIR::Coefficients<float>& set, int groups, int blockSize)
    {
        ref::assign (*filter.coefficients, ref::floatsOf (set));
        filter.spec = { 48000.0, (juce::uint32) blockSize, (juce::uint32) groups };
        filter.activeGroups = groups;
        filter.reset();
    }
}

TEST (MultichannelIirFilterAllocation, ProcessNeverAllocates)
{
    MultichannelIirFilter filter;
    prepare (filter, *ref::lowPass (1000.0f), 4, 512);

    juce::AudioBuffer<float> sixteen (16, 2000), nine (9, 512), empty (16, 0);
    sixteen.clear();
    nine.clear();
    const auto firstOrder = juce::dsp::IIR::Coefficients<float>::makeFirstOrderHighPass (48000.0, 300.0);

    // Writing a set may allocate inside JUCE's coefficient object; only the
    // process calls are counted.
    size_t allocations = 0;
    const auto process = [&] (juce::AudioBuffer<float>& buffer)
    {
        ScopedAllocationCounter counter;
        filter.process (buffer);
        allocations += counter.count();
    };

    process (sixteen);                                                // steady, longer than prepared
    ref::assign (*filter.coefficients, ref::floatsOf (*ref::lowPass (5000.0f)));
    process (nine);                                                   // gliding, lanes on scratch
    process (empty);
    filter.activeGroups = 2;
    process (sixteen);
    *filter.coefficients = *firstOrder;                               // another order, taken at once
    process (sixteen);
    *filter.coefficients = *ref::lowPass (5000.0f);                    // and back
    process (sixteen);

    EXPECT_EQ (allocations, 0u);
}

TEST (MultichannelIirFilterAllocation, ResetReusesItsStorage)
{
    MultichannelIirFilter filter;
    prepare (filter, *ref::lowPass (1000.0f), 4, 512);

    juce::AudioBuffer<float> buffer (16, 512);
    buffer.clear();
    filter.process (buffer);

    {
        // The processors reset from the audio thread when the order changes.
        ScopedAllocationCounter allocations;
        filter.activeGroups = 1;
        filter.reset();
        filter.spec.numChannels = 2;                                   // less than prepared fits as well
        filter.spec.maximumBlockSize = 256;
        filter.reset();
        EXPECT_EQ (allocations.count(), 0u);
    }

    {
        ScopedAllocationCounter allocations;
        filter.spec.numChannels = 5;
        filter.reset();
        EXPECT_GT (allocations.count(), 0u) << "more groups than ever prepared need new storage";
    }
}

TEST (MultichannelIirFilterAllocation, SeriesAndInterleavedPathsNeverAllocate)
{
    using Register = MultichannelIirFilter::Register;
    MultichannelIirFilter first, second;
    prepare (first, *ref::lowPass (1000.0f), 4, 512);
    prepare (second, *ref::lowPass (3000.0f), 4, 512);
    MultichannelIirFilter* stages[] { &first, &second };

    juce::AudioBuffer<float> sixteen (16, 2000), nine (9, 512), empty (16, 0);
    sixteen.clear();
    nine.clear();
    juce::HeapBlock<char> storage;
    juce::dsp::AudioBlock<Register> block (storage, 4, 512);
    block.clear();

    ref::assign (*second.coefficients, ref::floatsOf (*ref::lowPass (5000.0f)));   // may allocate: not counted

    ScopedAllocationCounter allocations;

    MultichannelIirFilter::processInSeries (stages, 2, sixteen);                     // gliding, longer than prepared
    MultichannelIirFilter::processInSeries (stages, 2, nine);
    MultichannelIirFilter::processInSeries (stages, 2, empty);
    first.process (block, block);
    second.process (block.getSubBlock (0, 100), block.getSubBlock (100, 100));

    EXPECT_EQ (allocations.count(), 0u);
}
