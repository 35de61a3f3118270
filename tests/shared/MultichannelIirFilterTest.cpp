#include "RootGlideReference.h"

#include "../common/TestSignals.h"
#include "dsp/MultichannelIirFilter.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace ref = RootGlideReference;

namespace
{
    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    // Counted in samples and not in time, so a glide takes 1024 samples at each sample rate.
    constexpr int rampLength = 1024;

    // Float recursion against the double model on unit impulses, whose
    // responses peak near 0.1 to 0.5.
    constexpr double outputTolerance = 1.0e-6;

    // Copies the values into the coefficient object the filter already holds. The filter learns of
    // the change on its next process or reset call.
    void write (MultichannelIirFilter& filter, const Coefficients& set)
    {
        ref::assign (*filter.coefficients, ref::floatsOf (set));
    }

    void prepare (MultichannelIirFilter& filter, const Coefficients& set, int groups = 4, int blockSize = 512, double sampleRate = 48000.0)
    {
        write (filter, set);
        // The channel count of the spec is given in groups of four channels: 4 groups stand for 16
        // channels.
        filter.spec = { sampleRate, (juce::uint32) blockSize, (juce::uint32) groups };
        filter.activeGroups = groups;
        // Has to come last: the reset takes the set written above without a glide and sizes the
        // storage by the spec.
        filter.reset();
    }

    juce::AudioBuffer<float> noise (int numChannels, int numSamples, int seed)
    {
        return test_signals::noiseBuffer (numChannels, numSamples, seed);
    }

    /** Runs consecutive stretches of the buffer through the filter, one call each. */
    void processInCalls (MultichannelIirFilter& filter, juce::AudioBuffer<float>& buffer, const std::vector<int>& callLengths)
    {
        int start = 0;

        for (size_t call = 0; start < buffer.getNumSamples(); ++call)
        {
            // The lengths are used in turn and start over when they run out, and the last call is
            // cut to what is left. 1200 samples with { 512 } run as 512, 512 and 176.
            const auto length = juce::jmin (callLengths[call % callLengths.size()], buffer.getNumSamples() - start);
            // Refers to the samples of the full buffer without copying them, so the filter writes
            // its output straight into that buffer.
            juce::AudioBuffer<float> stretch (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
            filter.process (stretch);
            start += length;
        }
    }

    // Compares bits and not values, so 0.0 and -0.0 count as different. endChannel is exclusive,
    // and an empty range is equal. The length comes from `a`, so `b` must be at least as long.
    bool channelsEqual (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int firstChannel, int endChannel)
    {
        for (int ch = firstChannel; ch < endChannel; ++ch)
            if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) != 0)
                return false;

        return true;
    }

    /** The double model's response of a lane that is silent up to `impulseAt`
        and then takes a unit impulse, with the set of each sample given. */
    std::vector<double> modelResponse (const std::function<ref::Set (int)>& setAt, int impulseAt, int length)
    {
        // Starting the model with an empty state at the impulse is valid because a lane fed only
        // with zeros since its reset still has a zero state there.
        ref::Biquad biquad;
        std::vector<double> output;

        // n counts from the start of the buffer, not from the impulse, so setAt can work out how
        // far the glide has come.
        for (int n = impulseAt; n < impulseAt + length; ++n)
            output.push_back (biquad.process (n == impulseAt ? 1.0 : 0.0, setAt (n)));

        return output;
    }

    // Largest absolute difference, with expected[i] set against sample start + i of the channel.
    // The buffer must reach at least to start + expected.size().
    double maxDeviation (const juce::AudioBuffer<float>& buffer, int channel, int start, const std::vector<double>& expected)
    {
        double deviation = 0.0;

        for (size_t i = 0; i < expected.size(); ++i)
            deviation = std::max (deviation, std::abs ((double) buffer.getSample (channel, start + (int) i) - expected[i]));

        return deviation;
    }

    std::vector<float> samples (const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
    {
        const auto* p = buffer.getReadPointer (channel, start);
        return { p, p + length };
    }

    // The length must be at least 1, as the first sample is written unconditionally.
    std::vector<float> unitImpulse (int length)
    {
        std::vector<float> v ((size_t) length, 0.0f);
        v[0] = 1.0f;
        return v;
    }

    /** The floating-point control bits (rounding, flush-to-zero,
        denormals-are-zero, exception masks), without the sticky exception
        flags that any arithmetic sets. JUCE keeps its own reader private. */
    unsigned floatingPointControl()
    {
       #if JUCE_USE_SSE_INTRINSICS
        // The mask drops the lowest six bits of the SSE control register, which are the sticky
        // exception flags.
        return _mm_getcsr() & ~0x3fu;
       #else
        // Without SSE only the denormal setting is compared, reduced to 1 or 0.
        return juce::FloatVectorOperations::areDenormalsDisabled() ? 1u : 0u;
       #endif
    }

    // Shared by the tests below. Filters get the values copied through write() and not these
    // pointers, because writing to one filter's set would otherwise change it for the others.
    const auto lowPassA = ref::lowPass (1000.0f);
    const auto lowPassB = ref::lowPass (6000.0f);
    const auto lowPassC = ref::lowPass (3000.0f, 48000.0, 2.0f);
}

