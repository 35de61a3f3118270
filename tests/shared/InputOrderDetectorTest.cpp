/*
 * Checks how a detector derives the highest ambisonic order in use from the channel levels of a
 * buffer. The `order` field carries the result from call to call, while `counter` and `period`
 * decide which calls measure; a call that does not measure, or that finds silence, returns the
 * stored order, capped by the channel count. Many tests therefore start from an order other than
 * the expected one, so that a kept result cannot pass for a measured one. Setting `counter` to 0
 * makes the next call measure.
 */
#include "dsp/InputOrderDetector.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
    constexpr float threshold = 1.1920929e-7f; // 2^-23

    /** A buffer whose listed channels hold a constant `level` (so that their
        RMS level is exactly that) and whose other channels are silent. */
    juce::AudioBuffer<float> withSignalIn (int numChannels, std::set<int> channels, float level = 0.25f, int numSamples = 64)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);
        buffer.clear();

        // Listed channels beyond the end of the buffer are skipped, so a case may name more
        // channels than it has.
        for (auto ch : channels)
            if (ch < numChannels)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), level, numSamples);

        return buffer;
    }

    // Both ends are included: range (0, 3) gives the four channels 0, 1, 2 and 3.
    std::set<int> range (int first, int last)
    {
        std::set<int> channels;
        for (int ch = first; ch <= last; ++ch)
            channels.insert (ch);
        return channels;
    }

    // The union of two channel sets. The left one is taken by value, so neither operand changes
    // and a channel in both counts once.
    std::set<int> operator+ (std::set<int> a, const std::set<int>& b)
    {
        a.insert (b.begin(), b.end());
        return a;
    }

    /** A detector as the owners build it, measuring on its next call. */
    InputOrderDetector freshDetector (int order = 3)
    {
        InputOrderDetector detector;
        detector.counter = 0;
        // After the first call, the next nine return without measuring.
        detector.period = 10;
        detector.order = order;
        return detector;
    }
}

//==============================================================================
struct OrderCase
{
    const char* what;
    int numChannels;
    std::set<int> signal;
    // Loaded into the detector before the call, and the expected result wherever nothing can be
    // measured.
    int previousOrder;
    int expected;
};

// GoogleTest finds this overload through the type of its argument and names the case in its
// messages instead of dumping bytes.
void PrintTo (const OrderCase& c, std::ostream* os) { *os << c.what; }

class InputOrderDetectorContents : public ::testing::TestWithParam<OrderCase> {};

TEST_P (InputOrderDetectorContents, ReportsTheHighestOrderCarryingSignal)
{
    const auto& c = GetParam();
    auto detector = freshDetector (c.previousOrder);

    EXPECT_EQ (detector.process (withSignalIn (c.numChannels, c.signal)), c.expected) << c.what;
    // The field has to agree with the returned value, because later calls that do not measure
    // start from it.
    EXPECT_EQ (detector.order, c.expected) << c.what;
}

