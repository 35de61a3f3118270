/*
 * Feeds synthetic signals to the compressor and checks the gain it reports for each sample.
 * Expected gains come from a closed formula for steady levels, from a double-precision model and
 * from a single-precision one, both stepped sample by sample. Signals are functions of the
 * absolute sample index, so a model can be given the same input after the compressor has run. The
 * remaining tests cover block lengths, coefficients, the reduction floor, silence, buffer limits
 * and allocations.
 */
#include "dsp/Compressor.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <vector>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    // The gain computer in double precision: one-pole mean square over
    // 200 ms, hard knee, attack/release on the reduction in decibels.
    struct ReferenceCompressor
    {
        // The threshold is in decibels; attack and release hold smoothing coefficients, not the
        // milliseconds passed to the constructor.
        double threshold, ratio, attack, release, levelCoefficient;
        double meanSquare = 0.0, reduction = 0.0;

        // A time of t ms becomes exp (-1000 / (rate * t)), the share of the old value kept per
        // sample. 5 ms at 48 kHz spans 240 samples, giving exp (-1 / 240), about 0.995842.
        ReferenceCompressor (double t, double r, double attackMs, double releaseMs)
            : threshold (t), ratio (r),
              attack (std::exp (-1000.0 / (sampleRate * attackMs))),
              release (std::exp (-1000.0 / (sampleRate * releaseMs))),
              levelCoefficient (std::exp (-1000.0 / (sampleRate * 200.0))) {}

        double next (double x)
        {
            meanSquare = (1.0 - levelCoefficient) * x * x + levelCoefficient * meanSquare;
            // The factor is 10 because the mean square is a power. Zero is handled apart, as its
            // logarithm is minus infinity, and lower levels are held at -100 dB.
            const auto level = meanSquare > 0.0 ? std::max (10.0 * std::log10 (meanSquare), -100.0) : -100.0;
            const auto above = std::max (0.0, level - threshold);
            // The target is zero or negative. With threshold -30 and ratio 6, a level of -10 dB is
            // 20 above, so the target is -20 * 5/6, about -16.7 dB.
            const auto target = -above * (1.0 - 1.0 / ratio);
            // A target at or below the current reduction means more reduction is wanted, which
            // takes the attack coefficient; otherwise the release applies.
            const auto k = target <= reduction ? attack : release;
            reduction = (1.0 - k) * target + k * reduction;
            // A reduction of -100 dB or deeper gives a gain of exactly zero, not a tiny factor.
            return reduction > -100.0 ? std::pow (10.0, reduction / 20.0) : 0.0;
        }
    };

    // Filled by position: decibels, ratio, then two times in milliseconds.
    struct Settings { float threshold, ratio, attack, release; };

    void configure (Compressor& c, Settings s, int maximumBlock = blockSize)
    {
        c.prepare (sampleRate, maximumBlock);
        c.setThreshold (s.threshold);
        c.setRatio (s.ratio);
        c.setAttackTime (s.attack);
        c.setReleaseTime (s.release);
    }

    // Runs `seconds` of a signal through in blocks; returns the last gain.
    template <typename Signal>
    float run (Compressor& c, Signal&& signal, double seconds, std::vector<float>* gains = nullptr)
    {
        std::vector<float> input ((size_t) blockSize);
        const auto total = (int) (seconds * sampleRate);
        auto last = 1.0f;

        // Blocks are always full, so a run may go past `seconds`: 2.5 s is 120000 samples, which
        // takes 235 blocks and yields 120320 gains.
        for (int start = 0; start < total; start += blockSize)
        {
            for (int i = 0; i < blockSize; ++i)
                input[(size_t) i] = signal (start + i);

            c.process (input.data(), blockSize);
            last = c.getSampleGains()[blockSize - 1];

            // Appends the whole gain array, whose length is the prepared size. It lines up with
            // the signal only when the compressor was prepared for `blockSize`.
            if (gains != nullptr)
                gains->insert (gains->end(), c.getSampleGains().begin(), c.getSampleGains().end());
        }
        return last;
    }
}

