#include "MultichannelIirFilter.h"

#include "NonFiniteGuard.h"

namespace
{
    using Register = MultichannelIirFilter::Register;

    constexpr int lanesPerGroup = MultichannelIirFilter::lanesPerGroup;
    constexpr int secondOrderValues = 5;

    // Far beyond any ambisonic order; keeps the storage arithmetic in int.
    constexpr juce::uint32 maxGroups = 4096;

    // Groups run side by side in one sample loop: their recursions are
    // independent, so each hides the latency of the others' feedback. Four
    // groups of second-order state leave room in SSE's sixteen registers for
    // the arithmetic.
    constexpr int groupsPerBatch = 4;

    // Samples of a glide whose sets are rebuilt ahead of filtering, in a
    // table on the stack that every batch of groups shares.
    constexpr int glideRunLength = 64;

    /** Transposed direct form II over a run of samples, the state kept in
        registers from the first sample to the last. `sets` holds broadcast
        coefficient registers: one set for the whole run (setStride 0) or one
        per sample (setStride 5, second order only, for a glide).

        A set for the whole run is held in registers too: at four groups the
        loop is bound by the number of operations, not by the recursion's
        latency, and reloading the set at every use costs more than the
        spills it would save. */
    template <int order, int numGroups, int setStride>
    void filterGroups (const Register* const* groupSource, Register* const* groupDestination, Register* groupState,
                       const Register* sets, int numSamples) noexcept
    {
        const Register* in[(size_t) numGroups];
        Register* out[(size_t) numGroups];
        Register s[(size_t) numGroups][(size_t) order];

        for (int g = 0; g < numGroups; ++g)
        {
            in[g] = groupSource[g];
            out[g] = groupDestination[g];

            for (int k = 0; k < order; ++k)
                s[g][k] = groupState[g * order + k];
        }

        const auto filterSample = [&] (int i, const Register* c) noexcept
        {
            // Every group's input is read before any output is written: with
            // a group stride of a multiple of 4 KiB, a load after a store to
            // another group would look to the processor as if it depended on it.
            Register x[(size_t) numGroups];

            for (int g = 0; g < numGroups; ++g)
                x[g] = in[g][i];

            for (int g = 0; g < numGroups; ++g)
            {
                const auto y = c[0] * x[g] + s[g][0];

                for (int k = 0; k + 1 < order; ++k)
                    s[g][k] = c[k + 1] * x[g] - c[order + 1 + k] * y + s[g][k + 1];

                s[g][order - 1] = c[order] * x[g] - c[2 * order] * y;
                out[g][i] = y;
            }
        };

        if constexpr (setStride == 0)
        {
            Register held[(size_t) (2 * order + 1)];

            for (int k = 0; k < 2 * order + 1; ++k)
                held[k] = sets[k];

            for (int i = 0; i < numSamples; ++i)
                filterSample (i, held);
        }
        else
        {
            for (int i = 0; i < numSamples; ++i)
                filterSample (i, sets + setStride * i);
        }

        for (int g = 0; g < numGroups; ++g)
            for (int k = 0; k < order; ++k)
                groupState[g * order + k] = s[g][k];
    }

    struct Batch
    {
        const Register* source[groupsPerBatch];
        Register* destination[groupsPerBatch];
        int size;
    };

    template <int order, int setStride>
    void filterBatch (const Batch& batch, Register* groupState, const Register* sets, int numSamples) noexcept
    {
        switch (batch.size)
        {
            case 1:  filterGroups<order, 1, setStride> (batch.source, batch.destination, groupState, sets, numSamples); break;
            case 2:  filterGroups<order, 2, setStride> (batch.source, batch.destination, groupState, sets, numSamples); break;
            case 3:  filterGroups<order, 3, setStride> (batch.source, batch.destination, groupState, sets, numSamples); break;
            case 4:  filterGroups<order, 4, setStride> (batch.source, batch.destination, groupState, sets, numSamples); break;
            default: break;
        }
    }