// Order n occupies channels n * n to (n + 1) * (n + 1) - 1: order 2 is 4 to 8, order 3 is 9 to 15.
// From order 2 up, three channels of a band count, the first, middle and last: 4, 6, 8 and 9, 12,
// 15. That is why signal in 5 and 7 alone leaves the result at 1. The channel count caps the order
// at floor (sqrt (channels)) - 1, so 9 channels give at most 2, 8 give 1 and 3 give 0.
INSTANTIATE_TEST_SUITE_P (Table, InputOrderDetectorContents, ::testing::Values (
    OrderCase { "first order only",                          16, range (0, 3),                    3, 1 },
    OrderCase { "channel 0 only",                            16, { 0 },                           3, 1 },
    OrderCase { "channel 0 only, from order 0",              16, { 0 },                           0, 1 },
    OrderCase { "one silent band between",                   16, range (0, 3) + range (9, 15),    1, 3 },
    OrderCase { "one trailing silent band",                  16, range (0, 8),                    3, 2 },
    OrderCase { "all of third order",                        16, range (0, 15),                   1, 3 },
    OrderCase { "third order by degree 0 alone",             16, range (0, 3) + std::set<int> { 12 }, 1, 3 },
    OrderCase { "second order by degree -2 alone",           16, range (0, 3) + std::set<int> { 4 },  1, 2 },
    OrderCase { "degrees -1 and +1 do not count",            16, range (0, 3) + std::set<int> { 5, 7 }, 3, 1 },
    OrderCase { "silent orders 0 and 1 keep the result",     16, range (4, 15),                   2, 2 },
    OrderCase { "silence keeps the result",                  16, {},                              3, 3 },
    OrderCase { "nine channels cap the order",                9, range (0, 3),                    3, 2 },
    OrderCase { "nine channels with second order",            9, range (0, 8),                    1, 2 },
    OrderCase { "four channels",                              4, range (0, 3),                    3, 1 },
    OrderCase { "eight channels",                             8, range (0, 7),                    3, 1 },
    OrderCase { "fewer than four channels",                   3, range (0, 2),                    3, 0 },
    OrderCase { "twenty-five channels reach order 4",        25, range (0, 3) + std::set<int> { 6, 20 }, 3, 4 },
    OrderCase { "no channels keep the result",                0, {},                              3, 3 }));

TEST (InputOrderDetector, NoChannelsNeverReportMinusOne)
{
    // The cap for zero channels would work out as sqrt (0) - 1 = -1. Such a buffer must leave the
    // stored order alone.
    auto detector = freshDetector (2);
    EXPECT_EQ (detector.process (juce::AudioBuffer<float> (0, 64)), 2);

    // Without this the call would fall into the pause after the first measurement and would not
    // exercise the measuring path.
    detector.counter = 0;
    EXPECT_EQ (detector.process (juce::AudioBuffer<float> (0, 0)), 2);

    // A later first-order input is still reported as first order.
    detector.counter = 0;
    EXPECT_EQ (detector.process (withSignalIn (4, range (0, 3))), 1);
}

TEST (InputOrderDetector, ThresholdIsTwoToTheMinus23)
{
    ASSERT_EQ (threshold, std::ldexp (1.0f, -23));
    // The next larger float, so that the two sides of the threshold are one rounding step apart.
    const auto above = [] (float x) { return std::nextafter (x, 1.0f); };

    // Orders 0 and 1: the mean of the two levels. Channel 0 at 2^-22 alone
    // gives exactly the threshold.
    {
        auto detector = freshDetector (2);
        // A result of 2 is the stored order, kept because of silence; 1 would mean signal was
        // found. The mean (2 * threshold + 0) / 2 equals the threshold, which must not yet count.
        EXPECT_EQ (detector.process (withSignalIn (16, { 0 }, 2.0f * threshold)), 2) << "at the threshold: silence";

        detector = freshDetector (2);
        EXPECT_EQ (detector.process (withSignalIn (16, { 0 }, above (2.0f * threshold))), 1) << "just above: signal";
    }

    // A band: the sum of its three levels.
    {
        auto detector = freshDetector (1);
        auto buffer = withSignalIn (16, range (0, 3));
        // Channels 6 and 12 are the middle channels of orders 2 and 3. Each is the only one in its
        // band with a level, so both sums sit exactly at the threshold.
        juce::FloatVectorOperations::fill (buffer.getWritePointer (6), threshold, buffer.getNumSamples());
        juce::FloatVectorOperations::fill (buffer.getWritePointer (12), threshold, buffer.getNumSamples());
        EXPECT_EQ (detector.process (buffer), 1) << "at the threshold: silence";

        detector = freshDetector (1);
        // Only channel 12 is raised, and the result goes straight from 1 to 3 although order 2 is
        // still silent.
        juce::FloatVectorOperations::fill (buffer.getWritePointer (12), above (threshold), buffer.getNumSamples());
        EXPECT_EQ (detector.process (buffer), 3) << "just above: signal";
    }
}