//==============================================================================
struct GlideCase
{
    double sampleRate;
    int blockSize;
};

void PrintTo (const GlideCase& c, std::ostream* os) { *os << c.sampleRate << " Hz, blocks of " << c.blockSize; }

class MultichannelIirFilterGlide : public ::testing::TestWithParam<GlideCase> {};

// Each channel takes a unit impulse at its own sample, on a state that is
// still zero: its response shows the sets in use from that sample on.
TEST_P (MultichannelIirFilterGlide, GlideMovesPolesNotCoefficientsFor1024SamplesAtEveryRate)
{
    const auto param = GetParam();
    MultichannelIirFilter filter;
    // Prepared with the first set, then given the second without another reset, so the glide
    // starts with sample 0 of the first call.
    prepare (filter, *lowPassA, 4, param.blockSize, param.sampleRate);
    write (filter, *lowPassB);

    // One position per channel: the first two steps, points along the way, the last gliding sample
    // 1023, the first sample with the exact set 1024, and one well after the end.
    const std::vector<int> impulseAt { 0, 1, 300, 511, 700, 1000, 1023, 1024, 1500 };
    constexpr int responseLength = 300;
    // Long enough for the latest response, which ends at 1500 + 300 = 1800.
    juce::AudioBuffer<float> buffer (16, 1900);
    buffer.clear();

    for (size_t ch = 0; ch < impulseAt.size(); ++ch)
        buffer.setSample ((int) ch, impulseAt[ch], 1.0f);

    processInCalls (filter, buffer, { param.blockSize });

    const auto fromRoots = ref::rootsOf (ref::setOf (*lowPassA));
    const auto target = ref::setOf (*lowPassB);
    // The step is taken before the sample is filtered, hence n + 1: sample 0 already uses 1 / 1024
    // of the way, and sample 1023 uses 1024 / 1024.
    const auto rootGlide = [&] (int n) { return ref::glideSet (fromRoots, target, n + 1, rampLength); };
    const auto linearGlide = [&] (int n) { return ref::linearGlideSet (ref::setOf (*lowPassA), target, n + 1, rampLength); };

    for (size_t ch = 0; ch < impulseAt.size(); ++ch)
    {
        const auto start = impulseAt[ch];

        if (start >= rampLength)
        {
            // From the 1025th sample on the exact new set, bit for bit.
            EXPECT_EQ (samples (buffer, (int) ch, start, responseLength),
                       ref::floatResponse (ref::floatsOf (*lowPassB), unitImpulse (responseLength)))
                << "impulse at " << start;
        }
        else
        {
            // While gliding, the filter rebuilds its float coefficients from the roots, so only
            // closeness to the double model can be asked for, not equal bits.
            EXPECT_LT (maxDeviation (buffer, (int) ch, start, modelResponse (rootGlide, start, responseLength)), outputTolerance)
                << "impulse at " << start;
        }
    }

    // The check has teeth: interpolating the coefficients would miss it by far.
    EXPECT_GT (maxDeviation (buffer, 2, 300, modelResponse (linearGlide, 300, responseLength)), 50.0 * outputTolerance);
}

// The block sizes put the end of the glide in different places. With 512 it falls on the end of
// the second call, with 100 it falls 24 samples into the eleventh, and with 2048 the whole buffer
// of 1900 samples goes through in one call.
INSTANTIATE_TEST_SUITE_P (Rates, MultichannelIirFilterGlide,
                          ::testing::Values (GlideCase { 44100.0, 512 },
                                             GlideCase { 96000.0, 256 },     // the glide spans four calls exactly
                                             GlideCase { 48000.0, 100 },
                                             GlideCase { 192000.0, 2048 }));

TEST (MultichannelIirFilter, ChangeMidGlideStartsFromTheCurrentRoots)
{
    MultichannelIirFilter filter;
    prepare (filter, *lowPassA);
    write (filter, *lowPassB);

    juce::AudioBuffer<float> buffer (16, 1500);
    buffer.clear();
    // 400 samples after the change made at sample 300, so in the middle of the second glide.
    // Channel 1 gets its impulse at 300 + 1024 = 1324, the first sample that has to use the exact
    // last set.
    buffer.setSample (0, 700, 1.0f);
    buffer.setSample (1, 300 + rampLength, 1.0f);

    // `first` and `rest` are views of one buffer. Both impulses lie in `rest`, so the first 300
    // samples advance the glide but leave the filter state at zero.
    juce::AudioBuffer<float> first (buffer.getArrayOfWritePointers(), 16, 0, 300);
    filter.process (first);

    write (filter, *lowPassC);
    juce::AudioBuffer<float> rest (buffer.getArrayOfWritePointers(), 16, 300, 1200);
    processInCalls (filter, rest, { 512 });

    const auto target = ref::setOf (*lowPassC);
    // 300 samples took 300 steps, so the roots stand at 300 / 1024 of the way from A to B when C
    // arrives.
    const auto midRoots = ref::between (ref::rootsOf (ref::setOf (*lowPassA)), ref::rootsOf (ref::setOf (*lowPassB)), 300.0 / rampLength);
    // Steps count from the change: at sample 700 the second glide has taken 401.
    const auto fromCurrent = [&] (int n) { return ref::glideSet (midRoots, target, n - 300 + 1, rampLength); };
    // The wrong behaviour to be told apart: a glide to C that starts from B although B was never
    // reached.
    const auto fromOldTarget = [&] (int n) { return ref::glideSet (ref::rootsOf (ref::setOf (*lowPassB)), target, n - 300 + 1, rampLength); };

    EXPECT_LT (maxDeviation (buffer, 0, 700, modelResponse (fromCurrent, 700, 400)), outputTolerance);
    EXPECT_GT (maxDeviation (buffer, 0, 700, modelResponse (fromOldTarget, 700, 400)), 50.0 * outputTolerance);

    // A fresh glide of full length: exact only from 1024 samples after the change.
    EXPECT_EQ (samples (buffer, 1, 300 + rampLength, 150), ref::floatResponse (ref::floatsOf (*lowPassC), unitImpulse (150)));
}