    void filterBatchWithSet (size_t order, const Batch& batch, Register* groupState, const Register* set, int numSamples) noexcept
    {
        switch (order)
        {
            case 1:  filterBatch<1, 0> (batch, groupState, set, numSamples); break;
            case 2:  filterBatch<2, 0> (batch, groupState, set, numSamples); break;
            case 3:  filterBatch<3, 0> (batch, groupState, set, numSamples); break;
            default: break;
        }
    }

    Batch makeBatch (const juce::dsp::AudioBlock<Register>& source, const juce::dsp::AudioBlock<Register>& destination,
                     int first, int numGroups, int offset) noexcept
    {
        Batch batch {};
        batch.size = juce::jmin (groupsPerBatch, numGroups - first);

        for (int g = 0; g < batch.size; ++g)
        {
            batch.source[g] = source.getChannelPointer ((size_t) (first + g)) + offset;
            batch.destination[g] = destination.getChannelPointer ((size_t) (first + g)) + offset;
        }

        return batch;
    }
}

//==============================================================================
// Four channels into one register per sample and back, as a 4 × 4
// transpose. JUCE's AudioData converters move the same values, but walk
// each channel at a stride, which on sixteen channels costs more than the
// recursion itself.
void MultichannelIirFilter::interleaveLanes (const float* const* lanes, Register* destination, int numSamples) noexcept
{
    auto* dest = reinterpret_cast<float*> (destination);
    const auto* l0 = lanes[0];
    const auto* l1 = lanes[1];
    const auto* l2 = lanes[2];
    const auto* l3 = lanes[3];
    int i = 0;

   #if JUCE_USE_SSE_INTRINSICS
    for (; i + 4 <= numSamples; i += 4)
    {
        auto r0 = _mm_loadu_ps (l0 + i), r1 = _mm_loadu_ps (l1 + i), r2 = _mm_loadu_ps (l2 + i), r3 = _mm_loadu_ps (l3 + i);
        _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
        _mm_store_ps (dest + 4 * i, r0);
        _mm_store_ps (dest + 4 * i + 4, r1);
        _mm_store_ps (dest + 4 * i + 8, r2);
        _mm_store_ps (dest + 4 * i + 12, r3);
    }
   #endif

    for (; i < numSamples; ++i)
    {
        dest[4 * i]     = l0[i];
        dest[4 * i + 1] = l1[i];
        dest[4 * i + 2] = l2[i];
        dest[4 * i + 3] = l3[i];
    }
}

void MultichannelIirFilter::deinterleaveLanes (const Register* source, float* const* lanes, int numSamples) noexcept
{
    const auto* src = reinterpret_cast<const float*> (source);
    auto* l0 = lanes[0];
    auto* l1 = lanes[1];
    auto* l2 = lanes[2];
    auto* l3 = lanes[3];
    int i = 0;

   #if JUCE_USE_SSE_INTRINSICS
    for (; i + 4 <= numSamples; i += 4)
    {
        auto r0 = _mm_load_ps (src + 4 * i), r1 = _mm_load_ps (src + 4 * i + 4), r2 = _mm_load_ps (src + 4 * i + 8), r3 = _mm_load_ps (src + 4 * i + 12);
        _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
        _mm_storeu_ps (l0 + i, r0);
        _mm_storeu_ps (l1 + i, r1);
        _mm_storeu_ps (l2 + i, r2);
        _mm_storeu_ps (l3 + i, r3);
    }
   #endif

    for (; i < numSamples; ++i)
    {
        l0[i] = src[4 * i];
        l1[i] = src[4 * i + 1];
        l2[i] = src[4 * i + 2];
        l3[i] = src[4 * i + 3];
    }
}

//==============================================================================
MultichannelIirFilter::MultichannelIirFilter()
    : coefficients (new juce::dsp::IIR::Coefficients<float>())
{
    *coefficients = std::array<float, 6> { 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f };
    channelPointers.calloc (lanesPerGroup);
}

MultichannelIirFilter::~MultichannelIirFilter() = default;

