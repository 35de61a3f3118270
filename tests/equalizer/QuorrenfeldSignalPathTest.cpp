/*
 * Sends audio through the equalizer and checks the output: the gain ramp, the channels that the
 * bands reach, glides between filter designs, unusual host calls and the exchange with the editor
 * side. Most tests set parameters, prepare, and feed seeded noise, then compare the result with
 * the input or with a second processor fed the same blocks. The order of calls matters: prepare
 * and reset take the parameters over at once, while later changes ramp or glide. With the bands
 * bypassed just the output gain is left, so many comparisons can be exact.
 */
#include "EqualizerUnderTest.h"

#include "AllocationCounter.h"
#include "TestSignals.h"
#include "dsp/BandDesign.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

namespace
{
    // An empty channel set means all channels, not none; channels left out stay at exactly zero.
    // The generator is passed by reference, so successive calls continue one repeatable sequence
    // instead of giving the same block again.
    juce::AudioBuffer<float> noise (int numChannels, int numSamples, juce::Random& random, const std::set<int>& channels = {})
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);
        buffer.clear();

        for (int channel = 0; channel < numChannels; ++channel)
            if (channels.empty() || channels.count (channel) > 0)
                test_signals::fillChannelWithNoise (buffer, channel, random);

        return buffer;
    }

    // Looks at each sample because a peak measurement can miss a NaN, whose comparisons are all
    // false.
    bool allFinite (const juce::AudioBuffer<float>& buffer)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (channel, i)))
                    return false;

        return true;
    }

    // Compares a with b times scaleOfB, so a block that only had a gain applied can be checked
    // against its input. A result of exactly 0 means the samples are equal; b must be at least as
    // long as a.
    float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel, float scaleOfB = 1.0f)
    {
        float difference = 0.0f;

        for (int i = 0; i < a.getNumSamples(); ++i)
            difference = std::max (difference, std::abs (a.getSample (channel, i) - scaleOfB * b.getSample (channel, i)));

        return difference;
    }

    /** decibelsToGain with its -100 dB floor, in single precision. */
    float gainOf (float decibels) { return decibels > -100.0f ? std::pow (10.0f, decibels * 0.05f) : 0.0f; }
}

//==============================================================================
TEST (QuorrenfeldSignalPath, OutputGainRampsOverOneBlockThenHolds)
{
    EqualizerUnderTest eq;
    eq.bypassAllBands();
    eq.processor->prepareToPlay (48000.0, 512);

    juce::Random random (3);
    // The level in dB that the processor holds before each step. It starts at the output gain's
    // default of 0 dB, which prepareToPlay takes over.
    auto current = 0.0f;

    // Lengths other than the prepared 512 show that the ramp spans the block actually given. In
    // the block of one sample that sample still has the old gain, and the target is first heard in
    // the block after it.
    for (const auto& [to, n] : { std::pair { -6.0f, 512 }, std::pair { 12.5f, 300 },
                                 std::pair { -24.0f, 1 }, std::pair { 3.0f, 77 } })
    {
        SCOPED_TRACE (testing::Message() << current << " dB to " << to << " dB over " << n);

        // The reference uses the value that set returns, since the parameter may round the request
        // to its interval.
        const auto target = eq.set ("outputGain", to);

        const auto input = noise (16, n, random);
        auto block = input;
        eq.process (block);

        // JUCE's ramp: start at the previous gain, add (target - previous) / n after each sample.
        const auto startGain = gainOf (current), targetGain = gainOf (target);
        // Worked example: from 0 dB to -6 dB over 512 samples the gain goes from 1 to about
        // 0.5012, so the increment is about -0.000974 and the last sample is still one increment
        // short of the target.
        const auto increment = (targetGain - startGain) / (float) n;

        for (int channel = 0; channel < 16; ++channel)
        {
            auto gain = startGain;

            for (int i = 0; i < n; ++i)
            {
                // The comparison is exact, so the expected gain has to be built by repeated
                // addition. Computing startGain + i * increment would round differently in single
                // precision.
                ASSERT_EQ (block.getSample (channel, i), input.getSample (channel, i) * gain) << "channel " << channel << ", sample " << i;
                gain += increment;
            }
        }

        // Checks the last sample against the closed formula in double precision, which shows that
        // the summed gain has not drifted from the intended line.
        EXPECT_NEAR (block.getSample (0, n - 1) / input.getSample (0, n - 1),
                     startGain + (n - 1) * ((double) targetGain - startGain) / n, 1.0e-5 * std::max (1.0f, targetGain));

        // The next block holds the target.
        const auto next = noise (16, 256, random);
        block = next;
        eq.process (block);

        // Exact equality shows that the gain settles on the target itself and not on the sum of
        // the increments, which can be slightly off.
        for (int channel = 0; channel < 16; ++channel)
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ (block.getSample (channel, i), next.getSample (channel, i) * targetGain);

        current = target;
    }
}