//==============================================================================
TEST (MultichannelIirFilter, OneLongCallEqualsManyShortOnes)
{
    const auto input = noise (16, 3000, 1);

    // One call of 3000 samples on a filter prepared for 512 runs in pieces.
    std::vector<juce::AudioBuffer<float>> outputs;

    // The first pattern is the reference. In the second, the calls begin at 0, 1, 101, 257, 769
    // and 776, so the end of the glide at sample 1024 falls inside the call of 300 samples.
    for (const auto& calls : std::vector<std::vector<int>> { { 3000 }, { 1, 100, 156, 512, 7, 300, 511 }, { 512 }, { 64 } })
    {
        MultichannelIirFilter filter;
        prepare (filter, *lowPassA);
        write (filter, *lowPassB);

        juce::AudioBuffer<float> buffer (input);
        processInCalls (filter, buffer, calls);

        // Then a second change, to see that the glide and the state carried on alike.
        write (filter, *lowPassC);
        // 700 samples are fewer than a glide needs, so this part is compared entirely while the
        // second glide is under way.
        juce::AudioBuffer<float> more (noise (16, 700, 2));
        processInCalls (filter, more, calls);

        juce::AudioBuffer<float> all (16, 3700);
        for (int ch = 0; ch < 16; ++ch)
        {
            all.copyFrom (ch, 0, buffer, ch, 0, 3000);
            all.copyFrom (ch, 3000, more, ch, 0, 700);
        }

        outputs.push_back (all);
    }

    // Bit equality means that neither the glide nor the state may depend on where a call ends.
    for (size_t i = 1; i < outputs.size(); ++i)
        EXPECT_TRUE (channelsEqual (outputs[0], outputs[i], 0, 16)) << "call pattern " << i;
}

TEST (MultichannelIirFilter, ChannelsBeyondTheActiveGroupsAreUntouched)
{
    const auto input = noise (16, 1500, 3);

    juce::AudioBuffer<float> allGroups (input);
    {
        MultichannelIirFilter filter;
        prepare (filter, *lowPassA);
        write (filter, *lowPassB);
        processInCalls (filter, allGroups, { 512 });
    }

    // Includes both ends: with 0 the first comparison covers an empty range and all 16 channels
    // must stay as they were; with 4 it is the other way round.
    for (int active = 0; active <= 4; ++active)
    {
        MultichannelIirFilter filter;
        prepare (filter, *lowPassA);
        // Set after the reset, so the storage is the same in each round and only the number of
        // groups that run differs.
        filter.activeGroups = active;
        write (filter, *lowPassB);

        juce::AudioBuffer<float> buffer (input);
        processInCalls (filter, buffer, { 512 });

        // The active channels must also match the run with all groups, so leaving groups out may
        // not influence the others.
        EXPECT_TRUE (channelsEqual (buffer, allGroups, 0, 4 * active)) << active << " active groups";
        EXPECT_TRUE (channelsEqual (buffer, input, 4 * active, 16)) << active << " active groups";
    }
}

TEST (MultichannelIirFilter, GlideGoesOnWhileNoGroupIsActive)
{
    const auto input = noise (16, 1024, 4);

    // One filter skips 512 samples with no active group; the other filters
    // 512 samples of silence, which leaves its state at zero.
    juce::AudioBuffer<float> skipped (16, 512), silence (16, 512);
    skipped.clear();
    silence.clear();

    MultichannelIirFilter idle, busy;
    prepare (idle, *lowPassA);
    prepare (busy, *lowPassA);
    write (idle, *lowPassB);
    write (busy, *lowPassB);

    idle.activeGroups = 0;
    // Takes 512 of the 1024 glide steps without filtering anything. If the glide paused here, this
    // filter would lag 512 steps behind the other from then on.
    idle.process (skipped);
    busy.process (silence);

    idle.activeGroups = 4;
    // 1024 samples cover the second half of the glide and then 512 samples with the exact target.
    juce::AudioBuffer<float> a (input), b (input);
    idle.process (a);
    busy.process (b);

    EXPECT_TRUE (channelsEqual (a, b, 0, 16));
}

