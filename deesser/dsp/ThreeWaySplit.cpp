#include "ThreeWaySplit.h"

#include <cmath>

namespace
{
    constexpr int lanesPerGroup = MultichannelIirFilter::lanesPerGroup;

    // Samples mixed per pass into a table on the stack, then spread over the
    // output channels while the table is still in the first-level cache.
    constexpr int mixRunLength = 64;
}

ThreeWaySplit::EdgeDesign ThreeWaySplit::designEdge (float frequency, float sampleRate) noexcept
{
    const auto k = std::tan (juce::MathConstants<float>::pi * frequency / sampleRate);
    const auto u = k * k + 2.0f * k + 1.0f;

    // k^2 - 2k + 1 cancels to exactly 0 for k within about 2.4e-4 of 1, an
    // edge within a few hertz of a quarter of the rate; the square keeps
    // a2 positive there, and exactly 0 only at k = 1 itself.
    const auto a1 = 2.0f * (k * k - 1.0f) / u;
    const auto a2 = (k - 1.0f) * (k - 1.0f) / u;

    return { { k * k / u, 2.0f * k * k / u, k * k / u, 1.0f, a1, a2 },
             { 1.0f / u, -2.0f / u, 1.0f / u, 1.0f, a1, a2 } };
}

ThreeWaySplit::ThreeWaySplit()
{
    for (auto* filter : { &lowPathLowPass, &bandLowPass, &bandHighPass, &highPathHighPass, &allPassLowPass, &allPassHighPass })
        *filter = std::make_unique<MultichannelIirFilter>();
}

ThreeWaySplit::~ThreeWaySplit() = default;

void ThreeWaySplit::prepare (double sampleRate, int maximumBlockSize, int numChannels)
{
    preparedChannels = juce::jmax (0, numChannels);
    preparedBlockSize = juce::jmax (0, maximumBlockSize);

    const auto groups = MultichannelIirFilter::groupsFor (preparedChannels);

    for (auto* filter : { lowPathLowPass.get(), bandHighPass.get(), bandLowPass.get(),
                          highPathHighPass.get(), allPassLowPass.get(), allPassHighPass.get() })
    {
        filter->spec = { sampleRate, (juce::uint32) preparedBlockSize, (juce::uint32) groups };
        filter->activeGroups = groups;
        filter->reset();
    }

    // A filter reads one buffer while it writes another, sample by sample.
    // A store and a later load whose addresses agree in their lowest 12 bits
    // look alike to the processor's memory ordering, and the load then waits
    // for the store, which waits for the recursion. Each group of each buffer
    // therefore starts at its own offset within a 4 KiB page, at least
    // 160 bytes (ten samples) from every other.
    constexpr size_t page = 4096 / sizeof (Register);
    constexpr size_t groupShift = 1024 / sizeof (Register), bufferShift = 160 / sizeof (Register);
    const auto buffers = { &inputBuffer, &lowBuffer, &allPassLowBuffer, &allPassHighBuffer, &bandBuffer, &highBuffer };

    const auto groupStride = ((size_t) preparedBlockSize + page - 1) / page * page + groupShift;
    const auto bufferStride = ((size_t) juce::jmax (1, groups) * groupStride + page - 1) / page * page + bufferShift;
    workStorage.calloc (buffers.size() * bufferStride + page);

    // The first register at a page boundary, so that the offsets hold.
    auto* base = juce::snapPointerToAlignment (workStorage.get(), (size_t) 4096);

    for (auto* buffer : buffers)
    {
        buffer->groups.calloc ((size_t) juce::jmax (1, groups));

        for (int g = 0; g < groups; ++g)
            buffer->groups[g] = base + (size_t) g * groupStride;

        buffer->block = juce::dsp::AudioBlock<Register> (buffer->groups.get(), (size_t) groups, (size_t) preparedBlockSize);
        base += bufferStride;
    }

    silentLane.calloc ((size_t) juce::jmax (1, preparedBlockSize));
    discardedLane.calloc ((size_t) juce::jmax (1, preparedBlockSize));

    channelsInUse = preparedChannels;
    samplesInUse = 0;
}

void ThreeWaySplit::setLowerEdge (const EdgeDesign& design) noexcept
{
    *bandHighPass->coefficients = design.highPass;
    *lowPathLowPass->coefficients = design.lowPass;
}

void ThreeWaySplit::setUpperEdge (const EdgeDesign& design) noexcept
{
    *highPathHighPass->coefficients = design.highPass;
    *bandLowPass->coefficients = design.lowPass;
    *allPassHighPass->coefficients = design.highPass;
    *allPassLowPass->coefficients = design.lowPass;
}

void ThreeWaySplit::reset (int numChannels) noexcept
{
    // Each filter's ProcessSpec is unchanged, so its reset reuses its storage.
    for (auto* filter : { lowPathLowPass.get(), bandHighPass.get(), bandLowPass.get(),
                          highPathHighPass.get(), allPassLowPass.get(), allPassHighPass.get() })
    {
        filter->activeGroups = juce::jmin ((int) filter->spec.numChannels, MultichannelIirFilter::groupsFor (juce::jmax (0, numChannels)));
        filter->reset();
    }
}