TEST (Compressor, SteadyGainFollowsTheStaticCurve)
{
    struct Case { Settings settings; double amplitude; bool sine; double expected; };
    // The reduction in decibels is (threshold - level) * (1 - 1 / ratio). Threshold -40, ratio 2
    // and level -20 give -10 dB, a gain of about 0.316.
    const auto staticGain = [] (double t, double r, double levelDb) { return std::pow (10.0, (t - levelDb) * (1.0 - 1.0 / r) / 20.0); };

    // A sine is measured by its RMS, about 3.01 dB below its peak. In the first case a constant at
    // -5 dB lies 20 dB above the threshold; ratio 4 removes 15 dB, a gain of 0.177828.
    const Case cases[] {
        { { -25.0f, 4.0f, 40.0f, 40.0f }, std::pow (10.0, -5.0 / 20.0), false, 0.177828 },
        { { -25.0f, 4.0f, 40.0f, 40.0f }, 1.0, true, 0.149757 },
        { { -40.0f, 2.0f, 5.0f, 100.0f }, 0.1, false, staticGain (-40.0, 2.0, -20.0) },
        { { -60.0f, 20.0f, 250.0f, 5.0f }, 0.5, true, staticGain (-60.0, 20.0, 20.0 * std::log10 (0.5 / std::sqrt (2.0))) },
        { { -10.0f, 8.0f, 10.0f, 10.0f }, 0.1, false, 1.0 },      // below the threshold
        { { -20.0f, 4.0f, 10.0f, 10.0f }, 0.1, false, 1.0 },      // exactly at it
    };

    for (const auto& c : cases)
    {
        Compressor compressor;
    configure (compressor, c.settings);
        // 1 kHz is 48 samples per cycle. The run of 5 s below lasts 25 time constants of the 200
        // ms mean square, so the level has settled by its end.
        const auto w = 2.0 * 3.14159265358979323846 * 1000.0 / sampleRate;
        // The single-precision mean square stalls within about 0.01 dB of the
        // true level once its increments fall below one rounding step.
        const auto gain = run (compressor, [&] (int i) { return (float) (c.sine ? c.amplitude * std::sin (w * i) : c.amplitude); }, 5.0);

        EXPECT_NEAR (gain, c.expected, 1.0e-3 * c.expected + 1.0e-6) << "threshold " << c.settings.threshold << ", amplitude " << c.amplitude;
    }
}

TEST (Compressor, GainsTrackADoublePrecisionModelThroughAttackAndRelease)
{
    const Settings settings { -30.0f, 6.0f, 5.0f, 60.0f };
    Compressor compressor;
    configure (compressor, settings);
    ReferenceCompressor reference (-30.0, 6.0, 5.0, 60.0);

    // Silence, a loud burst, silence again: the reduction deepens with the
    // attack coefficient and relaxes with the release coefficient.
    const auto signal = [] (int i) { return (i >= 4800 && i < 24000) ? (float) (0.8 * std::sin (0.3 * i)) : 0.0f; };

    std::vector<float> gains;
    run (compressor, signal, 2.5, &gains);

    auto minimum = 1.0;
    // The model is stepped once per gain, in order from sample 0, because its state must pass
    // through the same history as the compressor's.
    for (size_t i = 0; i < gains.size(); ++i)
    {
        const auto expected = reference.next (signal ((int) i));
        minimum = std::min (minimum, expected);
        ASSERT_NEAR (gains[i], expected, 1.0e-3 * expected + 1.0e-6) << "sample " << i;
    }

    EXPECT_LT (minimum, 0.3);            // the burst was compressed
    // The mean square falls about 4.3 dB per 200 ms, so it takes a little over a second to drop
    // from near -5 dB to the threshold. The two seconds of silence leave time for the release
    // after that.
    EXPECT_GT (gains.back(), 0.99f);     // and released afterwards
}

//==============================================================================
namespace
{
    // The gain computer sample by sample in single precision, with the maths
    // library's log10 and power: the gains match it to float rounding.
    struct PlainFloatCompressor
    {
        float threshold, ratio, attack, release, levelCoefficient;
        // Here `level` is the root mean square, not the mean square kept by the double-precision
        // model.
        float level = 0.0f, reduction = 0.0f;