TEST (MultichannelIirFilter, NineChannelsWithFourGroupsFilterOnlyTheirOwnChannels)
{
    const auto input = noise (16, 1200, 5);

    juce::AudioBuffer<float> full (input);
    {
        MultichannelIirFilter filter;
        prepare (filter, *lowPassA);
        write (filter, *lowPassB);
        processInCalls (filter, full, { 512 });
    }

    // Each channel in an allocation of its own, so that a write past the
    // ninth channel or past a channel's end is caught by the sanitizer.
    std::vector<std::vector<float>> channels;
    // Nine channels fill two groups and put a single channel in the third; its other three lanes
    // and the whole fourth group have no channel to read or write.
    for (int ch = 0; ch < 9; ++ch)
        channels.emplace_back (input.getReadPointer (ch), input.getReadPointer (ch) + input.getNumSamples());

    std::vector<float*> pointers;
    for (auto& channel : channels)
        pointers.push_back (channel.data());

    MultichannelIirFilter filter;
    prepare (filter, *lowPassA);
    write (filter, *lowPassB);

    juce::AudioBuffer<float> nine (pointers.data(), 9, 1200);
    processInCalls (filter, nine, { 512 });

    // The nine channels must come out as in the 16-channel run, so the lanes without a channel may
    // not affect those that have one.
    EXPECT_TRUE (channelsEqual (nine, juce::AudioBuffer<float> (full.getArrayOfWritePointers(), 9, 1200), 0, 9));
}

TEST (MultichannelIirFilter, MoreThanFourGroupsRunInBatchesWithTheirOwnState)
{
    // Channels 16 to 19 repeat channels 0 to 3, so they must come out alike.
    auto input = noise (20, 1500, 13);
    // Makes the fifth group's input identical to the first group's. A difference in the output
    // would then come from shared state or from a glide advanced once more for the second batch.
    for (int ch = 16; ch < 20; ++ch)
        input.copyFrom (ch, 0, input, ch - 16, 0, 1500);

    juce::AudioBuffer<float> sixteen (16, 1500);
    for (int ch = 0; ch < 16; ++ch)
        sixteen.copyFrom (ch, 0, input, ch, 0, 1500);

    MultichannelIirFilter four, five;
    prepare (four, *lowPassA, 4);
    prepare (five, *lowPassA, 5);
    write (four, *lowPassB);
    write (five, *lowPassB);

    juce::AudioBuffer<float> twenty (input);
    processInCalls (four, sixteen, { 512 });
    processInCalls (five, twenty, { 512 });

    EXPECT_TRUE (channelsEqual (juce::AudioBuffer<float> (twenty.getArrayOfWritePointers(), 16, 1500), sixteen, 0, 16));
    // The pointer offset of 16 makes a four-channel view of the fifth group, compared with the
    // first group of the other filter.
    EXPECT_TRUE (channelsEqual (juce::AudioBuffer<float> (twenty.getArrayOfWritePointers() + 16, 4, 1500),
                                juce::AudioBuffer<float> (sixteen.getArrayOfWritePointers(), 4, 1500), 0, 4));
}

//==============================================================================
struct SeriesCase
{
    int numChannels;
    std::vector<int> activeGroups;     // one entry per stage
    // Used in turn until the input is used up. An entry may be 0 for an empty call as long as
    // another is positive.
    std::vector<int> callLengths;
};

void PrintTo (const SeriesCase& c, std::ostream* os)
{
    *os << c.numChannels << " channels, groups";
    for (auto g : c.activeGroups) *os << " " << g;
    *os << ", calls";
    for (auto n : c.callLengths) *os << " " << n;
}

class MultichannelIirFilterSeries : public ::testing::TestWithParam<SeriesCase> {};

// The series path against one process call per filter, bit for bit, with a
// glide under way in every stage and a second change in the middle.
TEST_P (MultichannelIirFilterSeries, GivesTheOutputOfOneCallPerFilter)
{
    const auto c = GetParam();
    const auto numStages = c.activeGroups.size();
    const auto input = noise (c.numChannels, 2500, 21);
    // Each stage moves from its own start to a different target, so stages run in the wrong order
    // or with each other's sets would show. A fourth stage uses the first pair again, through i %
    // 3.
    const Coefficients::Ptr starts[] { lowPassA, lowPassB, lowPassC }, targets[] { lowPassC, lowPassA, lowPassB };

    // Two chains of identically set up filters. The stage list keeps raw pointers, which stay
    // valid while the vectors grow because each filter has an allocation of its own.
    std::vector<std::unique_ptr<MultichannelIirFilter>> single, series;
    std::vector<MultichannelIirFilter*> stages;

    for (size_t i = 0; i < numStages; ++i)
    {
        for (auto* filters : { &single, &series })
        {
            filters->push_back (std::make_unique<MultichannelIirFilter>());
            prepare (*filters->back(), *starts[i % 3]);
            filters->back()->activeGroups = c.activeGroups[i];
            // Written after the reset, so that each stage is about to glide when the first call
            // arrives.
            write (*filters->back(), *targets[i % 3]);
        }

        stages.push_back (series.back().get());
    }

    juce::AudioBuffer<float> one (input), all (input);
    int start = 0;

    for (size_t call = 0; start < input.getNumSamples(); ++call)
    {
        const auto length = juce::jmin (c.callLengths[call % c.callLengths.size()], input.getNumSamples() - start);
        juce::AudioBuffer<float> a (one.getArrayOfWritePointers(), c.numChannels, start, length);
        juce::AudioBuffer<float> b (all.getArrayOfWritePointers(), c.numChannels, start, length);

        // Before the third call each stage is sent back to its start set. How far the first glide
        // has come depends on the case: 666 steps with calls of 333, 1000 with 700 and 300, and
        // all 1024 with 512.
        if (call == 2)
            for (size_t i = 0; i < numStages; ++i)
            {
                write (*single[i], *starts[i % 3]);
                write (*series[i], *starts[i % 3]);
            }

        // The reference: each filter finishes the whole stretch before the next one sees it.
        for (auto& filter : single)
            filter->process (a);

        MultichannelIirFilter::processInSeries (stages.data(), (int) stages.size(), b);
        start += length;
    }

    EXPECT_TRUE (channelsEqual (one, all, 0, c.numChannels));
    // Guards against both routes doing nothing. The first group is looked at because in each case
    // at least one stage has it active.
    EXPECT_FALSE (channelsEqual (all, input, 0, juce::jmin (4, c.numChannels)));   // something was filtered
}

