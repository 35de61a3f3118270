/*
 * Checks a mono IIR filter against reference models: a double-precision glide model within a
 * tolerance while the set changes, and float recursions or a second filter, compared exactly,
 * elsewhere. The helpers fix the order of calls: makeFilter leaves a filter settled on a set,
 * write then stores a target in the coefficients the filter already holds, and the next process
 * call picks up the change. The last tests cover changes of order, sets that are not finite,
 * allocations, and two filters run in one pass.
 */
#include "../shared/RootGlideReference.h"

#include "AllocationCounter.h"
#include "TestSignals.h"
#include "dsp/MonoIirFilter.h"

#include <gtest/gtest.h>

namespace ref = RootGlideReference;

namespace
{
    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    // Float recursion against the double model on unit impulses.
    constexpr double outputTolerance = 1.0e-6;

    void write (MonoIirFilter& filter, const Coefficients& set)
    {
        // The values go into the object behind the filter's pointer. The pointer stays the same,
        // so the filter has to notice the new set by its values at the next process call.
        ref::assign (*filter.coefficients, ref::floatsOf (set));
    }

    /** Built as the de-esser builds it, then prepared with a set and a glide length. */
    std::unique_ptr<MonoIirFilter> makeFilter (const Coefficients& set, int rampLength = 1024)
    {
        // The 20 Hz low pass is only there to construct the filter. The reset comes after the
        // write so that the requested set counts as the current one; without it, the first process
        // call would glide from 20 Hz and the exact comparisons would fail.
        auto filter = std::make_unique<MonoIirFilter> (Coefficients::makeLowPass (44100.0, 20.0));
        write (*filter, set);
        filter->rampLength = rampLength;
        filter->reset (0.0f);
        return filter;
    }

    // Filters the vector in place as one block. How a test divides its samples into calls matters,
    // because the filter snaps small states to zero at the end of a call.
    void process (MonoIirFilter& filter, std::vector<float>& samples)
    {
        float* channels[] = { samples.data() };
        juce::dsp::AudioBlock<float> block (channels, 1, samples.size());
        filter.process (juce::dsp::ProcessContextReplacing<float> (block));
    }

    // The position must lie below the length, since the write is not range-checked.
    std::vector<float> impulseAt (size_t position, size_t length)
    {
        std::vector<float> v (length, 0.0f);
        v[position] = 1.0f;
        return v;
    }

    std::vector<float> unitImpulse (size_t length)    { return impulseAt (0, length); }

    // A copy of any stretch, not only the end: from + length must not exceed the size of v.
    std::vector<float> tail (const std::vector<float>& v, size_t from, size_t length)
    {
        return { v.begin() + (std::ptrdiff_t) from, v.begin() + (std::ptrdiff_t) (from + length) };
    }

    // The same seed gives the same samples, so a failure can be repeated.
    std::vector<float> noise (size_t length, int seed)
    {
        juce::Random random (seed);
        std::vector<float> v (length);
        for (auto& x : v)
            x = test_signals::noise (random);
        return v;
    }

    // The single-channel filter leaves the floating-point mode alone, so the
    // references run with denormals as the test thread has them.
    std::vector<float> floatResponse (const std::array<float, 5>& set, const std::vector<float>& input)
    {
        return ref::floatResponse (set, input, false);
    }

    unsigned floatingPointControl()
    {
       #if JUCE_USE_SSE_INTRINSICS
        return _mm_getcsr() & ~0x3fu;   // without the sticky exception flags
       #else
        // Without SSE the value covers the denormal setting alone, as 1 or 0.
        return juce::FloatVectorOperations::areDenormalsDisabled() ? 1u : 0u;
       #endif
    }

    // Tests share these two sets. makeFilter and write copy their values into the filter's own
    // coefficients, so a later write to a filter leaves them as they are.
    const auto lowPassA = ref::lowPass (1000.0f);
    const auto lowPassB = ref::lowPass (6000.0f);
}