void MultichannelIirFilter::reset()
{
    const auto groups = (int) juce::jmin (spec.numChannels, maxGroups);
    const auto blockSize = (int) juce::jmin (spec.maximumBlockSize, (juce::uint32) std::numeric_limits<int>::max());

    // Storage is reused whenever it is large enough: the processors call
    // reset from the audio thread when the input order changes.
    if (groups > groupCapacity || blockSize > blockCapacity)
    {
        groupCapacity = juce::jmax (groups, groupCapacity);
        blockCapacity = juce::jmax (blockSize, blockCapacity);

        channelPointers.calloc ((size_t) (lanesPerGroup * groupCapacity));
        interleaved = juce::dsp::AudioBlock<Register> (interleavedStorage, (size_t) groupCapacity, (size_t) blockCapacity, sizeof (Register));
        scratch = juce::dsp::AudioBlock<float> (scratchStorage, (size_t) (lanesPerGroup * groupCapacity), (size_t) blockCapacity, sizeof (Register));
    }
    else
    {
        std::fill (channelPointers.get(), channelPointers.get() + lanesPerGroup * juce::jmax (1, groupCapacity), nullptr);
    }

    if (groups > stateGroupCapacity)
    {
        stateGroupCapacity = groups;
        stateStorage.malloc ((size_t) stateGroupCapacity * maxOrder + 1);
        state = juce::snapPointerToAlignment (stateStorage.get(), sizeof (Register));
    }

    preparedGroups = groups;
    preparedBlockSize = blockSize;

    scratch.clear();

    if (coefficients != nullptr)
        order = glide.takeOrderAndSet (coefficients->getRawCoefficients(), (size_t) coefficients->coefficients.size(), order);

    clearState();
}

void MultichannelIirFilter::clearState() noexcept
{
    for (int i = 0; i < stateGroupCapacity * (int) maxOrder; ++i)
        state[i] = Register (0.0f);
}

bool MultichannelIirFilter::hasNonFiniteState() const noexcept
{
    return state != nullptr
        && anyNonFinite (reinterpret_cast<const float*> (state), stateGroupCapacity * (int) maxOrder * lanesPerGroup);
}

void MultichannelIirFilter::followCoefficients() noexcept
{
    if (coefficients == nullptr)
        return;

    const auto* values = coefficients->getRawCoefficients();
    const auto numValues = coefficients->coefficients.size();
    const auto newOrder = coefficients->getFilterOrder();

    if (newOrder != order)
    {
        // A set of another order lays its state out differently: it is taken
        // at once, from a cleared state, without touching the storage.
        const auto previousOrder = order;
        order = glide.takeOrderAndSet (values, (size_t) numValues, order);

        if (order != previousOrder)
            clearState();

        return;
    }

    if (runsOrder())
        glide.checkCoefficientChange (values, (int) (2 * order + 1), rampLength);
}

void MultichannelIirFilter::skipGlide (int numSamples) noexcept
{
    for (int i = 0; i < numSamples && glide.isGliding(); ++i)
        glide.advanceRamp (rampLength);
}

int MultichannelIirFilter::groupsToFilter (int availableGroups) const noexcept
{
    return preparedBlockSize > 0 && runsOrder()
             ? juce::jlimit (0, preparedGroups, juce::jmin (availableGroups, activeGroups))
             : 0;
}

void MultichannelIirFilter::filterRun (const juce::dsp::AudioBlock<Register>& source, const juce::dsp::AudioBlock<Register>& destination,
                                       int numGroups, int numSamples) noexcept
{
    if (numGroups <= 0)
    {
        skipGlide (numSamples);
        return;
    }

    for (int done = 0; done < numSamples;)
    {
        if (glide.isGliding())
        {
            // Only second-order sets glide.
            jassert (order == 2);
            Register sets[glideRunLength * secondOrderValues];

            const auto run = glide.advanceRampRun (juce::jmin (glideRunLength, numSamples - done), rampLength,
                                                   [&sets] (int step, const float* set) noexcept
                                                   {
                                                       for (int k = 0; k < secondOrderValues; ++k)
                                                           sets[secondOrderValues * step + k] = Register::expand (set[k]);
                                                   });

            for (int first = 0; first < numGroups; first += groupsPerBatch)
                filterBatch<2, secondOrderValues> (makeBatch (source, destination, first, numGroups, done),
                                                   state + 2 * first, sets, run);

            done += run;
        }
        else
        {
            const auto* set = glide.getCurrentCoefficients();

            for (size_t k = 0; k < 2 * order + 1; ++k)
                runSet[k] = Register::expand (set[k]);

            for (int first = 0; first < numGroups; first += groupsPerBatch)
                filterBatchWithSet (order, makeBatch (source, destination, first, numGroups, done),
                                    state + (size_t) first * order, runSet, numSamples - done);

            done = numSamples;
        }
    }
}

