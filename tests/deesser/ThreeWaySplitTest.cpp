/*
 * Checks a three-way band split that packs 16 channels into registers of four lanes. Known signals
 * go through prepare, process and in some tests mixInto, and the low, band and high paths are read
 * back lane by lane. Path gains are found by correlating input and output at one frequency, then
 * compared as complex numbers with a separate crossover model. Other tests compare the mix with
 * the paths it is made from, runs cut into different block lengths, the output after a reset, and
 * the allocation count. Each test prepares its own splitter before it reads a path.
 */
#include "dsp/ThreeWaySplit.h"

#include "AllocationCounter.h"
#include "CrossoverModel.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace
{
    using Complex = CrossoverModel::Complex;
    using CrossoverModel::pi;

    constexpr int numChannels = 16;

    // The values 0, 1 and 2 also index the measurement array and the list of recorded paths, so
    // the order low, band, high must stay.
    enum class Path { low, band, high };

    // The block's channel selects a group of four audio channels and the lane one of the four:
    // channel 6 sits in group 1, lane 2.
    float laneOf (const juce::dsp::AudioBlock<const ThreeWaySplit::Register>& block, int channel, int sample)
    {
        return block.getChannelPointer ((size_t) (channel / 4))[sample].get ((size_t) (channel % 4));
    }

    juce::dsp::AudioBlock<const ThreeWaySplit::Register> pathOf (const ThreeWaySplit& split, Path path)
    {
        return path == Path::low ? split.getLowPath() : path == Path::band ? split.getBandPath() : split.getHighPath();
    }

    // Sets the edges before prepare; tests that want a glide set them again afterwards. Edge
    // designs and prepare must use the same sample rate.
    void prepare (ThreeWaySplit& split, double sampleRate, int blockSize, float lower, float upper)
    {
        split.setLowerEdge (ThreeWaySplit::designEdge (lower, (float) sampleRate));
        split.setUpperEdge (ThreeWaySplit::designEdge (upper, (float) sampleRate));
        split.prepare (sampleRate, blockSize, numChannels);
    }

    // A sine on every channel, each with its own amplitude and phase.
    float sineSample (int channel, int sample, double frequency, double sampleRate)
    {
        // Amplitude runs from 0.05 on channel 0 to 0.125 on channel 15 and phase from 0 to 6.0
        // rad, short of a full turn. No two channels carry the same signal, so a swapped lane
        // changes the measured gain.
        return (float) (0.05 * (1.0 + 0.1 * channel) * std::sin (2.0 * pi * frequency * sample / sampleRate + 0.4 * channel));
    }

    void fill (juce::AudioBuffer<float>& buffer, int start, double frequency, double sampleRate)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int s = 0; s < buffer.getNumSamples(); ++s)
                buffer.setSample (ch, s, sineSample (ch, start + s, frequency, sampleRate));
    }

    /** Complex gain of one path of one channel at `frequency` over its last
        `window` samples, path against input. */
    struct Measurement
    {
        Complex in, out;

        // Correlates both signals with the same phasor. `t` must be the absolute sample index and
        // the samples added must span whole cycles, or the sine's mirror image at -frequency does
        // not cancel.
        void add (double input, double output, double frequency, double sampleRate, int t)
        {
            const auto phasor = std::exp (Complex (0.0, -2.0 * pi * frequency * t / sampleRate));
            in += input * phasor;
            out += output * phasor;
        }

        // The division cancels the window length and the input's own amplitude and phase, which
        // leaves the level and phase shift of the path. It needs an input with energy at the
        // frequency.
        Complex gain() const { return out / in; }
    };
}