bool ThreeWaySplit::hasNonFiniteState() const noexcept
{
    auto found = false;

    for (const auto* filter : { lowPathLowPass.get(), bandHighPass.get(), bandLowPass.get(),
                                highPathHighPass.get(), allPassLowPass.get(), allPassHighPass.get() })
        found |= filter->hasNonFiniteState();

    return found;
}

juce::dsp::AudioBlock<ThreeWaySplit::Register> ThreeWaySplit::used (const WorkBuffer& buffer) const noexcept
{
    return buffer.block.getSubsetChannelBlock (0, (size_t) MultichannelIirFilter::groupsFor (channelsInUse))
                       .getSubBlock (0, (size_t) samplesInUse);
}

juce::dsp::AudioBlock<const ThreeWaySplit::Register> ThreeWaySplit::inUse (const WorkBuffer& buffer) const noexcept
{
    return used (buffer);
}

void ThreeWaySplit::fillLanes (int group, const float** lanes, const juce::AudioBuffer<float>& input) const noexcept
{
    for (int k = 0; k < lanesPerGroup; ++k)
    {
        const auto channel = lanesPerGroup * group + k;
        lanes[k] = channel < channelsInUse && channel < input.getNumChannels() ? input.getReadPointer (channel)
                                                                               : silentLane.get();
    }
}

void ThreeWaySplit::process (const juce::AudioBuffer<float>& input, int numChannels) noexcept
{
    // Audio thread: every buffer was sized by prepare.
    channelsInUse = juce::jlimit (0, preparedChannels, numChannels);
    samplesInUse = juce::jlimit (0, preparedBlockSize, input.getNumSamples());

    const auto x = used (inputBuffer);
    const auto low = used (lowBuffer);
    const auto allPassLow = used (allPassLowBuffer);
    const auto allPassHigh = used (allPassHighBuffer);
    const auto band = used (bandBuffer);
    const auto high = used (highBuffer);

    for (size_t g = 0; g < x.getNumChannels(); ++g)
    {
        const float* lanes[lanesPerGroup];
        fillLanes ((int) g, lanes, input);
        MultichannelIirFilter::interleaveLanes (lanes, x.getChannelPointer (g), samplesInUse);
    }

    // Low path: the lower-edge low pass, then the upper-edge all-pass built as
    // the difference of the upper edge's low and high pass.
    lowPathLowPass->process (x, low);
    allPassLowPass->process (low, allPassLow);
    allPassHighPass->process (low, allPassHigh);

    for (size_t g = 0; g < low.getNumChannels(); ++g)
    {
        const auto* lp = allPassLow.getChannelPointer (g);
        const auto* hp = allPassHigh.getChannelPointer (g);
        auto* out = low.getChannelPointer (g);

        for (int i = 0; i < samplesInUse; ++i)
            out[i] = lp[i] - hp[i];
    }

    bandHighPass->process (x, band);
    bandLowPass->process (band, band);

    // The high path is the upper-edge high pass of the input itself.
    highPathHighPass->process (x, high);
}

void ThreeWaySplit::mixInto (juce::AudioBuffer<float>& output, const float* bandGains, bool bandAlone) const noexcept
{
    // Audio thread.
    const auto numSamples = juce::jmin (samplesInUse, output.getNumSamples());
    const auto mixedChannels = juce::jmin (channelsInUse, output.getNumChannels());
    const auto low = used (lowBuffer);
    const auto band = used (bandBuffer);
    const auto high = used (highBuffer);

    for (int g = 0; g < MultichannelIirFilter::groupsFor (mixedChannels); ++g)
    {
        const auto* lowGroup = low.getChannelPointer ((size_t) g);
        const auto* bandGroup = band.getChannelPointer ((size_t) g);
        const auto* highGroup = high.getChannelPointer ((size_t) g);

        float* lanes[lanesPerGroup];

        for (int k = 0; k < lanesPerGroup; ++k)
        {
            const auto channel = lanesPerGroup * g + k;
            lanes[k] = channel < mixedChannels ? output.getWritePointer (channel) : discardedLane.get();
        }

        for (int start = 0; start < numSamples; start += mixRunLength)
        {
            const auto length = juce::jmin (mixRunLength, numSamples - start);
            Register mixed[mixRunLength];

            // -(x g) equals x (-g) bit for bit: the band enters negated.
            if (bandAlone)
            {
                for (int i = 0; i < length; ++i)
                    mixed[i] = bandGroup[start + i] * Register::expand (-bandGains[start + i]);
            }
            else
            {
                for (int i = 0; i < length; ++i)
                    mixed[i] = bandGroup[start + i] * Register::expand (-bandGains[start + i])
                                 + lowGroup[start + i] + highGroup[start + i];
            }

            float* runLanes[lanesPerGroup];

            for (int k = 0; k < lanesPerGroup; ++k)
                runLanes[k] = lanes[k] + (lanes[k] == discardedLane.get() ? 0 : start);

            MultichannelIirFilter::deinterleaveLanes (mixed, runLanes, length);
        }
    }

    for (auto channel = mixedChannels; channel < output.getNumChannels(); ++channel)
        output.clear (channel, 0, output.getNumSamples());
}