INSTANTIATE_TEST_SUITE_P (Stages, MultichannelIirFilterSeries, ::testing::Values (
    SeriesCase { 16, { 4, 4, 4 }, { 512 } },
    SeriesCase { 16, { 4, 2, 3, 1 }, { 100, 412, 1, 0, 511 } },
    SeriesCase { 16, { 1, 0, 4 }, { 700, 300 } },             // longer than prepared, a stage with no group
    SeriesCase { 9, { 4, 3 }, { 512, 256 } },                 // lanes on scratch
    SeriesCase { 16, { 4 }, { 333 } }));

TEST (MultichannelIirFilter, InterleavedBlocksAreFilteredLikeTheBuffer)
{
    using Register = MultichannelIirFilter::Register;
    constexpr int numSamples = 700, groups = 4;
    const auto input = noise (16, numSamples, 22);

    // The reference: the buffer path, three groups active, gliding.
    MultichannelIirFilter reference;
    prepare (reference, *lowPassA);
    reference.activeGroups = 3;
    write (reference, *lowPassB);
    juce::AudioBuffer<float> expected (input);
    processInCalls (reference, expected, { 512 });

    juce::HeapBlock<char> sourceStorage, destinationStorage;
    // A block channel here is one group: each register holds the same sample of four buffer
    // channels, so four block channels carry 16.
    juce::dsp::AudioBlock<Register> source (sourceStorage, groups, numSamples), destination (destinationStorage, groups, numSamples);
    destination.clear();

    for (int g = 0; g < groups; ++g)
    {
        // Lane k of group g is buffer channel 4 * g + k, so group 2 holds channels 8 to 11.
        const float* lanes[] { input.getReadPointer (4 * g), input.getReadPointer (4 * g + 1),
                               input.getReadPointer (4 * g + 2), input.getReadPointer (4 * g + 3) };
        MultichannelIirFilter::interleaveLanes (lanes, source.getChannelPointer ((size_t) g), numSamples);
    }

    // The way back from registers to a 16-channel buffer, so that the results can be compared
    // channel by channel.
    const auto deinterleaved = [&] (const juce::dsp::AudioBlock<Register>& block)
    {
        juce::AudioBuffer<float> buffer (16, numSamples);

        for (int g = 0; g < groups; ++g)
        {
            float* lanes[] { buffer.getWritePointer (4 * g), buffer.getWritePointer (4 * g + 1),
                             buffer.getWritePointer (4 * g + 2), buffer.getWritePointer (4 * g + 3) };
            MultichannelIirFilter::deinterleaveLanes (block.getChannelPointer ((size_t) g), lanes, numSamples);
        }

        return buffer;
    };

    // Out of place, in calls that do not follow the prepared block size: the
    // source stays as it was, the fourth group is copied.
    MultichannelIirFilter outOfPlace;
    prepare (outOfPlace, *lowPassA);
    outOfPlace.activeGroups = 3;
    write (outOfPlace, *lowPassB);

    // Runs as 300, 300 and 100 samples. The glide and the state have to carry on across these
    // calls as they do in the buffer path.
    for (int start = 0; start < numSamples; start += 300)
    {
        const auto length = (size_t) juce::jmin (300, numSamples - start);
        outOfPlace.process (source.getSubBlock ((size_t) start, length), destination.getSubBlock ((size_t) start, length));
    }

    // In channels 12 to 15 `expected` still holds the input, since only three groups were active.
    // As the destination was cleared, equality there shows that the inactive group was copied.
    EXPECT_TRUE (channelsEqual (deinterleaved (destination), expected, 0, 16));
    EXPECT_TRUE (channelsEqual (deinterleaved (source), input, 0, 16));

    // In place.
    MultichannelIirFilter inPlace;
    prepare (inPlace, *lowPassA);
    inPlace.activeGroups = 3;
    write (inPlace, *lowPassB);
    // One call of 700 samples, longer than the 512 prepared. It overwrites the source, so it has
    // to follow the check that the source was left alone.
    inPlace.process (source, source);

    EXPECT_TRUE (channelsEqual (deinterleaved (source), expected, 0, 16));
}