//==============================================================================
struct EdgeCase
{
    double sampleRate;
    float lower, upper;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of EdgeCase.
void PrintTo (const EdgeCase& c, std::ostream* os) { *os << c.sampleRate << " Hz, edges " << c.lower << " and " << c.upper; }

class ThreeWaySplitPaths : public testing::TestWithParam<EdgeCase> {};

TEST_P (ThreeWaySplitPaths, FollowTheLinkwitzRileyModelOnEveryChannel)
{
    const auto c = GetParam();
    constexpr int blockSize = 480;
    const auto window = (int) (c.sampleRate / 10.0);    // whole cycles of multiples of 10 Hz
    // The first two windows let the filters settle and only the third is measured: at 48 kHz,
    // samples 9600 to 14399.
    const auto total = 3 * window;

    // Edges are rounded to 10 Hz so that whole cycles fit the window, for example 3535.5 to 3540.
    for (auto f : { 100.0, 1000.0, 3000.0, 5000.0, 8000.0, 15000.0, 10.0 * std::round (c.lower / 10.0), 10.0 * std::round (c.upper / 10.0) })
    {
        if (f >= 0.45 * c.sampleRate)
            continue;

        // A new splitter for each tone, so that nothing of the previous tone rings into the
        // measurement.
        ThreeWaySplit split;
        prepare (split, c.sampleRate, blockSize, c.lower, c.upper);

        juce::AudioBuffer<float> input (numChannels, blockSize);
        std::vector<std::array<Measurement, 3>> measured (numChannels);

        for (int start = 0; start < total; start += blockSize)
        {
            fill (input, start, f, c.sampleRate);
            split.process (input, numChannels);

            // The upper limit matters when total is no multiple of 480: at 44.1 kHz it is 13230,
            // while the 28th block runs on to 13440.
            for (int ch = 0; ch < numChannels; ++ch)
                for (int s = 0; s < blockSize; ++s)
                    if (start + s >= total - window && start + s < total)
                        for (auto path : { Path::low, Path::band, Path::high })
                            measured[(size_t) ch][(size_t) path].add (input.getSample (ch, s), laneOf (pathOf (split, path), ch, s),
                                                                      f, c.sampleRate, start + s);
        }

        const auto expected = CrossoverModel::splitResponse (f, c.lower, c.upper, c.sampleRate);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            // The magnitude of the complex difference catches a phase error as well as a level
            // error.
            EXPECT_NEAR (std::abs (measured[(size_t) ch][0].gain() - expected.low), 0.0, 5.0e-4) << f << " Hz, low path, channel " << ch;
            EXPECT_NEAR (std::abs (measured[(size_t) ch][1].gain() - expected.band), 0.0, 5.0e-4) << f << " Hz, band path, channel " << ch;
            EXPECT_NEAR (std::abs (measured[(size_t) ch][2].gain() - expected.high), 0.0, 5.0e-4) << f << " Hz, high path, channel " << ch;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Edges, ThreeWaySplitPaths, testing::Values (
    EdgeCase { 48000.0, 3535.5f, 7071.1f },
    EdgeCase { 44100.0, 1931.0f, 2070.0f },      // a tenth of an octave
    EdgeCase { 96000.0, 4950.0f, 20000.0f },
    EdgeCase { 48000.0, 3000.0f, 12000.0f }));   // upper edge on a quarter of the rate

//==============================================================================
struct MixCase
{
    int channelsInUse;
    bool bandAlone;
};

void PrintTo (const MixCase& c, std::ostream* os) { *os << c.channelsInUse << " channels" << (c.bandAlone ? ", band alone" : ""); }

class ThreeWaySplitMix : public testing::TestWithParam<MixCase> {};

// Every channel in use gets low + high - g band (or -g band) with the gain of
// its own sample; every other output channel is silent, whatever it held and
// whatever the input carried there.
TEST_P (ThreeWaySplitMix, ScalesTheBandPerSampleOnTheChannelsInUseAndSilencesTheRest)
{
    const auto c = GetParam();
    constexpr int blockSize = 256;
    constexpr double sampleRate = 48000.0;

    ThreeWaySplit split;
    prepare (split, sampleRate, blockSize, 2000.0f, 6000.0f);
    split.reset (c.channelsInUse);

    juce::AudioBuffer<float> input (numChannels, blockSize), output (numChannels, blockSize);
    std::vector<float> gains ((size_t) blockSize);
    juce::Random random (c.channelsInUse);

    for (int block = 0; block < 4; ++block)
    {
        // Unused channels carry 1000 so that a leak into a used lane or into the output stands
        // out.
        for (int ch = 0; ch < numChannels; ++ch)
            for (int s = 0; s < blockSize; ++s)
                input.setSample (ch, s, ch < c.channelsInUse ? test_signals::halfNoise (random) : 1000.0f);

        // A ramp from 0.1 to just under 0.9, with 0.5 at sample 128, shows whether each sample
        // gets its own gain.
        for (int s = 0; s < blockSize; ++s)
            gains[(size_t) s] = 0.1f + 0.8f * (float) s / blockSize;

        // The stale 7 shows up if mixInto adds to the output instead of overwriting it, or skips a
        // channel.
        for (int ch = 0; ch < numChannels; ++ch)
            juce::FloatVectorOperations::fill (output.getWritePointer (ch), 7.0f, blockSize);

        split.process (input, c.channelsInUse);
        split.mixInto (output, gains.data(), c.bandAlone);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            for (int s = 0; s < blockSize; ++s)
            {
                // With 9 channels in use the third register has one active lane; its other three
                // lanes and the whole fourth register must come out as exact zeros.
                if (ch >= c.channelsInUse)
                {
                    ASSERT_EQ (output.getSample (ch, s), 0.0f) << "channel " << ch << ", sample " << s;
                    continue;
                }

                const auto low = (double) laneOf (split.getLowPath(), ch, s);
                const auto band = (double) laneOf (split.getBandPath(), ch, s);
                const auto high = (double) laneOf (split.getHighPath(), ch, s);
                const auto g = (double) gains[(size_t) s];
                // With low 0.2, band 0.4, high 0.1 and g 0.5 this gives 0.1, or -0.2 for the band
                // alone.
                const auto expected = c.bandAlone ? -g * band : low + high - g * band;

                ASSERT_NEAR (output.getSample (ch, s), expected, 1.0e-6) << "channel " << ch << ", sample " << s;
                // The expected value is built from the splitter's own paths, so a leak into them
                // would pass the comparison above; this bound is what reveals it.
                ASSERT_LT (std::abs (band), 10.0) << "channel " << ch << " took in a channel beyond those in use";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Channels, ThreeWaySplitMix, testing::Values (
    MixCase { 16, false }, MixCase { 16, true }, MixCase { 9, false }, MixCase { 4, true }, MixCase { 1, false }));

//==============================================================================
TEST (ThreeWaySplit, BlocksOfAnyLengthGiveTheSamePathsAsWholeBlocks)
{
    constexpr double sampleRate = 48000.0;
    constexpr int total = 6000;
    const auto signal = [] (int ch, int s) { return (float) (0.3 * std::sin (0.37 * s + ch) + 0.2 * std::sin (0.011 * s * (1 + ch))); };

    // Every path of every channel, sample by sample over the whole run.
    const auto run = [&] (const std::vector<int>& lengths)
    {
        ThreeWaySplit split;
        prepare (split, sampleRate, 512, 3000.0f, 8000.0f);

        // A glide on both edges is under way through the first blocks.
        split.setLowerEdge (ThreeWaySplit::designEdge (2500.0f, (float) sampleRate));
        split.setUpperEdge (ThreeWaySplit::designEdge (9000.0f, (float) sampleRate));

        std::vector<std::vector<float>> paths (3 * numChannels);
        juce::AudioBuffer<float> input (numChannels, 512);

        // `i` advances even for a length of 0, which leaves `start` where it is; a list of zeros
        // alone would never finish.
        for (int start = 0, i = 0; start < total; ++i)
        {
            // Lengths repeat in a cycle and the last one is cut to fit. The mixed list sums to
            // 1907, so after three rounds and another 100 samples only 179 of the next 412 are
            // run.
            const auto n = std::min (lengths[(size_t) i % lengths.size()], total - start);
            input.setSize (numChannels, n, false, false, true);

            for (int ch = 0; ch < numChannels; ++ch)
                for (int s = 0; s < n; ++s)
                    input.setSample (ch, s, signal (ch, start + s));

            split.process (input, numChannels);

            for (auto path : { Path::low, Path::band, Path::high })
                for (int ch = 0; ch < numChannels; ++ch)
                    for (int s = 0; s < n; ++s)
                        paths[(size_t) ((int) path * numChannels + ch)].push_back (laneOf (pathOf (split, path), ch, s));

            start += n;
        }

        return paths;
    };

    // Exact equality: filter states and glide have to advance per sample, whatever the place where
    // a block ends.
    EXPECT_EQ (run ({ 512 }), run ({ 100, 412, 1, 0, 511, 300, 7, 512, 64 }));
}

TEST (ThreeWaySplit, ResetRestartsEveryFilterFromSilence)
{
    ThreeWaySplit split;
    prepare (split, 48000.0, 256, 3000.0f, 8000.0f);

    juce::AudioBuffer<float> input (numChannels, 256);
    fill (input, 0, 5000.0, 48000.0);
    split.process (input, numChannels);

    // With silence going in, whatever the paths now hold comes from filter state. Without this
    // step the zeros after the reset would prove nothing.
    input.clear();
    split.process (input, numChannels);
    ASSERT_NE (laneOf (split.getBandPath(), 15, 0), 0.0f);   // the filters ring on

    split.reset (numChannels);
    split.process (input, numChannels);

    for (auto path : { Path::low, Path::band, Path::high })
        for (int ch = 0; ch < numChannels; ++ch)
            for (int s = 0; s < 256; ++s)
                ASSERT_EQ (laneOf (pathOf (split, path), ch, s), 0.0f);
}

TEST (ThreeWaySplit, NewEdgesAreReachedByTheGlide)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 500;
    const auto f = 4000.0;

    ThreeWaySplit split;
    prepare (split, sampleRate, blockSize, 1000.0f, 2000.0f);

    // At 4 kHz the old band is far below; the new one is centred on it.
    split.setLowerEdge (ThreeWaySplit::designEdge (2828.4f, (float) sampleRate));
    split.setUpperEdge (ThreeWaySplit::designEdge (5656.9f, (float) sampleRate));

    juce::AudioBuffer<float> input (numChannels, blockSize);
    Measurement band;
    const auto window = 4800;
    // Six blocks, 3000 samples or 62.5 ms, pass before the window opens, for the glide to end and
    // the filters to settle.
    const auto total = 6 * blockSize + window;

    for (int start = 0; start < total; start += blockSize)
    {
        fill (input, start, f, sampleRate);
        split.process (input, numChannels);

        for (int s = 0; s < blockSize; ++s)
            if (start + s >= total - window && start + s < total)
                band.add (input.getSample (3, s), laneOf (split.getBandPath(), 3, s), f, sampleRate, start + s);
    }

    const auto expected = CrossoverModel::splitResponse (f, 2828.4, 5656.9, sampleRate).band;
    EXPECT_NEAR (std::abs (band.gain() - expected), 0.0, 5.0e-4);
}

TEST (ThreeWaySplit, ProcessAndMixNeverAllocate)
{
    ThreeWaySplit split;
    prepare (split, 48000.0, 512, 3000.0f, 8000.0f);

    juce::AudioBuffer<float> buffer (numChannels, 512), shorter (numChannels, 100);
    fill (buffer, 0, 5000.0, 48000.0);
    fill (shorter, 0, 5000.0, 48000.0);
    std::vector<float> gains (512, 0.5f);

    // Writing a design may allocate inside JUCE's coefficient object.
    split.setLowerEdge (ThreeWaySplit::designEdge (2000.0f, 48000.0f));

    ScopedAllocationCounter allocations;

    // Goes from 16 channels down to 1, with a full and a short block each time. Each mix
    // overwrites its input, which then feeds the next round; only the allocation count matters
    // here.
    for (auto channels : { 16, 9, 4, 1 })
    {
        split.reset (channels);
        split.process (buffer, channels);
        split.mixInto (buffer, gains.data(), false);
        split.process (shorter, channels);
        split.mixInto (shorter, gains.data(), true);
    }

    EXPECT_EQ (allocations.count(), 0u);
}