TEST (QuorrenfeldSignalPath, PrepareAndResetStartWithoutARamp)
{
    EqualizerUnderTest eq;
    eq.bypassAllBands();
    // Set before prepareToPlay, so the very first sample must already have this gain.
    eq.set ("outputGain", -12.0f);
    eq.processor->prepareToPlay (44100.0, 256);

    juce::Random random (5);
    const auto input = noise (16, 256, random);
    auto block = input;
    eq.process (block);
    EXPECT_EQ (maxDifference (block, input, 0, gainOf (-12.0f)), 0.0f);

    eq.set ("outputGain", 6.0f);
    // Without the reset the next block would ramp from -12 dB to 6 dB; the reset makes the new
    // gain the starting point.
    eq.processor->reset();
    block = input;
    eq.process (block);
    EXPECT_EQ (maxDifference (block, input, 7, gainOf (6.0f)), 0.0f);
}

//==============================================================================
namespace
{
    // filteredChannels counts from channel 0 and is not simply the channel count of the detected
    // order. The bands work on groups of four, so order 2 with its 9 channels covers 12 in a
    // third-order layout, but 9 where the layout has no more.
    struct RoutingCase
    {
        int layoutOrder;
        std::set<int> signalChannels;
        int expectedOrder;
        int filteredChannels;
    };

    // Both ends are included, and the extra channels are added to them: range (0, 3, { 5, 7 })
    // gives 0, 1, 2, 3, 5 and 7.
    std::set<int> range (int first, int last, std::set<int> extra = {})
    {
        for (int c = first; c <= last; ++c)
            extra.insert (c);
        return extra;
    }

    // Orders 2 and 3 are detected from the harmonics of degree -n, 0 and +n only
    // (channels 4, 6, 8 and 9, 12, 15): the others can carry signal without
    // raising the detected order, which shows where the bands stop.
    const RoutingCase routingCases[] {
        { 3, range (0, 3, { 5, 7, 10, 11, 13, 14 }), 1, 4 },
        { 3, range (0, 8, { 10, 11, 13, 14 }), 2, 12 },
        { 3, range (0, 15), 3, 16 },
        { 3, { 0 }, 1, 4 },
        { 2, range (0, 8), 2, 9 },
        { 2, range (0, 3, { 5, 7 }), 2, 9 },
        { 1, range (0, 3), 1, 4 },
    };

    // GoogleTest prints the case with this operator when a test fails; without it the message
    // would show raw bytes.
    std::ostream& operator<< (std::ostream& out, const RoutingCase& c)
    {
        out << "order-" << c.layoutOrder << " layout, signal in";
        for (const auto channel : c.signalChannels)
            out << " " << channel;
        return out;
    }

    class ChannelRouting : public testing::TestWithParam<RoutingCase> {};
}

