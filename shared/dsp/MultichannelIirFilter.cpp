#include "MultichannelIirFilter.h"

namespace
{
    using Register = juce::dsp::SIMDRegister<float>;

    constexpr int lanesPerGroup = 4;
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

    // Four channels into one register per sample and back, as a 4 × 4
    // transpose. JUCE's AudioData converters move the same values, but walk
    // each channel at a stride, which on sixteen channels costs more than the
    // recursion itself.
    void interleaveLanes (float* const* lanes, Register* destination, int numSamples) noexcept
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

    void deinterleaveLanes (const Register* source, float* const* lanes, int numSamples) noexcept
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

    /** Transposed direct form II over a run of samples, the state kept in
        registers from the first sample to the last. `sets` holds broadcast
        coefficient registers: one set for the whole run (setStride 0) or one
        per sample (setStride 5, second order only, for a glide).

        The coefficients are read from memory at every use rather than held
        in registers: with SSE's sixteen registers, four groups' state plus
        the set would otherwise spill state to the stack, right in the
        recursion's feedback path. */
    template <int order, int numGroups, int setStride>
    void filterGroups (Register* const* groupData, Register* groupState, const Register* sets, int numSamples) noexcept
    {
        Register* data[(size_t) numGroups];
        Register s[(size_t) numGroups][(size_t) order];

        for (int g = 0; g < numGroups; ++g)
        {
            data[g] = groupData[g];

            for (int k = 0; k < order; ++k)
                s[g][k] = groupState[g * order + k];
        }

        for (int i = 0; i < numSamples; ++i)
        {
            const auto* c = sets + setStride * i;

            for (int g = 0; g < numGroups; ++g)
            {
                const auto x = data[g][i];
                const auto y = c[0] * x + s[g][0];

                for (int k = 0; k + 1 < order; ++k)
                    s[g][k] = c[k + 1] * x - c[order + 1 + k] * y + s[g][k + 1];

                s[g][order - 1] = c[order] * x - c[2 * order] * y;
                data[g][i] = y;
            }
        }

        for (int g = 0; g < numGroups; ++g)
            for (int k = 0; k < order; ++k)
                groupState[g * order + k] = s[g][k];
    }

    template <int order, int setStride>
    void filterBatch (Register* const* groupData, int numGroups, Register* groupState, const Register* sets, int numSamples) noexcept
    {
        switch (numGroups)
        {
            case 1:  filterGroups<order, 1, setStride> (groupData, groupState, sets, numSamples); break;
            case 2:  filterGroups<order, 2, setStride> (groupData, groupState, sets, numSamples); break;
            case 3:  filterGroups<order, 3, setStride> (groupData, groupState, sets, numSamples); break;
            case 4:  filterGroups<order, 4, setStride> (groupData, groupState, sets, numSamples); break;
            default: break;
        }
    }

    void filterBatchWithSet (size_t order, Register* const* groupData, int numGroups, Register* groupState, const Register* set, int numSamples) noexcept
    {
        switch (order)
        {
            case 1:  filterBatch<1, 0> (groupData, numGroups, groupState, set, numSamples); break;
            case 2:  filterBatch<2, 0> (groupData, numGroups, groupState, set, numSamples); break;
            case 3:  filterBatch<3, 0> (groupData, numGroups, groupState, set, numSamples); break;
            default: break;
        }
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

void MultichannelIirFilter::filterRun (int numGroups, int numSamples) noexcept
{
    Register* batch[groupsPerBatch];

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
            {
                const auto size = juce::jmin (groupsPerBatch, numGroups - first);

                for (int g = 0; g < size; ++g)
                    batch[g] = interleaved.getChannelPointer ((size_t) (first + g)) + done;

                filterBatch<2, secondOrderValues> (batch, size, state + 2 * first, sets, run);
            }

            done += run;
        }
        else
        {
            const auto* set = glide.getCurrentCoefficients();

            for (size_t k = 0; k < 2 * order + 1; ++k)
                runSet[k] = Register::expand (set[k]);

            for (int first = 0; first < numGroups; first += groupsPerBatch)
            {
                const auto size = juce::jmin (groupsPerBatch, numGroups - first);

                for (int g = 0; g < size; ++g)
                    batch[g] = interleaved.getChannelPointer ((size_t) (first + g)) + done;

                filterBatchWithSet (order, batch, size, state + (size_t) first * order, runSet, numSamples - done);
            }

            done = numSamples;
        }
    }
}

void MultichannelIirFilter::process (juce::AudioBuffer<float>& buffer) noexcept
{
    // Audio thread: everything used here was sized by reset.
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = buffer.getNumChannels();

    followCoefficients();

    if (numSamples <= 0)
        return;

    const auto groups = preparedBlockSize > 0 && runsOrder()
                          ? juce::jlimit (0, preparedGroups, juce::jmin ((int) std::ceil (numChannels * 0.25), activeGroups))
                          : 0;

    if (groups == 0)
    {
        skipGlide (numSamples);
        return;
    }

    const auto numLanes = lanesPerGroup * groups;

    for (int lane = 0; lane < numLanes; ++lane)
        channelPointers[lane] = lane < numChannels ? buffer.getWritePointer (lane)
                                                   : scratch.getChannelPointer ((size_t) lane);

    // Longer buffers than prepared for run in pieces; a lane standing in for
    // a missing channel starts its scratch channel afresh in every piece.
    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        const auto length = juce::jmin (preparedBlockSize, numSamples - start);
        float* lanes[lanesPerGroup];

        for (int g = 0; g < groups; ++g)
        {
            getLanes (g, start, numChannels, lanes);
            interleaveLanes (lanes, interleaved.getChannelPointer ((size_t) g), length);
        }

        filterRun (groups, length);

        for (int g = 0; g < groups; ++g)
        {
            getLanes (g, start, numChannels, lanes);
            deinterleaveLanes (interleaved.getChannelPointer ((size_t) g), lanes, length);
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