        // Takes the coefficients from the compressor under test, so it must be configured first. A
        // difference then lies in the gain computation, as the coefficients have their own test.
        PlainFloatCompressor (const Compressor& c, Settings s)
            : threshold (s.threshold), ratio (s.ratio), attack (c.getAttackCoefficient()),
              release (c.getReleaseCoefficient()), levelCoefficient (c.getLevelCoefficient()) {}

        float next (float x)
        {
            const auto a = levelCoefficient;
            // The stored root is squared again at each step. Keeping the mean square instead would
            // round differently, and the comparison allows only about 1e-6.
            level = std::sqrt ((1.0f - a) * x * x + a * level * level);

            const auto levelDb = level > 0.0f ? std::max (20.0f * std::log10 (level), -100.0f) : -100.0f;
            // The curve gives the output level, and the target is how far that lies below the
            // input. At -10 dB, threshold -40 and ratio 2 the curve is -25, so the target is -15.
            const auto curve = levelDb <= threshold ? levelDb : threshold + (levelDb - threshold) / ratio;
            const auto target = curve - levelDb;

            if (reduction >= target)
                reduction = (1.0f - attack) * target + attack * reduction;
            else if (target > reduction)
                reduction = (1.0f - release) * target + release * reduction;

            return reduction > -100.0f ? std::pow (10.0f, 0.05f * reduction) : 0.0f;
        }
    };
}