//==============================================================================
struct RampCase
{
    double sampleRate;
    int rampLength;   // what the de-esser sets: round (rate × 1024 / 44100)
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RampCase.
void PrintTo (const RampCase& c, std::ostream* os) { *os << c.sampleRate << " Hz"; }

class MonoIirFilterGlide : public ::testing::TestWithParam<RampCase> {};

// A fresh filter per impulse position: its response shows the sets in use
// from that sample on. Each run is one call, so no block end snaps the tail.
TEST_P (MonoIirFilterGlide, GlideLastsTheOwnersRampLengthThenUsesTheExactSet)
{
    const auto [sampleRate, rampLength] = GetParam();
    // Guards the table against mistyped lengths: 48000 × 1024 / 44100 = 1114.56 gives 1115, and
    // 96000 Hz gives 2229.12, so 2229.
    ASSERT_EQ (juce::roundToInt (sampleRate * 1024.0 / 44100.0), rampLength);

    const auto a = ref::lowPass (1000.0f, sampleRate);
    const auto b = ref::lowPass (6000.0f, sampleRate);
    constexpr size_t responseLength = 300;

    const auto fromRoots = ref::rootsOf (ref::setOf (*a));
    const auto target = ref::setOf (*b);

    // The first glide sample, the middle, the last step and the first sample after the glide: 0,
    // 512, 1023 and 1024 at 44100 Hz.
    for (const auto position : { 0, rampLength / 2, rampLength - 1, rampLength })
    {
        auto filter = makeFilter (*a, rampLength);
        write (*filter, *b);

        // Silence before the impulse keeps the zero states at zero while the glide advances, so
        // the model below can start with clean states at the impulse.
        auto samples = impulseAt ((size_t) position, (size_t) position + responseLength);
        process (*filter, samples);
        const auto response = tail (samples, (size_t) position, responseLength);

        if (position == rampLength)
        {
            // Compared exactly: a set rebuilt from its roots would differ from the written one by
            // rounding, so this shows that the target's own values are in use.
            EXPECT_EQ (response, floatResponse (ref::floatsOf (*b), unitImpulse (responseLength)))
                << "sample " << position + 1 << " uses the exact set";
            continue;
        }

        ref::Biquad model;
        double deviation = 0.0;

        for (size_t i = 0; i < responseLength; ++i)
        {
            const auto n = position + (int) i;
            // Steps count from 1: sample 0 has already moved one step, and sample rampLength - 1
            // takes the last one. With the impulse at 1023 of 1024, i = 0 asks for step 1024 and i
            // = 1 for step 1025, past the end of the glide.
            const auto y = model.process (i == 0 ? 1.0 : 0.0, ref::glideSet (fromRoots, target, n + 1, rampLength));
            deviation = std::max (deviation, std::abs (y - (double) response[i]));
        }

        EXPECT_LT (deviation, outputTolerance) << "impulse at " << position;
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, MonoIirFilterGlide,
                          ::testing::Values (RampCase { 44100.0, 1024 }, RampCase { 48000.0, 1115 },
                                             RampCase { 96000.0, 2229 }));

TEST (MonoIirFilter, RampLengthBelowOneIsOne)
{
    for (const auto rampLength : { 0, -5 })
    {
        auto first = makeFilter (*lowPassA, rampLength);
        write (*first, *lowPassB);
        auto atOnce = unitImpulse (100);
        process (*first, atOnce);

        // One step reaches the target roots, the next sample has the exact set.
        auto second = makeFilter (*lowPassA, rampLength);
        write (*second, *lowPassB);
        auto afterOne = impulseAt (1, 101);
        process (*second, afterOne);

        for (auto y : atOnce)
            ASSERT_TRUE (std::isfinite (y));

        // With zero states, the first output for a unit impulse is b0 of the set in use. That set
        // comes from the roots here, hence a tolerance where the next sample is compared exactly.
        EXPECT_NEAR (atOnce[0], ref::floatsOf (*lowPassB)[0], 1.0e-7);
        EXPECT_EQ (tail (afterOne, 1, 100), floatResponse (ref::floatsOf (*lowPassB), unitImpulse (100)));
    }
}

//==============================================================================
struct SnapCase
{
    float state;
    float expected;
};

class MonoIirFilterSnap : public ::testing::TestWithParam<SnapCase> {};

TEST_P (MonoIirFilterSnap, StatesWithinTenToTheMinus8AreZeroAfterABlock)
{
    const auto [state, expected] = GetParam();
    auto filter = makeFilter (*lowPassA);

    // A silent sample outputs the first state value as it stands.
    filter->reset (state);
    // The empty call is the block whose end snaps the states. Without it, the silent sample would
    // show the state before any snap, for example 1.0e-8 instead of 0.
    std::vector<float> empty, silent { 0.0f };
    process (*filter, empty);
    process (*filter, silent);

    EXPECT_EQ (silent[0], expected);
}

// The limit itself snaps: 1.0e-8 becomes 0 with either sign, while 2.0e-8 passes unchanged.
INSTANTIATE_TEST_SUITE_P (Values, MonoIirFilterSnap,
                          ::testing::Values (SnapCase { 1.0e-8f, 0.0f }, SnapCase { -1.0e-8f, 0.0f },
                                             SnapCase { 5.0e-9f, 0.0f }, SnapCase { 2.0e-8f, 2.0e-8f },
                                             SnapCase { -2.0e-8f, -2.0e-8f }));

TEST (MonoIirFilter, ResetToAValueSetsEveryStateValue)
{
    auto filter = makeFilter (*lowPassA);
    filter->reset (0.5f);

    std::vector<float> samples { 1.0f, 0.0f, 0.0f, 0.0f };
    process (*filter, samples);

    // The five values are b0, b1, b2, a1, a2 with a0 = 1.
    const auto c = ref::floatsOf (*lowPassA);
    float s0 = 0.5f, s1 = 0.5f;
    for (size_t i = 0; i < 4; ++i)
    {
        const auto x = i == 0 ? 1.0f : 0.0f;
        const auto y = c[0] * x + s0;
        // s0 takes the old s1, so it must be updated first. This is also how the second state's
        // 0.5 reaches the output, one sample later.
        s0 = c[1] * x - c[3] * y + s1;
        s1 = c[2] * x - c[4] * y;
        EXPECT_EQ (samples[i], y) << i;
    }

    EXPECT_EQ (samples[0], c[0] + 0.5f);
}

TEST (MonoIirFilter, FiltersChannelZeroOfItsBlockOnly)
{
    const auto input = noise (600, 1);
    std::vector<std::vector<float>> channels { input, input, input };
    float* pointers[] = { channels[0].data(), channels[1].data(), channels[2].data() };

    auto filter = makeFilter (*lowPassA);
    juce::dsp::AudioBlock<float> block (pointers, 3, 600);
    filter->process (juce::dsp::ProcessContextReplacing<float> (block));

    EXPECT_EQ (channels[0], floatResponse (ref::floatsOf (*lowPassA), input));
    EXPECT_EQ (channels[1], input);
    EXPECT_EQ (channels[2], input);
}

TEST (MonoIirFilter, SubBlocksFilterTheirOwnSamplesAndCarryTheState)
{
    const auto input = noise (1000, 2);

    // The 600 samples are shorter than the 1024-sample glide, so the cuts fall inside it: the
    // pieces must carry on the glide's position as well as the states.
    auto whole = makeFilter (*lowPassA);
    write (*whole, *lowPassB);
    auto expected = tail (input, 100, 600);
    process (*whole, expected);

    auto pieces = makeFilter (*lowPassA);
    write (*pieces, *lowPassB);
    auto samples = input;
    float* channels[] = { samples.data() };
    juce::dsp::AudioBlock<float> block (channels, 1, samples.size());

    for (const auto& [start, length] : { std::pair<size_t, size_t> { 100, 250 }, { 350, 1 }, { 351, 349 } })
    {
        // A sub-block refers to the same memory, so the results land in samples and its borders
        // can be checked for stray writes.
        auto subBlock = block.getSubBlock (start, length);
        pieces->process (juce::dsp::ProcessContextReplacing<float> (subBlock));
    }

    EXPECT_EQ (tail (samples, 0, 100), tail (input, 0, 100));
    EXPECT_EQ (tail (samples, 100, 600), expected);
    EXPECT_EQ (tail (samples, 700, 300), tail (input, 700, 300));
}

//==============================================================================
TEST (MonoIirFilter, ConstructorPreparesTheStateForItsSet)
{
    const auto set = Coefficients::makeLowPass (44100.0, 20.0);
    // No write or reset follows, so the constructor alone must make the set current and clear the
    // states.
    MonoIirFilter filter (set);

    auto samples = unitImpulse (256);
    process (filter, samples);

    EXPECT_EQ (samples, floatResponse (ref::floatsOf (*set), unitImpulse (256)));
}

TEST (MonoIirFilter, OtherOrdersAreTakenAtOnceFromACleanState)
{
    const auto firstOrder = Coefficients::makeFirstOrderLowPass (48000.0, 2000.0);
    const Coefficients::Ptr thirdOrder (new Coefficients (0.1f, 0.3f, 0.3f, 0.1f, 1.0f, -0.6f, 0.3f, -0.05f));

    for (const auto& set : { firstOrder, thirdOrder })
    {
        auto filter = makeFilter (*lowPassA);
        write (*filter, *lowPassB);
        auto before = noise (300, 3);
        // Leaves the filter 300 samples into a 1024-sample glide with states that are not zero, so
        // the change of order has both to discard.
        process (*filter, before);

        *filter->coefficients = *set;

        // Several calls: the copies took the new set's size, so no change is
        // seen again and nothing glides.
        juce::dsp::IIR::Filter<float> reference (set);
        for (int call = 0; call < 3; ++call)
        {
            auto samples = call == 0 ? unitImpulse (100) : noise (100, call);
            std::vector<float> expected;
            // The reference has to read the input before the filter overwrites it in place.
            for (auto x : samples)
                expected.push_back (reference.processSample (x));

            process (*filter, samples);
            EXPECT_EQ (samples, expected) << "order " << set->getFilterOrder() << ", call " << call;
            // processSample does not snap the states by itself; this matches what the filter does
            // at the end of each call.
            reference.snapToZero();
        }

        // Going back to second order is a change of order too: the set applies from the first
        // sample, with no trace of the noise before.
        write (*filter, *lowPassB);
        auto back = unitImpulse (100);
        process (*filter, back);
        EXPECT_EQ (back, floatResponse (ref::floatsOf (*lowPassB), unitImpulse (100)));
    }
}

TEST (MonoIirFilter, SetThatIsNotFiniteIsIgnored)
{
    const auto input = noise (1500, 4);
    auto withNaN = makeFilter (*lowPassA);
    auto without = makeFilter (*lowPassA);
    // Both filters start the same glide. The broken set arrives after 500 of its 1024 samples, so
    // ignoring it must neither stop nor restart the glide, which ends within the third stretch.
    write (*withNaN, *lowPassB);
    write (*without, *lowPassB);

    auto a = tail (input, 0, 500), b = a;
    process (*withNaN, a);
    process (*without, b);

    // Of the same order, and of another order (which would otherwise reset
    // the filter at every call).
    auto broken = ref::floatsOf (*ref::lowPass (3000.0f));
    broken[1] = std::numeric_limits<float>::quiet_NaN();
    ref::assign (*withNaN->coefficients, broken);

    auto c = tail (input, 500, 500), d = c;
    process (*withNaN, c);
    process (*without, d);

    *withNaN->coefficients = Coefficients (std::numeric_limits<float>::infinity(), 0.0f, 1.0f, 0.0f);
    auto e = tail (input, 1000, 250), f = e;
    // A second call with the broken set still in place, as it must be ignored each time it is
    // seen.
    auto g = tail (input, 1250, 250), h = g;
    process (*withNaN, e);
    process (*without, f);
    process (*withNaN, g);
    process (*without, h);

    EXPECT_EQ (a, b);
    EXPECT_EQ (c, d);
    EXPECT_EQ (e, f);
    EXPECT_EQ (g, h);
}

TEST (MonoIirFilter, ProcessAllocatesNothingAndKeepsTheFloatingPointMode)
{
    // Denormals are switched on before the mode is read, so a process call that left them disabled
    // would change it.
    juce::FloatVectorOperations::disableDenormalisedNumberSupport (false);
    const auto modeBefore = floatingPointControl();

    auto filter = makeFilter (*lowPassA);
    const auto firstOrder = Coefficients::makeFirstOrderHighPass (48000.0, 300.0);
    auto samples = noise (512, 5);

    // Writing a set may allocate inside JUCE's coefficient object; only the
    // filter's own calls are counted.
    size_t allocations = 0;
    const auto counted = [&] (auto&& call)
    {
        // The counter lives only for the call, which keeps the writes between the calls out of the
        // sum.
        ScopedAllocationCounter counter;
        call();
        allocations += counter.count();
    };

    counted ([&] { process (*filter, samples); });                          // steady
    write (*filter, *lowPassB);
    counted ([&] { process (*filter, samples); });                          // gliding
    *filter->coefficients = *firstOrder;
    counted ([&] { process (*filter, samples); });                          // another order: reset inside
    *filter->coefficients = *lowPassA;
    // Back to second order, which is again a change of order inside process.
    counted ([&] { process (*filter, samples); });
    counted ([&] { filter->reset (0.0f); });

    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (floatingPointControl(), modeBefore);
}

//==============================================================================
struct PairCase
{
    const char* name;
    int firstRamp, secondRamp;
    bool glideFirst, glideSecond, firstOrderFirst;
    // Used in turn, over and over, until the input is used up. A length may be 0, but not all of
    // them, or the loop would never end.
    std::vector<size_t> callLengths;
};

void PrintTo (const PairCase& c, std::ostream* os) { *os << c.name; }

class MonoIirFilterPair : public ::testing::TestWithParam<PairCase> {};

// The pair in one pass against two process calls, bit for bit: samples,
// glides (which end at different samples) and the snapping of the states.
TEST_P (MonoIirFilterPair, GivesTheOutputOfTwoProcessCalls)
{
    const auto c = GetParam();
    const auto highPass = Coefficients::makeHighPass (48000.0, 2000.0f);
    const auto firstOrder = Coefficients::makeFirstOrderHighPass (48000.0, 300.0);

    // The first index picks the way of running (0 for two calls, 1 for one pass), the second the
    // place in the series.
    std::unique_ptr<MonoIirFilter> filters[2][2];

    for (auto& pair : filters)
    {
        pair[0] = makeFilter (*highPass, c.firstRamp);
        pair[1] = makeFilter (*lowPassA, c.secondRamp);

        if (c.firstOrderFirst)
        {
            *pair[0]->coefficients = *firstOrder;
            // Makes the first-order set current before the run, so the first call sees no change
            // of order.
            pair[0]->reset (0.0f);
        }

        if (c.glideFirst)
            write (*pair[0], *Coefficients::makeHighPass (48000.0, 3000.0f));

        if (c.glideSecond)
            write (*pair[1], *lowPassB);
    }

    // A burst, a fade, then silence, so the states pass the snap threshold.
    auto input = noise (6000, 9);
    // The fade reaches about 3e-7 at sample 2999, and 3000 samples of silence follow.
    for (size_t i = 0; i < input.size(); ++i)
        input[i] *= i < 1500 ? 1.0f : i < 3000 ? std::exp (-0.01f * (float) (i - 1500)) : 0.0f;

    auto apart = input, together = input;
    size_t start = 0;

    for (size_t call = 0; start < input.size(); ++call)
    {
        // The last call is cut to what is left: with 256, 100, 1, 0, 411 the final 411 becomes
        // 267. Both ways use the same cuts, because the states snap where calls end.
        const auto length = std::min (c.callLengths[call % c.callLengths.size()], input.size() - start);
        float* a[] = { apart.data() + start };
        float* b[] = { together.data() + start };
        juce::dsp::AudioBlock<float> blockA (a, 1, length), blockB (b, 1, length);

        filters[0][0]->process (juce::dsp::ProcessContextReplacing<float> (blockA));
        filters[0][1]->process (juce::dsp::ProcessContextReplacing<float> (blockA));
        MonoIirFilter::processInSeries (*filters[1][0], *filters[1][1], juce::dsp::ProcessContextReplacing<float> (blockB));
        start += length;
    }

    EXPECT_EQ (together, apart);
    EXPECT_EQ (together.back(), 0.0f);   // the snap took the tail to silence
}

// The glides of the second case end inside calls, not at their borders: 700 falls in the call from
// 357 to 767, and 1115 in the one from 1024 to 1123.
INSTANTIATE_TEST_SUITE_P (Pairs, MonoIirFilterPair, ::testing::Values (
    PairCase { "steady", 1024, 1024, false, false, false, { 512 } },
    PairCase { "both gliding, different lengths", 1115, 700, true, true, false, { 256, 100, 1, 0, 411 } },
    PairCase { "second gliding", 1024, 2229, false, true, false, { 300 } },
    PairCase { "first of first order", 1024, 1024, false, true, true, { 512 } }));