TEST (MultichannelIirFilter, ZeroSampleCallTakesNoGlideStep)
{
    const auto input = noise (16, 1200, 6);

    MultichannelIirFilter withEmptyCall, without;
    prepare (withEmptyCall, *lowPassA);
    prepare (without, *lowPassA);
    write (withEmptyCall, *lowPassB);
    write (without, *lowPassB);

    juce::AudioBuffer<float> empty (16, 0);
    // The first call after the change has no samples. It may notice the new set, but a step taken
    // here would put this filter one step ahead of the other for the whole glide.
    withEmptyCall.process (empty);

    juce::AudioBuffer<float> a (input), b (input);
    processInCalls (withEmptyCall, a, { 512 });
    processInCalls (without, b, { 512 });

    EXPECT_TRUE (channelsEqual (a, b, 0, 16));
}

TEST (MultichannelIirFilter, ResetMidGlideClearsTheStateAndFollowsTheSet)
{
    MultichannelIirFilter filter;
    prepare (filter, *lowPassA);
    write (filter, *lowPassB);

    auto before = noise (16, 300, 7);
    filter.process (before);
    // The second set is already written and 300 glide steps are done. The reset has to drop both
    // the state and the rest of the path and continue with that set.
    filter.reset();

    // Channel 0 stays silent (a state left over would show), channel 1
    // takes an impulse at once, channel 2 after the glide's count ran out.
    juce::AudioBuffer<float> buffer (16, 1200);
    buffer.clear();
    buffer.setSample (1, 0, 1.0f);
    buffer.setSample (2, 800, 1.0f);
    processInCalls (filter, buffer, { 512 });

    // A silent input can only give exact zeros if nothing of the noise is left in the state.
    for (int i = 0; i < 1200; ++i)
        ASSERT_EQ (buffer.getSample (0, i), 0.0f) << i;

    const auto targetSet = ref::setOf (*lowPassB);
    // The model gets the same set for each sample: after the reset nothing may move any more. Only
    // closeness is asked for this early.
    EXPECT_LT (maxDeviation (buffer, 1, 0, modelResponse ([&] (int) { return targetSet; }, 0, 400)), outputTolerance);
    // With the 300 samples before the reset, sample 800 lies 1100 samples after the glide began,
    // past its 1024 steps, so the exact set is required here.
    EXPECT_EQ (samples (buffer, 2, 800, 400), ref::floatResponse (ref::floatsOf (*lowPassB), unitImpulse (400)));
}

//==============================================================================
// Sets outside the quotient form's domain.
TEST (MultichannelIirFilter, GlideFromTheIdentityAndFromZeroConstantTermsStaysFinite)
{
    // A first-order section written as a biquad: b2 and a2 are 0, which puts one zero and one pole
    // at the origin.
    const std::array<float, 5> firstOrderAsBiquad { 0.2f, 0.2f, 0.0f, -0.6f, 0.0f };
    const std::array<float, 5> identity { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };

    for (const auto& from : { identity, firstOrderAsBiquad })
    {
        MultichannelIirFilter filter;
        ref::assign (*filter.coefficients, from);
        filter.spec = { 48000.0, 512, 4 };
        filter.activeGroups = 4;
        filter.reset();

        write (filter, *lowPassA);

        juce::AudioBuffer<float> buffer (16, 3000);
        buffer.clear();
        buffer.setSample (0, 200, 1.0f);
        // 3000 samples take the glide to its end, so the way back starts from a set that was
        // copied and not from one in mid-glide.
        processInCalls (filter, buffer, { 512 });

        // And back again: the finished glide left finite roots behind.
        ref::assign (*filter.coefficients, from);
        juce::AudioBuffer<float> back (16, 1000);
        back.clear();
        back.setSample (0, 100, 1.0f);
        // The way back is compared from sample 100 to 499, well within its 1024 steps.
        processInCalls (filter, back, { 512 });

        const ref::Set fromSet { from[0], from[1], from[2], from[3], from[4] };
        const auto fromRoots = ref::rootsOf (fromSet);
        const auto glideThere = [&] (int n) { return ref::glideSet (fromRoots, ref::setOf (*lowPassA), n + 1, rampLength); };
        const auto glideBack  = [&] (int n) { return ref::glideSet (ref::rootsOf (ref::setOf (*lowPassA)), fromSet, n + 1, rampLength); };

        EXPECT_LT (maxDeviation (buffer, 0, 200, modelResponse (glideThere, 200, 400)), outputTolerance);
        EXPECT_LT (maxDeviation (back, 0, 100, modelResponse (glideBack, 100, 400)), outputTolerance);
    }
}