TEST (InputOrderDetector, LevelThatIsNotANumberCountsAsSignal)
{
    // Comparisons with NaN are false, so a plain test for a level above the threshold would report
    // silence. The detector has to treat it as signal instead.
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    auto detector = freshDetector (2);
    EXPECT_EQ (detector.process (withSignalIn (16, { 0 }, nan)), 1) << "in order 0";

    detector = freshDetector (1);
    auto buffer = withSignalIn (16, range (0, 3));
    // One bad sample out of 64 is enough to make the RMS level of channel 15 NaN.
    buffer.setSample (15, 7, nan);
    EXPECT_EQ (detector.process (buffer), 3) << "in a band";
}

TEST (InputOrderDetector, BufferMarkedClearOrWithoutSamplesMeasuresAsSilence)
{
    auto cleared = withSignalIn (16, range (0, 3));
    cleared.clear();
    // JUCE keeps a flag for cleared buffers and may answer level queries from it without reading
    // samples; this case needs that flag to be set.
    ASSERT_TRUE (cleared.hasBeenCleared());

    auto detector = freshDetector (2);
    EXPECT_EQ (detector.process (cleared), 2);

    detector = freshDetector (2);
    EXPECT_EQ (detector.process (juce::AudioBuffer<float> (16, 0)), 2);
}

//==============================================================================
// Every call gets a buffer whose content would change the result, so the
// returned order shows which calls measured.
TEST (InputOrderDetector, MeasuresOnTheFirstCallAndThenEveryPeriodthCall)
{
    // contents[i] holds signal up to exactly orders[i]. All buffers have 16 channels, so the
    // channel cap of 3 never affects the result.
    const std::array<std::set<int>, 3> contents { range (0, 3), range (0, 8), range (0, 15) };
    const std::array<int, 3> orders { 1, 2, 3 };

    for (const int period : { 1, 2, 10 })
    {
        // A period below two measures every second call, as two does.
        const auto cycle = std::max (period, 2);

        InputOrderDetector detector;
        detector.counter = 0;
        detector.period = period;
        detector.order = 3;

        int lastMeasured = 3;

        for (int call = 1; call <= 100; ++call)
        {
            // The content repeats every three calls, and neither 2 nor 10 is a multiple of 3, so
            // consecutive measured calls see different content. With a period of 10, calls 1, 11
            // and 21 see contents 1, 2 and 0 and report orders 2, 3 and 1.
            const auto content = (size_t) (call % 3);
            const bool measures = (call - 1) % cycle == 0;

            if (measures)
                lastMeasured = orders[content];

            ASSERT_EQ (detector.process (withSignalIn (16, contents[content])), lastMeasured)
                << "period " << period << ", call " << call;
        }
    }
}

TEST (InputOrderDetector, FewerChannelsLowerTheOrderAtOnceBetweenMeasurements)
{
    // Period 10 and counter 0: call 1 measures, and the next measurement is due on call 11.
    auto detector = freshDetector();
    ASSERT_EQ (detector.process (withSignalIn (16, range (0, 15))), 3);

    // Calls 2 to 10 do not measure, but the cap applies on each.
    EXPECT_EQ (detector.process (withSignalIn (16, range (0, 15))), 3);
    EXPECT_EQ (detector.process (withSignalIn (9, range (0, 8))), 2);
    EXPECT_EQ (detector.process (withSignalIn (16, range (0, 15))), 2) << "the cap never raises the order";
    EXPECT_EQ (detector.process (withSignalIn (4, range (0, 3))), 1);
    // Two channels do not make up a full first order, so the cap falls to 0.
    EXPECT_EQ (detector.process (withSignalIn (2, range (0, 1))), 0);

    // These calls carry full third-order signal and still return 0: a lowered order rises again
    // only through a measurement.
    for (int call = 7; call <= 10; ++call)
        EXPECT_EQ (detector.process (withSignalIn (16, range (0, 15))), 0) << call;

    EXPECT_EQ (detector.process (withSignalIn (16, range (0, 15))), 3) << "call 11 measures";
}