TEST_P (ChannelRouting, BandsReachTheDetectedOrderAndGainReachesEveryChannel)
{
    const auto& c = GetParam();
    // A full layout of order n has (n + 1) squared channels: 4, 9 and 16 for orders 1, 2 and 3.
    const auto numChannels = (c.layoutOrder + 1) * (c.layoutOrder + 1);

    EqualizerUnderTest eq;
    eq.setLayout (c.layoutOrder);
    ASSERT_EQ (eq.processor->getTotalNumInputChannels(), numChannels);

    eq.bypassAllBands();
    // A strong boost in the middle of the spectrum changes noise far more than the 0.05 that the
    // check below asks for.
    eq.setBand (2, { peakBand, 1000.0f, 1.0f, 12.0f });
    const auto gain = gainOf (eq.set ("outputGain", -6.0f));
    eq.processor->prepareToPlay (48000.0, 512);

    juce::Random random (11);

    // The first block is checked like the others, so the order found in a block must already
    // decide how that same block is filtered.
    for (int blockIndex = 0; blockIndex < 3; ++blockIndex)
    {
        const auto input = noise (numChannels, 512, random, c.signalChannels);
        auto block = input;
        eq.process (block);

        ASSERT_EQ (eq.processor->detectedOrder.load(), c.expectedOrder);

        // Silent channels are left out because silence stays silent whether it is filtered or not
        // and would prove nothing.
        for (const auto channel : c.signalChannels)
        {
            const auto difference = maxDifference (block, input, channel, gain);

            if (channel < c.filteredChannels)
            {
                EXPECT_GT (difference, 0.05f) << "channel " << channel << " was not filtered";
            }
            else
            {
                // Only the output gain may have touched this channel, and it was set before
                // prepareToPlay, so the match has to be exact.
                EXPECT_EQ (difference, 0.0f) << "channel " << channel << " was filtered";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (OrdersAndLayouts, ChannelRouting, testing::ValuesIn (routingCases));

TEST (QuorrenfeldSignalPath, AllGroupsAreFilteredAfterPrepareUntilTheOrderChanges)
{
    EqualizerUnderTest eq;
    eq.bypassAllBands();
    eq.setBand (0, { peakBand, 2000.0f, 1.0f, 12.0f });
    eq.processor->prepareToPlay (48000.0, 512);

    juce::Random random (13);
    // Channel 13 lies in the last group of four but is not among the channels that the order is
    // detected from. It can therefore carry a signal that shows whether its group is filtered
    // while the order stays at 1.
    const std::set<int> firstOrderContent = range (0, 3, { 13 });

    auto input = noise (16, 512, random, firstOrderContent);
    auto block = input;
    eq.process (block);
    ASSERT_EQ (eq.processor->detectedOrder.load(), 1);
    // Here the detected order has changed to 1 and the bands have drawn back to the first group.
    // The output gain is at 0 dB, so the channel must come through unchanged.
    EXPECT_EQ (maxDifference (block, input, 13), 0.0f);

    // Same order detected again: the groups stay as prepare left them.
    eq.processor->prepareToPlay (48000.0, 512);

    for (int n = 0; n < 3; ++n)
    {
        input = noise (16, 512, random, firstOrderContent);
        block = input;
        eq.process (block);
        ASSERT_EQ (eq.processor->detectedOrder.load(), 1);
        // This is the same kind of input that left channel 13 untouched above. What differs is
        // that no change of order has followed the second prepare, so the last group is still
        // filtered.
        EXPECT_GT (maxDifference (block, input, 13), 0.05f) << "block " << n;
    }
}

//==============================================================================
namespace
{
    // The period follows from preparedBlock alone; hostBlock is what the test really feeds. Cases
    // where the two differ show that the period counts calls and not samples.
    struct PeriodCase { double sampleRate; int preparedBlock, hostBlock; };

    std::ostream& operator<< (std::ostream& out, const PeriodCase& c)
    {
        return out << c.sampleRate << " Hz, prepared for " << c.preparedBlock << ", blocks of " << c.hostBlock;
    }

    class DetectorPeriod : public testing::TestWithParam<PeriodCase> {};
}

TEST_P (DetectorPeriod, MeasuresEveryWholeBlockCountIn200Milliseconds)
{
    const auto& c = GetParam();

    // Blocks of the prepared size that fit in 200 ms; a period of 1 measures
    // every second call.
    const auto period = std::max (1, (int) std::floor (0.2 * c.sampleRate / c.preparedBlock));
    // Call 1 measures, and the next measurement comes one period later. At 48 kHz with 1024
    // samples, 9600 / 1024 = 9.375 gives a period of 9 and a second measurement in call 10. With
    // 16384 samples the quotient is below 1, the period becomes 1 and call 3 measures.
    const auto secondMeasuringCall = 1 + std::max (2, period);

    EqualizerUnderTest eq;
    eq.processor->prepareToPlay (c.sampleRate, c.preparedBlock);

    juce::Random random (17);

    // The content changes right after call 1, so the order must stay at 1 in spite of the
    // third-order signal until the next measuring call comes.
    for (int call = 1; call <= secondMeasuringCall; ++call)
    {
        // First-order content on the first call, full third order after it.
        auto block = noise (16, c.hostBlock, random, call == 1 ? range (0, 3) : std::set<int> {});
        eq.process (block);

        const auto expected = call < secondMeasuringCall ? 1 : 3;
        ASSERT_EQ (eq.processor->detectedOrder.load(), expected) << "call " << call << " of period " << period;
    }
}

INSTANTIATE_TEST_SUITE_P (RatesAndBlockSizes, DetectorPeriod,
                          testing::Values (PeriodCase { 48000.0, 1024, 256 },  PeriodCase { 44100.0, 512, 512 },
                                           PeriodCase { 96000.0, 2048, 2048 }, PeriodCase { 88200.0, 4096, 1000 },
                                           PeriodCase { 22050.0, 64, 32 },     PeriodCase { 44100.0, 8192, 8192 },
                                           PeriodCase { 48000.0, 16384, 512 }));

//==============================================================================
TEST (QuorrenfeldSignalPath, ProcessBlockDoesNotAllocate)
{
    // Eight bands share seven types, so each type runs and band 7 repeats type 0.
    EqualizerUnderTest eq;
    for (int band = 0; band < 8; ++band)
        eq.setBand (band, { band % 7, 100.0f * (float) (band + 1), 1.0f, 3.0f });

    eq.processor->prepareToPlay (48000.0, 512);
    // Switched on so that feeding the analysers is counted as well.
    eq.processor->analysersEnabled.store (true);

    juce::Random random (19);
    // The blocks are made beforehand because creating a buffer allocates. Number 5 is almost three
    // times as long as announced.
    std::vector<juce::AudioBuffer<float>> blocks;
    for (int n = 0; n < 12; ++n)
        blocks.push_back (noise (16, n == 5 ? 1500 : 512, random, n % 3 == 0 ? range (0, 3) : std::set<int> {}));

    for (int n = 0; n < 12; ++n)
    {
        // Parameter changes (redesign and glide), a gain ramp, a bypass switch,
        // order changes and a block longer than prepared all stay off the heap.
        eq.set (EqualizerUnderTest::bandId (n % 8, "_dBgain"), (float) n - 6.0f);
        eq.set ("outputGain", (float) (n % 4));
        eq.bypass (3, n % 2 == 0);

        // The counter starts after the parameter writes, so it covers nothing but the processing
        // itself.
        ScopedAllocationCounter allocations;
        eq.process (blocks[(size_t) n]);
        ASSERT_EQ (allocations.count(), 0u) << "block " << n;
    }
}

TEST (QuorrenfeldSignalPath, ResetDoesNotAllocateWhenThePreparationIsUnchanged)
{
    EqualizerUnderTest eq;
    eq.processor->prepareToPlay (48000.0, 512);

    juce::Random random (23);
    auto block = noise (16, 512, random);
    eq.process (block);

    for (int n = 0; n < 3; ++n)
    {
        // The gains 1, 3 and 5 dB differ from round to round, so each reset meets a changed design
        // and has to take it over within the memory it already has.
        eq.set ("EQ4_dBgain", 2.0f * (float) n + 1.0f);

        ScopedAllocationCounter allocations;
        eq.processor->reset();
        EXPECT_EQ (allocations.count(), 0u) << "reset " << n;
    }
}

//==============================================================================
TEST (HostQuirks, ResetAndProcessBeforePrepare)
{
    // No rate or block size has been announced here, so the test asks for finite output and not
    // for particular values.
    EqualizerUnderTest eq;
    eq.setBand (0, { lowPassBand, 3000.0f, 0.7f, 0.0f });
    eq.processor->reset();

    juce::Random random (29);

    for (const auto length : { 64, 512, 3000 })
    {
        auto block = noise (16, length, random);
        eq.process (block);
        EXPECT_TRUE (allFinite (block));
    }
}

TEST (HostQuirks, PrepareWithoutARateOrBlockSizeUsesDefaults)
{
    // Two processors with equal settings get the same input; equal output shows that the quirky
    // arguments were replaced by the defaults given to the other.
    EqualizerUnderTest quirky, regular;

    for (auto* eq : { &quirky, &regular })
        eq->setBand (0, { peakBand, 3000.0f, 2.0f, 9.0f });

    quirky.processor->prepareToPlay (0.0, 0);
    regular.processor->prepareToPlay (44100.0, 512);
    EXPECT_EQ (quirky.processor->currentSampleRate.load(), 44100.0);

    juce::Random random (31);

    for (int n = 0; n < 3; ++n)
    {
        // 700 samples are more than the default block of 512, so the longer-than-announced case is
        // covered as well.
        const auto input = noise (16, 700, random);
        auto a = input, b = input;
        quirky.process (a);
        regular.process (b);

        for (int channel = 0; channel < 16; ++channel)
            ASSERT_EQ (maxDifference (a, b, channel), 0.0f);
    }

    // NaN needs its own check: a test such as rate <= 0 is false for it and would let it through.
    quirky.processor->prepareToPlay (std::numeric_limits<double>::quiet_NaN(), -5);
    EXPECT_EQ (quirky.processor->currentSampleRate.load(), 44100.0);
}

TEST (HostQuirks, BlocksLongerThanAnnouncedEqualOneLongCall)
{
    // Prepared for 256 and fed 1000-sample blocks, the processor must give
    // what one prepared for 1024 gives, through glides and gain ramps.
    EqualizerUnderTest shortPrepared, longPrepared;

    for (auto* eq : { &shortPrepared, &longPrepared })
    {
        eq->setBand (0, { peakBand, 700.0f, 2.0f, 9.0f });
        eq->setBand (1, { highPassBand, 60.0f, 0.7f, 0.0f });
        eq->setBand (5, { notchBand, 5000.0f, 4.0f, 0.0f });
    }

    shortPrepared.processor->prepareToPlay (48000.0, 256);
    longPrepared.processor->prepareToPlay (48000.0, 1024);

    juce::Random random (37);

    for (int n = 0; n < 4; ++n)
    {
        // The first round sets the values the processors already hold. The later ones lower the
        // gain by 3 dB and raise the frequency by 500 Hz each time, so ramp and glide run while
        // the blocks are processed.
        for (auto* eq : { &shortPrepared, &longPrepared })
        {
            eq->set ("outputGain", -3.0f * (float) n);
            eq->set ("EQ0_freq", 700.0f + 500.0f * (float) n);
        }

        const auto input = noise (16, 1000, random);
        auto a = input, b = input;
        shortPrepared.process (a);
        longPrepared.process (b);

        // The 1000 samples are 3 * 256 + 232, and the ramp still has to span all of them. One that
        // ran over the first 256 samples alone would reach its target early and differ here.
        for (int channel = 0; channel < 16; ++channel)
            ASSERT_EQ (maxDifference (a, b, channel), 0.0f) << "block " << n << ", channel " << channel;
    }
}

//==============================================================================
namespace
{
    struct BadValueCase { const char* id; float value; };

    std::ostream& operator<< (std::ostream& out, const BadValueCase& c) { return out << c.id << " = " << c.value; }

    class NonFiniteParameter : public testing::TestWithParam<BadValueCase> {};

    std::vector<BadValueCase> badValueCases()
    {
        std::vector<BadValueCase> cases;

        // Six parameters with three values each give 18 cases. Band 0 stands for the other bands.
        for (const auto* id : { "EQ0_freq", "EQ0_Q", "EQ0_dBgain", "EQ0_type", "EQ0_bypass", "outputGain" })
            for (const auto value : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                      -std::numeric_limits<float>::infinity() })
                cases.push_back ({ id, value });

        return cases;
    }
}

TEST_P (NonFiniteParameter, ReadsAsTheParameterDefault)
{
    const auto& c = GetParam();
    EqualizerUnderTest bad, reference;

    for (auto* eq : { &bad, &reference })
    {
        // Apart from the bypass these settings all differ from the defaults, so a processor that
        // kept its last good value would not pass for one that falls back to the default.
        eq->setBand (0, { lowShelfBand, 3000.0f, 2.0f, 9.0f });
        eq->set ("outputGain", 4.0f);
        eq->processor->prepareToPlay (48000.0, 512);
    }

    auto* parameter = reference.processor->parameters.getParameter (c.id);
    // The reference gets the default in the regular way after preparing, so both processors ramp
    // or glide from the same start to the same end.
    reference.set (c.id, parameter->convertFrom0to1 (parameter->getDefaultValue()));
    // Stored directly in the value the processor reads, because the regular way goes through the
    // parameter's range.
    bad.raw (c.id).store (c.value);

    juce::Random random (41);

    for (int n = 0; n < 4; ++n)
    {
        const auto input = noise (16, 512, random);
        auto a = input, b = input;
        bad.process (a);
        reference.process (b);

        ASSERT_TRUE (allFinite (a));

        for (int channel = 0; channel < 16; ++channel)
            ASSERT_EQ (maxDifference (a, b, channel), 0.0f) << "block " << n << ", channel " << channel;
    }

    // The response curve is computed apart from the audio, so it has to replace the bad value as
    // well; the magnitudes must match exactly.
    bad.processor->updateResponseCurve();
    reference.processor->updateResponseCurve();
    EXPECT_EQ (bad.processor->responseMagnitudes, reference.processor->responseMagnitudes);
}

INSTANTIATE_TEST_SUITE_P (EveryParameterKind, NonFiniteParameter, testing::ValuesIn (badValueCases()));

TEST (QuorrenfeldSignalPath, TypeValuesOutsideTheSevenDesignAPeak)
{
    EqualizerUnderTest odd, peak;

    for (auto* eq : { &odd, &peak })
    {
        eq->bypassAllBands();
        eq->setBand (0, { peakBand, 1500.0f, 1.5f, 8.0f });
        eq->setBand (1, { peakBand, 300.0f, 0.8f, -5.0f });
        eq->processor->prepareToPlay (44100.0, 512);
    }

    // One value lies just above the valid types 0 to 6 and one below them. Both processors were
    // prepared with peaks, so the output must not change by a single bit.
    odd.raw ("EQ0_type").store (7.0f);
    odd.raw ("EQ1_type").store (-3.0f);

    juce::Random random (43);
    const auto input = noise (16, 512, random);
    auto a = input, b = input;
    odd.process (a);
    peak.process (b);
    EXPECT_EQ (maxDifference (a, b, 0), 0.0f);
}

//==============================================================================
namespace
{
    // One set of band values together with the sample rate at which it gives a zero coefficient;
    // at another rate the same values design a different filter.
    struct ZeroDesign { int type; float frequency, q, gainDb; double sampleRate; };

    bool hasZeroB2OrA2 (const ZeroDesign& d)
    {
        juce::dsp::IIR::Coefficients<float> coefficients;
        coefficients = designBand (false, d.type, d.frequency, d.q, gainOf (d.gainDb), d.sampleRate);
        // JUCE keeps a biquad as b0, b1, b2, a1, a2 with a0 divided out, so index 2 is b2 and
        // index 4 is a2. The comparison is exact on purpose, since a value merely close to zero is
        // not the case sought.
        return coefficients.coefficients[2] == 0.0f || coefficients.coefficients[4] == 0.0f;
    }

    /** Parameter values whose single-precision design has b2 or a2 exactly 0:
        Q 0.5 within a few hertz of a quarter of the rate for the pass and
        notch designs; for peaks and shelves, Q on the curve where a coefficient
        crosses zero as the gain moves. */
    std::vector<ZeroDesign> findZeroDesigns()
    {
        std::vector<ZeroDesign> found;

        for (const auto fs : { 44100.0, 48000.0, 96000.0 })
            for (const auto type : { highPassBand, lowPassBand, bandPassBand, notchBand })
                for (int k = -5000; k <= 5000; ++k)
                {
                    // Tries 5 Hz to either side of a quarter of the rate in steps of 0.001 Hz, at
                    // 48 kHz from 11995 to 12005 Hz. One hit for each rate and type is enough.
                    const ZeroDesign d { type, (float) (fs / 4) + 0.001f * (float) k, 0.5f, 0.0f, fs };

                    if (hasZeroB2OrA2 (d))
                    {
                        found.push_back (d);
                        break;
                    }
                }

        for (const auto type : { lowShelfBand, peakBand, highShelfBand })
            for (const auto index : { 2, 4 })
            {
                // Gives the chosen coefficient as a function of Q and gain, with frequency and
                // rate held fixed. The search first uses its sign to close in and then looks for
                // an exact zero.
                auto coefficient = [&] (float q, float gainDb)
                {
                    juce::dsp::IIR::Coefficients<float> c;
                    c = designBand (false, type, 5000.0f, q, gainOf (gainDb), 48000.0);
                    return c.coefficients[(size_t) index];
                };

                bool hit = false;

                // Walks through the whole gain range from -24 to 24 dB in steps of 0.01 dB and
                // stops at the first gain that gives an exact zero.
                for (int step = 0; step <= 4800 && ! hit; ++step)
                {
                    const auto gainDb = -24.0f + 0.01f * (float) step;
                    double low = 0.1, high = 24.0;
                    const auto lowIsPositive = coefficient ((float) low, gainDb) > 0.0f;

                    // Bisection needs opposite signs at the two ends of the Q range. Where they
                    // agree, no crossing is enclosed and the next gain is tried.
                    if (lowIsPositive == (coefficient ((float) high, gainDb) > 0.0f))
                        continue;

                    // The lower end keeps its sign throughout, so the crossing stays between the
                    // two. Fifty halvings shrink the range of 23.9 to about 2e-14, far finer than
                    // single precision can tell apart.
                    for (int i = 0; i < 50; ++i)
                    {
                        const auto middle = 0.5 * (low + high);
                        if ((coefficient ((float) middle, gainDb) > 0.0f) == lowIsPositive)
                            low = middle;
                        else
                            high = middle;
                    }

                    // Goes back to the grid of the Q parameter, 0.1 plus a multiple of 0.00001.
                    // Rounding decides whether a grid value gives exactly zero, so 61 neighbours
                    // are tried around the crossing.
                    const auto centre = (int) std::round ((low - 0.1) / 0.00001);

                    for (int k = centre - 30; k <= centre + 30 && ! hit; ++k)
                    {
                        const auto q = 0.1f + 0.00001f * (float) k;

                        if (coefficient (q, gainDb) == 0.0f)
                        {
                            found.push_back ({ type, 5000.0f, q, gainDb, 48000.0 });
                            hit = true;
                        }
                    }
                }
            }

        return found;
    }
}

TEST (QuorrenfeldSignalPath, DesignsWithAZeroB2OrA2GiveFiniteOutput)
{
    const auto designs = findZeroDesigns();
    std::set<int> typesFound;

    for (const auto& d : designs)
    {
        SCOPED_TRACE (testing::Message() << "type " << d.type << ", " << d.frequency << " Hz, Q " << d.q
                                         << ", " << d.gainDb << " dB at " << d.sampleRate << " Hz");
        ASSERT_TRUE (hasZeroB2OrA2 (d));
        typesFound.insert (d.type);

        EqualizerUnderTest eq;
        eq.bypassAllBands();
        eq.setBand (0, { peakBand, 1000.0f, 1.0f, 6.0f });
        eq.processor->prepareToPlay (d.sampleRate, 512);

        // The values are stored directly because a trip through the normalised range could change
        // their last bits, and the coefficient would then no longer be exactly zero.
        auto setZeroDesign = [&]
        {
            eq.raw ("EQ0_type").store ((float) d.type);
            eq.raw ("EQ0_freq").store (d.frequency);
            eq.raw ("EQ0_Q").store (d.q);
            eq.raw ("EQ0_dBgain").store (d.gainDb);
        };

        juce::Random random (47);

        // Four blocks make 2048 samples, twice the length of a glide, so both the glide and the
        // settled filter are checked. The limit of 100 catches a filter that runs away while its
        // output is still finite.
        auto processAndCheck = [&] (const char* stage)
        {
            for (int n = 0; n < 4; ++n)
            {
                auto block = noise (16, 512, random);
                eq.process (block);

                ASSERT_TRUE (allFinite (block)) << stage;
                EXPECT_LT (block.getMagnitude (0, 512), 100.0f) << stage;
            }
        };

        // The stages take the zero design through each way into and out of the filter: a glide
        // towards it, a prepare with it, a glide away from it and a reset onto it.
        setZeroDesign();
        processAndCheck ("gliding into it");
        eq.processor->prepareToPlay (d.sampleRate, 512);
        processAndCheck ("prepared with it");
        eq.setBand (0, { peakBand, 1000.0f, 1.0f, 6.0f });
        processAndCheck ("gliding out of it");
        setZeroDesign();
        // No block has run since the values were stored, so the reset goes straight from the peak
        // to the zero design without a glide.
        eq.processor->reset();
        processAndCheck ("reset into it");
    }

    // Guards the search itself: if it found nothing for some type, the loop would skip that type
    // and the test would still pass.
    EXPECT_EQ (typesFound.size(), 7u);
}

//==============================================================================
TEST (QuorrenfeldSignalPath, ParameterChangesReachTheAudioThroughTheGlide)
{
    EqualizerUnderTest eq;
    eq.bypassAllBands();
    eq.setBand (0, { peakBand, 1000.0f, 1.0f, 12.0f });
    eq.processor->prepareToPlay (48000.0, 512);

    juce::Random random (53);
    auto block = noise (16, 512, random);
    // This block fills the filters with signal under the old design, so the change below meets a
    // running filter.
    eq.process (block);

    // A new design, then silence while the glide runs its 1024 samples.
    eq.setBand (0, { notchBand, 1000.0f, 1.0f, 0.0f });

    // The 2048 samples of silence outlast the glide.
    for (int n = 0; n < 4; ++n)
    {
        block.clear();
        eq.process (block);
    }

    // A 1 kHz sine now comes out of the notch at nothing.
    juce::AudioBuffer<float> sine (16, 512);
    float peakAfterSettling = 0.0f;

    for (int n = 0; n < 40; ++n)
    {
        // Processing overwrites the buffer, so the sine is written anew each time. Its phase runs
        // on through n * 512 + i, because a jump at a block edge would bring in other frequencies
        // that the notch lets pass.
        for (int channel = 0; channel < 16; ++channel)
            for (int i = 0; i < 512; ++i)
                sine.setSample (channel, i, (float) std::sin (2.0 * 3.14159265358979 * 1000.0 * (n * 512 + i) / 48000.0));

        eq.process (sine);

        // The first 30 blocks, 15360 samples or 0.32 s, give the onset of the sine time to die
        // away before the peak is taken.
        if (n >= 30)
            peakAfterSettling = std::max (peakAfterSettling, sine.getMagnitude (0, 512));
    }

    EXPECT_LT (peakAfterSettling, 1.0e-3f);
}

TEST (QuorrenfeldSignalPath, AnalysersAreFedOnlyWhileEnabled)
{
    EqualizerUnderTest eq;
    eq.bypassAllBands();
    eq.set ("outputGain", -20.0f);
    eq.processor->prepareToPlay (44100.0, 512);

    auto& pre = eq.processor->preAnalyser;
    auto& post = eq.processor->postAnalyser;
    // A time constant of a nanosecond leaves practically no averaging over time, so a single frame
    // shows the full level.
    pre.setTimeConstant (1.0e-9f);
    post.setTimeConstant (1.0e-9f);

    // A unit sine on bin 64 in channel 0.
    juce::AudioBuffer<float> block (16, 512);
    // Counts on across all calls of processSine so that the sine has no phase jump, neither
    // between blocks nor when the analysers are switched on.
    int position = 0;

    auto processSine = [&] (int numBlocks)
    {
        for (int n = 0; n < numBlocks; ++n, position += 512)
        {
            block.clear();
            for (int i = 0; i < 512; ++i)
                block.setSample (0, i, (float) std::sin (2.0 * 3.14159265358979 * 64.0 * (position + i) / 1024.0));

            eq.process (block);
        }
    };

    // These 3072 samples would fill three frames of 1024, so an unset flag means that nothing was
    // fed and not that there was too little.
    processSine (6);
    EXPECT_FALSE (pre.frameReady.load());
    EXPECT_FALSE (post.frameReady.load());

    eq.processor->analysersEnabled.store (true);
    // With feeding on, 1536 samples are enough for one whole frame.
    processSine (3);
    ASSERT_TRUE (pre.frameReady.load());
    ASSERT_TRUE (post.frameReady.load());

    pre.processFrame();
    post.processFrame();
    // A unit sine exactly on a bin reads 0 dB before the equalizer. With the bands bypassed, the
    // -20 dB afterwards can come only from the output gain.
    EXPECT_NEAR (pre.spectrumDb[64], 0.0f, 0.01f);
    EXPECT_NEAR (post.spectrumDb[64], -20.0f, 0.01f);
}

TEST (QuorrenfeldSignalPath, EditorSideRunsAlongsideTheAudioThread)
{
    // The audio thread processes while the message side opens and closes
    // "editors": it sets the time constant, enables feeding, takes frames,
    // computes the response curve, disables feeding and resets the analysers.
    // Everything they share is atomic or handed over through frameReady.
    EqualizerUnderTest eq;
    for (int band = 0; band < 8; ++band)
        eq.setBand (band, { band % 7, 150.0f * (float) (band + 1), 1.0f, 4.0f });

    eq.processor->prepareToPlay (48000.0, 256);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&]
    {
        juce::Random random (59);
        auto block = noise (16, 256, random);
        juce::MidiBuffer midi;

        // The limit on the number of blocks ends the thread even if the stop flag never comes.
        while (! stop.load() && blocks.load() < 200000)
        {
            eq.processor->processBlock (block, midi);
            // The block is fed back to the processor over and over. Halving it works against the
            // boosts of the bands, and the added impulse keeps it from fading into silence.
            block.applyGain (0.5f);
            block.addSample (0, 0, 1.0f);
            blocks.fetch_add (1);
        }
    });

    int framesTaken = 0;
    bool allFiniteSoFar = true;
    // Both loops check this limit, so a slow machine ends the test early instead of hanging. The
    // sleeps alone take at least 20 * 40 * 0.2 ms = 160 ms.
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;

    for (int session = 0; session < 20 && juce::Time::getMillisecondCounter() < deadline; ++session)
    {
        auto& processor = *eq.processor;
        processor.preAnalyser.setTimeConstant (0.2f);
        processor.postAnalyser.setTimeConstant (0.2f);
        // The time constants are written before the flag is raised, and the release store makes
        // them visible to a thread that reads the flag with acquire.
        processor.analysersEnabled.store (true, std::memory_order_release);

        for (int tick = 0; tick < 40 && juce::Time::getMillisecondCounter() < deadline; ++tick)
        {
            for (const auto& [analyser, spectrum] : { std::pair { &processor.preAnalyser, processor.preSpectrum.get() },
                                                 std::pair { &processor.postAnalyser, processor.postSpectrum.get() } })
            {
                // While frameReady is true the frame belongs to this side, and the acquire makes
                // the samples written before it visible here.
                if (analyser->frameReady.load (std::memory_order_acquire))
                {
                    analyser->processFrame();
                    std::copy (analyser->spectrumDb.begin(), analyser->spectrumDb.end(), spectrum);
                    // Cleared last, because the audio thread may fill the frame again from here
                    // on; the spectrum has to be computed and copied before that.
                    analyser->frameReady.store (false, std::memory_order_release);
                    ++framesTaken;

                    for (int k = 0; k < SpectrumAnalyser::frameSize; ++k)
                        allFiniteSoFar = allFiniteSoFar && std::isfinite (spectrum[k]);
                }
            }

            processor.updateResponseCurve();

            for (const auto magnitude : processor.responseMagnitudes)
                allFiniteSoFar = allFiniteSoFar && std::isfinite (magnitude);

            // The pause gives the audio thread time to go on, as it takes four blocks of 256
            // samples to fill one frame.
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }

        // Feeding is switched off before the analysers are reset, and the next session sets
        // everything up again as a newly opened editor would.
        processor.analysersEnabled.store (false, std::memory_order_release);
        processor.preAnalyser.reset();
        processor.postAnalyser.reset();
    }

    // The thread works on local variables of this test, so it must be joined before they go out of
    // scope.
    stop.store (true);
    audio.join();

    EXPECT_TRUE (allFiniteSoFar);
    // Shows that the two sides really worked side by side; without any frame taken the finite
    // check would say nothing about the handover.
    EXPECT_GT (framesTaken, 0);
    EXPECT_GT (blocks.load(), 0);
}