TEST (MultichannelIirFilter, SetWithoutGainIsJumpedToAndLeftByAJump)
{
    // With b0 = 0 the zeros are not defined, so there is no path for a glide in either direction.
    const std::array<float, 5> zeroGain { 0.0f, 0.5f, 0.25f, -0.5f, 0.2f };

    MultichannelIirFilter filter;
    prepare (filter, *lowPassA);

    ref::assign (*filter.coefficients, zeroGain);
    juce::AudioBuffer<float> buffer (16, 200);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    filter.process (buffer);
    // The impulse sits on the very first sample, so equal bits mean that the new set was in use at
    // once.
    EXPECT_EQ (samples (buffer, 0, 0, 200), ref::floatResponse (zeroGain, unitImpulse (200)));

    write (filter, *lowPassB);
    juce::AudioBuffer<float> next (16, 200);
    next.clear();
    // Channel 1 is used this time because it has only seen silence. Channel 0 may still be ringing
    // from its impulse, which would hide the clean response.
    next.setSample (1, 0, 1.0f);
    filter.process (next);
    EXPECT_EQ (samples (next, 1, 0, 200), ref::floatResponse (ref::floatsOf (*lowPassB), unitImpulse (200)));
}

TEST (MultichannelIirFilter, SetThatIsNotANumberIsIgnored)
{
    const auto input = noise (16, 2000, 8);

    MultichannelIirFilter withNaN, without;
    prepare (withNaN, *lowPassA);
    prepare (without, *lowPassA);
    write (withNaN, *lowPassB);
    write (without, *lowPassB);

    juce::AudioBuffer<float> a (input), b (input);
    // Three stretches of one buffer: 500 samples of glide, 500 with the broken set in place and
    // 1000 after the next valid one.
    juce::AudioBuffer<float> a1 (a.getArrayOfWritePointers(), 16, 0, 500), b1 (b.getArrayOfWritePointers(), 16, 0, 500);
    withNaN.process (a1);
    without.process (b1);

    // A NaN set mid-glide, then a valid one again.
    auto broken = ref::floatsOf (*lowPassC);
    broken[3] = std::numeric_limits<float>::quiet_NaN();
    ref::assign (*withNaN.coefficients, broken);

    juce::AudioBuffer<float> a2 (a.getArrayOfWritePointers(), 16, 500, 500), b2 (b.getArrayOfWritePointers(), 16, 500, 500);
    // The broken set must neither stop nor redirect the glide under way: it goes on from step 500
    // to step 1000, just as in the other filter.
    withNaN.process (a2);
    without.process (b2);

    // Both filters now start the next glide at the same sample, and they agree only if their roots
    // were still the same.
    write (withNaN, *lowPassC);
    write (without, *lowPassC);
    juce::AudioBuffer<float> a3 (a.getArrayOfWritePointers(), 16, 1000, 1000), b3 (b.getArrayOfWritePointers(), 16, 1000, 1000);
    processInCalls (withNaN, a3, { 512 });
    processInCalls (without, b3, { 512 });

    EXPECT_TRUE (channelsEqual (a, b, 0, 16));
}

//==============================================================================
TEST (MultichannelIirFilter, OtherOrdersAreTakenAtOnceFromACleanState)
{
    const auto firstOrder = Coefficients::makeFirstOrderLowPass (48000.0, 2000.0);
    // JUCE's constructor takes the numerator first and then the denominator, here four values
    // each. The leading 1.0f of the second half is a0.
    const Coefficients::Ptr thirdOrder (new Coefficients (0.1f, 0.3f, 0.3f, 0.1f, 1.0f, -0.6f, 0.3f, -0.05f));

    for (const auto& set : { firstOrder, thirdOrder })
    {
        MultichannelIirFilter filter;
        prepare (filter, *lowPassA);
        write (filter, *lowPassB);

        auto before = noise (16, 300, 9);
        // Leaves the filter 300 steps into a glide and with a state full of noise, so that the
        // change of order has something to discard.
        filter.process (before);

        *filter.coefficients = *set;
        juce::AudioBuffer<float> buffer (16, 300);
        buffer.clear();
        buffer.setSample (0, 0, 1.0f);
        filter.process (buffer);

        // JUCE's own filter as the reference for the other orders.
        juce::dsp::IIR::Filter<float> reference (set);
        // The filter flushes denormals while it processes, so the reference has to run in the same
        // mode for its decaying tail to match bit for bit.
        juce::ScopedNoDenormals noDenormals;
        std::vector<float> expected;
        for (int i = 0; i < 300; ++i)
            expected.push_back (reference.processSample (i == 0 ? 1.0f : 0.0f));

        // The reference starts with an empty state, so equality also shows that the old state was
        // cleared when the order changed.
        EXPECT_EQ (samples (buffer, 0, 0, 300), expected) << "order " << set->getFilterOrder();

        // And back to second order, again at once.
        write (filter, *lowPassC);
        juce::AudioBuffer<float> back (16, 300);
        back.clear();
        back.setSample (1, 0, 1.0f);
        filter.process (back);
        // Going back to second order is a jump as well, as the previous set has no roots a biquad
        // could glide from.
        EXPECT_EQ (samples (back, 1, 0, 300), ref::floatResponse (ref::floatsOf (*lowPassC), unitImpulse (300)));
    }
}