void MultichannelIirFilter::process (juce::AudioBuffer<float>& buffer) noexcept
{
    auto* self = this;
    processInSeries (&self, 1, buffer);
}

void MultichannelIirFilter::process (const juce::dsp::AudioBlock<Register>& source,
                                     const juce::dsp::AudioBlock<Register>& destination) noexcept
{
    // Audio thread: the blocks are the caller's; only the state is touched here.
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = (int) juce::jmin (source.getNumSamples(), destination.getNumSamples());
    const auto blockGroups = (int) juce::jmin (source.getNumChannels(), destination.getNumChannels());

    followCoefficients();

    if (numSamples <= 0)
        return;

    const auto groups = groupsToFilter (blockGroups);
    filterRun (source, destination, groups, numSamples);

    for (auto g = groups; g < blockGroups; ++g)
    {
        const auto* from = source.getChannelPointer ((size_t) g);
        auto* to = destination.getChannelPointer ((size_t) g);

        if (from != to)
            std::copy (from, from + numSamples, to);
    }
}

void MultichannelIirFilter::processInSeries (MultichannelIirFilter* const* filters, int numFilters,
                                             juce::AudioBuffer<float>& buffer) noexcept
{
    // Audio thread: everything used here was sized by the filters' reset.
    juce::ScopedNoDenormals noDenormals;

    if (numFilters <= 0)
        return;

    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = buffer.getNumChannels();

    // Every change test comes before any filtering, as in one call per filter.
    for (int i = 0; i < numFilters; ++i)
        filters[i]->followCoefficients();

    if (numSamples <= 0)
        return;

    const auto bufferGroups = groupsFor (numChannels);
    auto& holder = *filters[0];
    auto groups = 0;

    for (int i = 0; i < numFilters; ++i)
        groups = juce::jmax (groups, filters[i]->groupsToFilter (bufferGroups));

    if (holder.preparedBlockSize <= 0)
        groups = 0;

    groups = juce::jmin (groups, holder.groupCapacity);

    if (groups == 0)
    {
        for (int i = 0; i < numFilters; ++i)
            filters[i]->skipGlide (numSamples);

        return;
    }

    const auto numLanes = lanesPerGroup * groups;

    for (int lane = 0; lane < numLanes; ++lane)
        holder.channelPointers[lane] = lane < numChannels ? buffer.getWritePointer (lane)
                                                          : holder.scratch.getChannelPointer ((size_t) lane);

    // Longer buffers than prepared for run in pieces; a lane standing in for
    // a missing channel starts its scratch channel afresh in every piece.
    for (int start = 0; start < numSamples; start += holder.preparedBlockSize)
    {
        const auto length = juce::jmin (holder.preparedBlockSize, numSamples - start);
        const auto block = holder.interleaved.getSubBlock (0, (size_t) length);
        float* lanes[lanesPerGroup];

        for (int g = 0; g < groups; ++g)
        {
            holder.getLanes (g, start, numChannels, lanes);
            interleaveLanes (lanes, block.getChannelPointer ((size_t) g), length);
        }

        for (int i = 0; i < numFilters; ++i)
            filters[i]->filterRun (block, block, juce::jmin (groups, filters[i]->groupsToFilter (bufferGroups)), length);

        for (int g = 0; g < groups; ++g)
        {
            holder.getLanes (g, start, numChannels, lanes);
            deinterleaveLanes (block.getChannelPointer ((size_t) g), lanes, length);
        }
    }
}

void MultichannelIirFilter::getLanes (int group, int start, int numChannels, float** lanes) const noexcept
{
    for (int k = 0; k < lanesPerGroup; ++k)
    {
        const auto lane = lanesPerGroup * group + k;
        lanes[k] = channelPointers[lane] + (lane < numChannels ? start : 0);
    }
}