struct FloatCase
{
    // The signal is a plain function pointer, so the lambdas given below cannot capture; they can
    // still use `sampleRate`, which is a constant at namespace scope.
    const char* name;
    Settings settings;
    float (*signal) (int);
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name instead of its raw
// bytes.
void PrintTo (const FloatCase& c, std::ostream* os) { *os << c.name; }

class CompressorRounding : public testing::TestWithParam<FloatCase> {};

TEST_P (CompressorRounding, GainsMatchThePlainFloatComputation)
{
    const auto c = GetParam();
    Compressor compressor;
    configure (compressor, c.settings);
    PlainFloatCompressor reference (compressor, c.settings);

    std::vector<float> gains;
    run (compressor, c.signal, 3.0, &gains);

    auto worst = 0.0;
    for (size_t i = 0; i < gains.size(); ++i)
    {
        const auto expected = (double) reference.next (c.signal ((int) i));
        // The error is relative, with the divisor held at 1e-5, the gain at -100 dB. Without that
        // limit an expected gain of zero would divide by zero.
        worst = std::max (worst, std::abs (gains[i] - expected) / std::max (expected, 1.0e-5));
    }

    EXPECT_LT (worst, 1.0e-6);
}

// The signals reach different branches. The one far above the threshold has an RMS near 26.5 dB,
// 116.5 above -90; ratio 20 asks for about -110.7 dB, so its gain ends at zero. The swell climbs
// from -100 dB to full scale over three seconds.
INSTANTIATE_TEST_SUITE_P (Signals, CompressorRounding, testing::Values (
    FloatCase { "sibilant", { -25.0f, 4.0f, 40.0f, 40.0f }, [] (int i) { return (float) (0.2 * std::sin (2.0 * 3.14159265358979 * 6000.0 * i / sampleRate)); } },
    FloatCase { "bursts of noise", { -40.0f, 10.0f, 5.0f, 120.0f }, [] (int i)
        { return (i / 12000) % 2 == 0 ? (float) std::sin (i * 12.9898) * 0.7f : 0.0f; } },
    FloatCase { "slow swell from silence", { -60.0f, 2.0f, 250.0f, 5.0f }, [] (int i)
        { return (float) (std::pow (10.0, -5.0 + 5.0 * i / 144000.0) * std::sin (0.2 * i)); } },
    FloatCase { "far above the threshold", { -90.0f, 20.0f, 5.0f, 5.0f }, [] (int i) { return (float) (30.0 * std::sin (0.05 * i)); } },
    FloatCase { "below the threshold", { -10.0f, 8.0f, 10.0f, 10.0f }, [] (int i) { return (float) (0.05 * std::sin (0.3 * i)); } }));

// Gains are worked out two at a time where the processor allows it and one at
// a time otherwise: blocks of single samples must give the same gains.
TEST (Compressor, BlockLengthsDoNotChangeTheGains)
{
    const Settings settings { -40.0f, 6.0f, 5.0f, 60.0f };
    // The amplitude switches between 0.05 and 0.95 every 3000 samples, so attack and release both
    // occur and block edges fall inside them.
    const auto signal = [] (int i) { return (float) ((0.05 + 0.9 * ((i / 3000) % 2)) * std::sin (0.37 * i)); };
    constexpr int total = 24000;

    // This local `run` hides the helper above. It builds a new compressor per call, so that each
    // pattern of lengths starts from the same state.
    const auto run = [&] (const std::vector<int>& lengths)
    {
        Compressor compressor;
        configure (compressor, settings);
        std::vector<float> input ((size_t) blockSize), gains;

        for (int start = 0, k = 0; start < total; ++k)
        {
            // The lengths repeat in a cycle and the last is cut to end at `total`. A zero leaves
            // `start` where it is, so a list needs at least one positive length for the loop to
            // end.
            const auto n = std::min (lengths[(size_t) k % lengths.size()], total - start);

            for (int i = 0; i < n; ++i)
                input[(size_t) i] = signal (start + i);

            compressor.process (input.data(), n);
            // Takes n entries only, since those past the block hold zero and would break the
            // alignment.
            gains.insert (gains.end(), compressor.getSampleGains().begin(), compressor.getSampleGains().begin() + n);
            start += n;
        }

        return gains;
    };

    const auto whole = run ({ blockSize });
    EXPECT_EQ (run ({ 1 }), whole);
    // Odd lengths shift where pairs of samples begin, and the empty block must leave the state
    // alone. The comparison is exact, with no tolerance for rounding.
    EXPECT_EQ (run ({ 3, 510, 7, 0, 64 }), whole);
    EXPECT_LT (*std::min_element (whole.begin(), whole.end()), 0.3f);   // the loud stretches were reduced
}

TEST (Compressor, CoefficientsFollowTheStoredSampleRate)
{
    struct Case { double rate; float attack, release; };
    const Case cases[] { { 48000.0, 40.0f, 5.0f }, { 48000.0, 5.0f, 250.0f }, { 44100.0, 17.5f, 40.0f }, { 192000.0, 250.0f, 5.0f } };

    for (const auto& c : cases)
    {
        Compressor compressor;
        compressor.prepare (c.rate, 64);
        compressor.setAttackTime (c.attack);
        compressor.setReleaseTime (c.release);

        // The level's time constant stays at 200 ms whatever the rate, attack and release.
        EXPECT_FLOAT_EQ (compressor.getLevelCoefficient(), (float) std::exp (-1000.0 / (c.rate * 200.0)));
        EXPECT_FLOAT_EQ (compressor.getAttackCoefficient(), (float) std::exp (-1000.0 / (c.rate * c.attack)));
        EXPECT_FLOAT_EQ (compressor.getReleaseCoefficient(), (float) std::exp (-1000.0 / (c.rate * c.release)));
    }

    // Written-out values check the result apart from the formula used above: 40 ms at 48 kHz is
    // 1920 samples and exp (-1 / 1920) is about 0.99947930.
    Compressor at48k;
    at48k.prepare (48000.0, 64);
    at48k.setAttackTime (40.0f);
    EXPECT_NEAR (at48k.getLevelCoefficient(), 0.99989584, 6.0e-8);   // one float step near 1
    EXPECT_NEAR (at48k.getAttackCoefficient(), 0.99947930, 6.0e-8);
    at48k.setAttackTime (5.0f);
    EXPECT_NEAR (at48k.getAttackCoefficient(), 0.99584200, 6.0e-8);

    // Times stored before prepare are turned into coefficients by it.
    Compressor early;
    early.setAttackTime (40.0f);
    early.setReleaseTime (5.0f);
    early.prepare (48000.0, 64);
    EXPECT_FLOAT_EQ (early.getAttackCoefficient(), (float) std::exp (-1000.0 / (48000.0 * 40.0)));
    EXPECT_FLOAT_EQ (early.getReleaseCoefficient(), (float) std::exp (-1000.0 / (48000.0 * 5.0)));
}

TEST (Compressor, ReductionAtTheFloorGivesExactlyZeroGain)
{
    Compressor compressor;
    configure (compressor, { -90.0f, 20.0f, 5.0f, 5.0f });
    std::vector<float> gains;
    run (compressor, [] (int) { return 100.0f; }, 2.0, &gains);   // +40 dB: target -123.5 dB

    const auto floorGain = std::pow (10.0, -100.0 / 20.0);
    // A gain is either zero or at least 1e-5, the factor for -100 dB, less a small margin for
    // rounding. Anything between would mean the cut to zero comes too late.
    for (auto g : gains)
        ASSERT_TRUE (g == 0.0f || g >= floorGain * (1.0 - 1.0e-4)) << g;

    EXPECT_EQ (gains.back(), 0.0f);
}

TEST (Compressor, SilenceAndRatioOneLeaveUnitGain)
{
    Compressor silent;
    configure (silent, { -90.0f, 20.0f, 5.0f, 5.0f });
    std::vector<float> gains;
    run (silent, [] (int) { return 0.0f; }, 0.1, &gains);

    // Silence reads as -100 dB, still below the threshold of -90, so the target stays zero and the
    // gain is exactly one.
    for (auto g : gains)
        ASSERT_EQ (g, 1.0f);

    Compressor unity;
    configure (unity, { -90.0f, 1.0f, 5.0f, 5.0f });
    // `run` appends to the vector, so the silent gains must go first.
    gains.clear();
    run (unity, [] (int i) { return (float) (3.0 * std::sin (0.01 * i)); }, 0.5, &gains);

    for (auto g : gains)
        ASSERT_NEAR (g, 1.0f, 1.0e-6f);   // T + (L - T) / 1 may round one step away from L
}

TEST (Compressor, EntriesBeyondTheBlockHoldZero)
{
    Compressor compressor;
    configure (compressor, { -25.0f, 4.0f, 40.0f, 40.0f });
    std::vector<float> input ((size_t) blockSize, 0.0f), output ((size_t) blockSize, -1.0f);

    // A full block first fills the array with ones, so the zeros checked after the short block
    // must have been written by that second call.
    compressor.process (input.data(), blockSize);
    ASSERT_EQ (compressor.getSampleGains()[blockSize - 1], 1.0f);

    // The input is silent yet ones are expected in the output: the third argument receives the
    // gains, not the processed signal. Past the block it keeps its -1, while the internal array is
    // cleared.
    compressor.process (input.data(), 100, output.data());
    for (int i = 0; i < blockSize; ++i)
    {
        EXPECT_EQ (compressor.getSampleGains()[(size_t) i], i < 100 ? 1.0f : 0.0f) << i;
        EXPECT_EQ (output[(size_t) i], i < 100 ? 1.0f : -1.0f) << i;
    }

    compressor.reset();
    for (auto g : compressor.getSampleGains())
        EXPECT_EQ (g, 0.0f);
}

TEST (Compressor, LongerBlockThanPreparedIsCutToThePreparedSize)
{
    Compressor compressor;
    configure (compressor, { -25.0f, 4.0f, 40.0f, 40.0f }, 64);
    // The -1 marks entries that were never written. Entry 63 must hold a real gain, and those from
    // 64 on must keep the mark.
    std::vector<float> input (1000, 10.0f), output (1000, -1.0f);

    compressor.process (input.data(), 1000, output.data());

    EXPECT_EQ (compressor.getSampleGains().size(), 64u);
    EXPECT_LT (output[63], 1.0f);
    for (size_t i = 64; i < output.size(); ++i)
        ASSERT_EQ (output[i], -1.0f) << i;
}

TEST (Compressor, ProcessNeverAllocates)
{
    Compressor compressor;
    configure (compressor, { -25.0f, 4.0f, 40.0f, 40.0f });
    std::vector<float> input ((size_t) blockSize, 0.3f), output ((size_t) blockSize);

    // Counting starts after the preparation and the vectors, which do allocate, so it covers just
    // the setters and the processing below.
    ScopedAllocationCounter allocations;

    // Block lengths shrink from 512 to 463, the times change before each block, and the output
    // pointer is null on every second one, so both ways of calling are counted.
    for (int block = 0; block < 8; ++block)
    {
        compressor.setAttackTime (5.0f + (float) block);
        compressor.setReleaseTime (100.0f - (float) block);
        compressor.process (input.data(), blockSize - block * 7, block % 2 == 0 ? output.data() : nullptr);
    }

    EXPECT_EQ (allocations.count(), 0u);
}