TEST (MultichannelIirFilter, ProcessBeforeResetTouchesNothing)
{
    const auto input = noise (16, 256, 10);
    juce::AudioBuffer<float> buffer (input);

    MultichannelIirFilter filter;
    filter.activeGroups = 4;
    // reset() has not been called, so nothing is prepared for the four groups asked for. The call
    // has to return with the buffer as it was.
    filter.process (buffer);

    EXPECT_TRUE (channelsEqual (buffer, input, 0, 16));
}

TEST (MultichannelIirFilter, ActiveGroupsAboveThePreparedCountFilterOnlyThePreparedGroups)
{
    const auto input = noise (16, 1200, 11);

    juce::AudioBuffer<float> expected (input);
    {
        MultichannelIirFilter filter;
        prepare (filter, *lowPassA, 2);
        write (filter, *lowPassB);
        processInCalls (filter, expected, { 512 });
    }

    MultichannelIirFilter filter;
    prepare (filter, *lowPassA, 2);
    // Raised after the reset, which prepared two groups. The filter has to limit itself to those
    // and not reach for state it does not have.
    filter.activeGroups = 4;
    write (filter, *lowPassB);

    juce::AudioBuffer<float> buffer (input);
    processInCalls (filter, buffer, { 512 });

    EXPECT_TRUE (channelsEqual (buffer, expected, 0, 16));
    // Two groups are channels 0 to 7, so channels 8 to 15 must still be the input.
    EXPECT_TRUE (channelsEqual (buffer, input, 8, 16));
}

TEST (MultichannelIirFilter, ResetWithMoreGroupsRegrowsTheStorage)
{
    const auto input = noise (16, 1500, 12);

    juce::AudioBuffer<float> expected (input);
    {
        MultichannelIirFilter filter;
        prepare (filter, *lowPassA, 4, 512);
        write (filter, *lowPassB);
        processInCalls (filter, expected, { 512 });
    }

    // Same order throughout, first one group of 64 samples, then four of 512.
    MultichannelIirFilter filter;
    prepare (filter, *lowPassA, 1, 64);
    // The second reset needs room for more groups and longer blocks although the filter order is
    // unchanged, so growing the storage cannot depend on a change of order.
    prepare (filter, *lowPassA, 4, 512);
    write (filter, *lowPassB);

    juce::AudioBuffer<float> buffer (input);
    processInCalls (filter, buffer, { 512 });

    EXPECT_TRUE (channelsEqual (buffer, expected, 0, 16));
}

//==============================================================================
TEST (MultichannelIirFilter, FloatingPointModeIsRestoredAndDenormalsFlushedInside)
{
    // Switches denormal numbers on for this thread first. If they were already being flushed, the
    // test could not tell what the filter does by itself.
    juce::FloatVectorOperations::disableDenormalisedNumberSupport (false);
    const auto modeBefore = floatingPointControl();

    // The identity passes every sample as it is, unless a denormal input is
    // read as zero.
    MultichannelIirFilter filter;
    // The coefficients stay as constructed, and the test relies on that set being the identity.
    filter.spec = { 48000.0, 64, 4 };
    filter.activeGroups = 4;
    filter.reset();

    // About 1.4e-42, far below the smallest normal float of about 1.2e-38. Being volatile, it is
    // read at run time, so the check below uses the current mode and not a result computed by the
    // compiler.
    const volatile float denormal = std::numeric_limits<float>::denorm_min() * 1000.0f;
    ASSERT_NE (denormal * 1.0f, 0.0f);

    juce::AudioBuffer<float> buffer (16, 64);
    for (int ch = 0; ch < 16; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), denormal, 64);

    filter.process (buffer);

    EXPECT_EQ (floatingPointControl(), modeBefore);
    // The output is exactly zero although the input was not, so flushing was on during the call,
    // while the line above shows that the caller's mode came back.
    EXPECT_EQ (buffer.getMagnitude (0, 64), 0.0f);
}

TEST (MultichannelIirFilter, AnOverflowedStateIsReportedAndClearingItRestartsFromSilence)
{
    // A double pole at 1.5: the state grows by half every sample and
    // overflows after about 220 samples of a unit impulse, mid-block.
    const Coefficients unstable (1.0f, 0.0f, 0.5f, 1.0f, -3.0f, 2.25f);

    MultichannelIirFilter filter, reference;
    prepare (filter, unstable);
    prepare (reference, unstable);

    auto impulse = [] (int channel)
    {
        juce::AudioBuffer<float> buffer (16, 160);
        buffer.clear();
        buffer.setSample (channel, 0, 1.0f);
        return buffer;
    };

    EXPECT_FALSE (filter.hasNonFiniteState());

    for (int block = 0; block < 2; ++block)
    {
        auto buffer = impulse (5);
        filter.process (buffer);
    }

    EXPECT_TRUE (filter.hasNonFiniteState());

    // Cleared, it goes on from silence with the same set, as a filter that
    // never ran does: the same growing response, finite for 160 samples.
    filter.clearState();
    EXPECT_FALSE (filter.hasNonFiniteState());

    auto output = impulse (9), expected = impulse (9);
    filter.process (output);
    reference.process (expected);

    EXPECT_TRUE (channelsEqual (output, expected, 0, 16));
    EXPECT_FALSE (filter.hasNonFiniteState());
    EXPECT_GT (output.getSample (9, 159), 1.0e20f);
}
