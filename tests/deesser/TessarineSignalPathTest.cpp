/*
 * Measures the de-esser's audio path and compares it with reference models. A Signal gives the
 * input by channel and absolute sample index, run() feeds it through the processor in blocks and
 * collects the output, and measuredResponse() turns the end of that output into a complex gain to
 * hold against signalPathResponse(). The glide test moves the band while audio runs and compares
 * the level meter with DetectorModel, block by block. Other tests cover silence, order detection,
 * block lengths, extreme or non-finite parameters, preparation, meters and allocation.
 */
#include "../shared/RootGlideReference.h"

#include "AllocationCounter.h"
#include "CrossoverModel.h"
#include "DeEsserUnderTest.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <ostream>
#include <vector>

namespace
{
    using Complex = CrossoverModel::Complex;
    using CrossoverModel::pi;

    // Third order in full: (3 + 1) squared channels.
    constexpr int numChannels = 16;

    using CrossoverModel::lr2HighPass;
    using CrossoverModel::lr2LowPass;

    // Band limits in Hz.
    struct Edges { double lower, upper; };

    // Band edges from centre and width in octaves; the upper edge stops at
    // 20 kHz, and at rates where that would pass 0.49 of the rate both edges
    // stay below it, at least the narrowest band (0.1 octave) apart.
    Edges bandEdges (double centre, double width, double sampleRate)
    {
        // Half the width goes to each side: centre 5000 and width 1 give 3535.5 and 7071.1 Hz.
        // Centre 14000 and width 3 would reach 39598 Hz, so the upper edge stops at 20000 while
        // the lower stays at 4949.7.
        Edges e { centre / std::pow (2.0, width / 2.0), std::min (20000.0, centre * std::pow (2.0, width / 2.0)) };

        if (e.upper > 0.49 * sampleRate)
        {
            e.upper = 0.49 * sampleRate;
            // At 8 kHz the upper edge becomes 3920 Hz. A lower edge of 3535.5 is already far
            // enough below and stays, but 13523 (centre 14000, width 0.1) drops to 3920 / 2^0.1 =
            // 3657.5. Without this the edges could cross.
            e.lower = std::min (e.lower, e.upper / std::pow (2.0, 0.1));
        }
        return e;
    }

    // The output of one channel in use, as a multiple of its input, for a
    // band gain g: the three-way split summed, or the band alone when monitoring.
    Complex signalPathResponse (double f, Edges e, double sr, bool monitor, double g = 1.0)
    {
        return CrossoverModel::mixedResponse (f, e.lower, e.upper, sr, monitor, g);
    }

    using Signal = std::function<float (int channel, int sample)>;

    Signal sine (double frequency, double sampleRate, std::array<float, numChannels> amplitudes)
    {
        // Captures by value, because the returned function outlives these arguments. The phase
        // comes from the absolute sample index, so the sine runs on unbroken whatever the block
        // lengths.
        return [=] (int channel, int sample)
        {
            return (float) (amplitudes[(size_t) channel] * std::sin (2.0 * pi * frequency * sample / sampleRate));
        };
    }

    // Each channel is 5% of `base` louder than the one before, up to 1.75 times at channel 15. A
    // swapped channel then shows as a wrong gain: channel 5 coming out of channel 0 would measure
    // 1.25 times too high.
    std::array<float, numChannels> rampedAmplitudes (float base)
    {
        std::array<float, numChannels> a {};
        for (int ch = 0; ch < numChannels; ++ch)
            a[(size_t) ch] = base * (1.0f + 0.05f * (float) ch);
        return a;
    }

    // Runs `signal` through the processor in blocks of the given lengths, in
    // turn, and keeps every output sample.
    std::vector<std::vector<float>> run (DeEsserUnderTest& path, const Signal& signal, int totalSamples,
                                         const std::vector<int>& blockLengths)
    {
        std::vector<std::vector<float>> output (numChannels);
        // Sized for the longest block, so that the setSize call in the loop can shrink and grow it
        // without a new allocation.
        juce::AudioBuffer<float> buffer (numChannels, *std::max_element (blockLengths.begin(), blockLengths.end()));

        // `i` walks round the list of lengths and `start` counts samples done. A length of 0 sends
        // an empty block and leaves `start` where it is, so the list needs at least one positive
        // length for the loop to end.
        for (int i = 0, start = 0; start < totalSamples; ++i)
        {
            // The last block is cut to what remains: 24000 samples in blocks of 512 end with one
            // of 448.
            const auto n = std::min (blockLengths[(size_t) i % blockLengths.size()], totalSamples - start);
            buffer.setSize (numChannels, n, false, false, true);

            for (int ch = 0; ch < numChannels; ++ch)
                for (int s = 0; s < n; ++s)
                    buffer.setSample (ch, s, signal (ch, start + s));

            path.process (buffer);

            // The processor works in place, so the buffer now holds the output.
            for (int ch = 0; ch < numChannels; ++ch)
                output[(size_t) ch].insert (output[(size_t) ch].end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + n);

            start += n;
        }
        return output;
    }

    // One length for the whole run, though the last block may be shorter.
    std::vector<std::vector<float>> run (DeEsserUnderTest& path, const Signal& signal, int totalSamples, int blockSize)
    {
        return run (path, signal, totalSamples, std::vector<int> { blockSize });
    }

    // Complex gain of a channel at `frequency` over the last `window` samples
    // (a whole number of cycles), output against input.
    Complex measuredResponse (const std::vector<float>& output, const Signal& signal, int channel,
                              double frequency, double sampleRate, int window)
    {
        Complex in, out;
        // Leaves out the start, where the filters are still settling. The output must hold at
        // least `window` samples.
        const auto first = (int) output.size() - window;

        for (int t = first; t < (int) output.size(); ++t)
        {
            // Correlates both signals with one rotating phasor. Over whole cycles the mirrored
            // half of the sine sums to zero, which leaves amplitude and phase at this frequency; a
            // window with a broken cycle would leave a remainder.
            const auto phasor = std::exp (Complex (0.0, -2.0 * pi * frequency * t / sampleRate));
            in += (double) signal (channel, t) * phasor;
            out += (double) output[(size_t) t] * phasor;
        }
        // The channel must carry the frequency at its input, or this divides by zero.
        return out / in;
    }

    // For amplitude ratios: 0.5 gives -6.02 dB, and 0 gives minus infinity.
    double decibels (double gain) { return 20.0 * std::log10 (gain); }

    // The nine continuous parameters and the monitor switch, for the test that overwrites all of
    // them.
    const char* const parameterIds[] { "virtualMicAzimuth", "virtualMicElevation", "virtualMicFocus", "bandCentre",
                                       "bandWidth", "threshold", "ratio", "attackTime", "releaseTime", "monitorBand" };
}

//==============================================================================
struct SplitCase
{
    double sampleRate;
    float centre, width;
    bool monitor;
};

// GoogleTest finds this by argument-dependent lookup when it prints a case, so it has to stay in
// the namespace of the type.
void PrintTo (const SplitCase& c, std::ostream* os)
{
    *os << c.sampleRate << " Hz, centre " << c.centre << ", width " << c.width << (c.monitor ? ", monitor" : "");
}

class SignalPathWithoutReduction : public testing::TestWithParam<SplitCase> {};

// With the threshold at 0 dB and input peaks of at most 0.035 (about -29 dB), the compressor has
// nothing to reduce, so what is measured is the split and its sum, or the band alone.
TEST_P (SignalPathWithoutReduction, FollowsTheThreeWaySplitTransferFunction)
{
    const auto c = GetParam();
    const auto edges = bandEdges (c.centre, c.width, c.sampleRate);
    const auto window = (int) (c.sampleRate / 10.0);   // 0.1 s: whole cycles of multiples of 10 Hz

    // The edges and the centre are rounded to 10 Hz so that they too fit the window in whole
    // cycles: 3535.5 is tested at 3540.
    std::vector<double> frequencies { 50.0, 300.0, 1000.0, 2500.0, 4000.0, 5000.0, 7000.0, 10000.0, 12000.0, 16000.0, 20000.0,
                                      10.0 * std::round (edges.lower / 10.0), 10.0 * std::round (edges.upper / 10.0),
                                      10.0 * std::round (c.centre / 10.0) };

    for (auto f : frequencies)
    {
        // Skips tones close to or above half the rate. At 8 kHz the limit is 3600 Hz, so 2500 is
        // the highest of the fixed frequencies used there.
        if (f >= 0.45 * c.sampleRate)
            continue;

        // A new processor for each tone, so no filter memory from the last one remains.
        DeEsserUnderTest path;
        path.set ("bandCentre", c.centre);
        path.set ("bandWidth", c.width);
        path.set ("threshold", 0.0f);
        path.set ("monitorBand", c.monitor ? 1.0f : 0.0f);
        path.processor->prepareToPlay (c.sampleRate, 512);

        const auto signal = sine (f, c.sampleRate, rampedAmplitudes (0.02f));
        // The first window lets the filters settle and the second is measured.
        const auto output = run (path, signal, 2 * window, 512);
        const auto expected = signalPathResponse (f, edges, c.sampleRate, c.monitor);

        // Takes channels 0, 5, 10 and 15.
        for (int ch = 0; ch < numChannels; ch += 5)
        {
            const auto measured = measuredResponse (output[(size_t) ch], signal, ch, f, c.sampleRate, window);
            // The difference is complex, so a phase error fails as well as a wrong level.
            EXPECT_NEAR (std::abs (measured - expected), 0.0, 5.0e-4)
                << f << " Hz, channel " << ch << ": " << decibels (std::abs (measured)) << " dB, expected "
                << decibels (std::abs (expected)) << " dB";
        }
    }
}

// The two 8 kHz cases have a centre above half the rate, so their edges come from the limits in
// bandEdges: 3535.5 to 3920 Hz, and 3657.5 to 3920 Hz.
INSTANTIATE_TEST_SUITE_P (Bands, SignalPathWithoutReduction, testing::Values (
    SplitCase { 48000.0, 5000.0f, 1.0f, false },
    SplitCase { 48000.0, 5000.0f, 1.0f, true },
    SplitCase { 44100.0, 2000.0f, 0.1f, false },
    SplitCase { 48000.0, 1000.0f, 3.0f, true },
    SplitCase { 96000.0, 14000.0f, 3.0f, false },     // upper edge capped at 20 kHz
    SplitCase { 48000.0, 6000.0f, 2.0f, false },      // upper edge on a quarter of the rate
    SplitCase { 44100.0, 11414.0f, 0.1f, true },      // lower edge within 0.5 Hz of a quarter of the rate
    SplitCase { 32000.0, 14000.0f, 3.0f, false },     // upper edge held below Nyquist
    SplitCase { 8000.0, 5000.0f, 1.0f, false },
    SplitCase { 8000.0, 14000.0f, 0.1f, true }));

//==============================================================================
struct CompressionCase
{
    float centre, width, threshold, ratio, amplitude, focus, beamAzimuth;
    double beamGain;   // the beam's response to the front source
};

void PrintTo (const CompressionCase& c, std::ostream* os)
{
    *os << "centre " << c.centre << ", width " << c.width << ", threshold " << c.threshold << ", ratio " << c.ratio
        << ", amplitude " << c.amplitude << ", focus " << c.focus << ", azimuth " << c.beamAzimuth;
}

class SignalPathCompression : public testing::TestWithParam<CompressionCase> {};

// Plays a steady tone at the band centre until everything has settled, then holds the output and
// both meters against a gain worked out from the tone's level in the detector.
TEST_P (SignalPathCompression, ReducesTheBandByTheLevelAboveThreshold)
{
    constexpr double sr = 48000.0;
    constexpr int blockSize = 512;
    const auto c = GetParam();
    const auto edges = bandEdges (c.centre, c.width, sr);
    const auto f = (double) c.centre;

    // A plane wave from the front, SN3D: only channels 0, 3, 6, 8, 13 and 15 carry it.
    std::array<float, numChannels> front {};
    front[0] = 1.0f; front[3] = 1.0f; front[6] = -0.5f; front[8] = (float) (std::sqrt (3.0) / 2.0);
    front[13] = (float) -std::sqrt (3.0 / 8.0); front[15] = (float) std::sqrt (5.0 / 8.0);
    for (auto& a : front)
        a *= c.amplitude;

    // The tone's amplitude after the beam and both band filters, divided by the square root of 2
    // to give the RMS of a sine.
    const auto detectorRms = c.beamGain * c.amplitude * std::abs (lr2HighPass (f, edges.lower, sr) * lr2LowPass (f, edges.upper, sr)) / std::sqrt (2.0);
    const auto above = decibels (detectorRms) - c.threshold;
    // 10 dB above the threshold at ratio 4 gives -10 * (1 - 1/4) = -7.5 dB, a gain of 0.422. In
    // the beam's null the RMS is 0 and `above` is minus infinity, which takes the 0 dB branch and
    // leaves g at 1.
    const auto expectedReductionDb = above > 0.0 ? -above * (1.0 - 1.0 / c.ratio) : 0.0;
    const auto g = std::pow (10.0, expectedReductionDb / 20.0);

    for (auto monitor : { true, false })
    {
        DeEsserUnderTest path;
        path.set ("bandCentre", c.centre);
        path.set ("bandWidth", c.width);
        path.set ("threshold", c.threshold);
        path.set ("ratio", c.ratio);
        path.set ("virtualMicFocus", c.focus);
        path.set ("virtualMicAzimuth", c.beamAzimuth);
        path.set ("monitorBand", monitor ? 1.0f : 0.0f);
        path.processor->prepareToPlay (sr, blockSize);

        const auto signal = sine (f, sr, front);
        // 0.1 s, a whole number of cycles for each centre used: 500 at 5 kHz, 300 at 3 kHz, 800 at
        // 8 kHz.
        const auto window = 4800;
        // Four seconds are 16 time constants of the level meter (a quarter of a second each), so
        // what is left of its start is about e^-16, or 1e-7.
        const auto output = run (path, signal, 4 * 48000, blockSize);

        // These channels carry the plane wave. One with no input could not be measured, as the
        // gain is taken against it.
        for (int ch : { 0, 3, 15 })
        {
            const auto measured = measuredResponse (output[(size_t) ch], signal, ch, f, sr, window);
            const auto expected = signalPathResponse (f, edges, sr, monitor, g);
            EXPECT_NEAR (std::abs (measured - expected), 0.0, 2.0e-3 * std::abs (expected))
                << "channel " << ch << (monitor ? ", monitor" : "");

            if (monitor)
            {
                // When monitoring, the band is the whole output, so dividing by the response at
                // gain 1 leaves the reduction itself, here checked in dB.
                EXPECT_NEAR (decibels (std::abs (measured) / std::abs (signalPathResponse (f, edges, sr, true))), expectedReductionDb, 0.02);
            }
        }

        // The fixed 1e-7 gives the rear null case some room, since its expected level is 0 and a
        // purely relative tolerance would be 0 too.
        EXPECT_NEAR (path.processor->detectorLevel.load(), detectorRms, 3.0e-3 * detectorRms + 1.0e-7);
        EXPECT_NEAR (path.processor->gainLevel.load(), g, 2.0e-3 * g);
    }
}

// Two cases expect no reduction for different reasons: in the rear null the detector gets no
// signal, and at ratio 1 the factor 1 - 1/ratio is 0 although the level is far above the
// threshold.
INSTANTIATE_TEST_SUITE_P (Levels, SignalPathCompression, testing::Values (
    CompressionCase { 5000.0f, 1.0f, -25.0f, 4.0f, 0.5f, 0.0f, 0.0f, 1.0 },
    CompressionCase { 3000.0f, 0.5f, -40.0f, 10.0f, 0.1f, 0.0f, 90.0f, 1.0 },     // focus 0 ignores the steering
    CompressionCase { 8000.0f, 2.0f, -30.0f, 2.0f, 0.3f, 100.0f, 0.0f, 1.0 },     // on the beam's axis
    CompressionCase { 5000.0f, 1.0f, -25.0f, 4.0f, 0.5f, 100.0f, 180.0f, 0.0 },   // in the third-order beam's rear null
    CompressionCase { 5000.0f, 1.0f, -60.0f, 1.0f, 0.5f, 0.0f, 0.0f, 1.0 }));     // ratio 1

//==============================================================================
TEST (TessarineSignalPath, SilenceInGivesSilenceOut)
{
    for (auto monitor : { false, true })
    {
        DeEsserUnderTest path;
        path.set ("monitorBand", monitor ? 1.0f : 0.0f);
        path.set ("virtualMicFocus", 60.0f);
        path.processor->prepareToPlay (48000.0, 256);

        const auto output = run (path, [] (int, int) { return 0.0f; }, 4096, 256);

        // Compared exactly, so even a tiny offset or noise added inside the processor would fail.
        for (const auto& channel : output)
            for (auto sample : channel)
                ASSERT_EQ (sample, 0.0f);
    }
}

TEST (TessarineSignalPath, ChannelsAboveTheDetectedOrderStaySilent)
{
    // Channels above the order carry noise below the detector's threshold.
    for (int order : { 1, 2 })
    {
        DeEsserUnderTest path;
        path.processor->prepareToPlay (48000.0, 256);

        // Order 1 uses 4 channels and order 2 uses 9.
        const auto used = (order + 1) * (order + 1);
        // The generator is captured by reference and moves on with each call, so this signal
        // cannot be asked for the same sample twice. That is fine here, as run() asks once for
        // each sample.
        juce::Random random (order);
        const auto signal = [&] (int ch, int s)
        {
            return ch < used ? (float) (0.3 * std::sin (0.05 * s + ch)) : 1.0e-9f * test_signals::halfNoise (random);
        };

        const auto output = run (path, signal, 4096, 256);
        EXPECT_EQ (path.processor->detectedOrder.load(), order);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            // Finds the sample of largest magnitude and keeps its sign. If that one is 0, the
            // whole channel is silent, though its input was not.
            const auto peak = *std::max_element (output[(size_t) ch].begin(), output[(size_t) ch].end(),
                                                 [] (float a, float b) { return std::abs (a) < std::abs (b); });
            if (ch < used)
                EXPECT_GT (std::abs (peak), 0.1f) << "channel " << ch;
            else
                EXPECT_EQ (peak, 0.0f) << "channel " << ch;
        }
    }
}

// Compares bit for bit, so filter glides, detector and gain smoothing must not depend on where the
// host cuts its blocks.
TEST (TessarineSignalPath, SplitAndOversizedBlocksGiveTheSameOutputAsWholeBlocks)
{
    const auto signal = [] (int ch, int s)
    {
        // At 48 kHz the first sine lies near 4660 Hz, inside the default band of 3535.5 to 7071.1
        // Hz, and the second near 99 Hz, below it. Phase and level differ by channel.
        return (float) (0.4 * std::sin (0.61 * s + 0.3 * ch) + 0.2 * std::sin (0.013 * s) * (1.0 + 0.1 * ch));
    };
    const auto configure = [] (DeEsserUnderTest& path, int blockSize)
    {
        path.set ("threshold", -40.0f);
        path.set ("ratio", 8.0f);
        path.set ("attackTime", 5.0f);
        path.set ("virtualMicFocus", 70.0f);
        path.set ("virtualMicAzimuth", 35.0f);
        path.processor->prepareToPlay (48000.0, blockSize);
    };

    constexpr int total = 24000;
    DeEsserUnderTest whole, split, oversized;
    configure (whole, 512);
    configure (split, 512);
    // Prepared for 256 samples but given blocks of 1000, so it has to cope with more than it was
    // told to expect.
    configure (oversized, 256);

    const auto reference = run (whole, signal, total, 512);
    const auto longBlocks = run (oversized, signal, total, 1000);

    // Blocks of changing lengths, empty ones among them.
    const auto pieces = run (split, signal, total, { 100, 412, 1, 0, 511, 300, 7, 512, 64 });

    // A gain below 0.5 is more than 6 dB of reduction. Without it, equal outputs would say little
    // about the compressor.
    EXPECT_LT (whole.processor->gainLevel.load(), 0.5f);   // the band was being reduced

    for (int ch = 0; ch < numChannels; ++ch)
    {
        for (int s = 0; s < total; ++s)
        {
            // ASSERT ends the test at the first difference, which avoids a message for each of up
            // to 384000 samples.
            ASSERT_EQ (pieces[(size_t) ch][(size_t) s], reference[(size_t) ch][(size_t) s]) << "split, channel " << ch << ", sample " << s;
            ASSERT_EQ (longBlocks[(size_t) ch][(size_t) s], reference[(size_t) ch][(size_t) s]) << "oversized, channel " << ch << ", sample " << s;
        }
    }
}

TEST (TessarineSignalPath, EveryParameterCornerAtEveryRateStaysFinite)
{
    const double rates[] { 8000.0, 11025.0, 16000.0, 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };
    constexpr int blockSize = 128;

    // One processor goes through all rates and corners, so each corner starts with the filter and
    // gain state the last one left behind.
    DeEsserUnderTest path;
    auto& parameters = path.processor->getParameters();
    const auto signal = [] (int ch, int s) { return (float) (std::sin (0.9 * s + ch) * 0.7 + std::sin (2.7 * s) * 0.3); };

    juce::AudioBuffer<float> buffer (numChannels, blockSize);

    for (auto rate : rates)
    {
        path.processor->prepareToPlay (rate, blockSize);

        // Each bit of `corner` puts one parameter at its lowest or highest normalised value:
        // corner 5, binary 101, sets parameters 0 and 2 to the top and the rest to the bottom. Ten
        // bits give 1024 combinations.
        for (int corner = 0; corner < (1 << 10); ++corner)
        {
            for (int p = 0; p < 10; ++p)
                parameters[p]->setValueNotifyingHost ((corner >> p) & 1 ? 1.0f : 0.0f);

            // The second block carries on from the state the first one left after the parameter
            // jump.
            for (int block = 0; block < 2; ++block)
            {
                for (int ch = 0; ch < numChannels; ++ch)
                    for (int s = 0; s < blockSize; ++s)
                        buffer.setSample (ch, s, signal (ch, block * blockSize + s));

                path.process (buffer);

                for (int ch = 0; ch < numChannels; ++ch)
                {
                    const auto range = buffer.findMinMax (ch, 0, blockSize);
                    // The input peaks at 1 or less, so a limit of 10 also catches a filter that is
                    // growing but still finite.
                    ASSERT_TRUE (std::isfinite (range.getStart()) && std::isfinite (range.getEnd())
                                 && range.getStart() > -10.0f && range.getEnd() < 10.0f)
                        << rate << " Hz, corner " << corner << ", channel " << ch;
                }
            }

            ASSERT_TRUE (std::isfinite (path.processor->detectorLevel.load()) && std::isfinite (path.processor->gainLevel.load()));
        }
    }
}

TEST (TessarineSignalPath, NonFiniteParameterValuesReadAsTheDefaults)
{
    const float awkward[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity() };
    const auto signal = [] (int ch, int s) { return (float) (0.5 * std::sin (0.65 * s + ch)); };

    DeEsserUnderTest defaults;
    defaults.processor->prepareToPlay (48000.0, 256);
    // The reference is a processor whose parameters are left alone.
    const auto expected = run (defaults, signal, 8192, 256);

    for (auto value : awkward)
    {
        DeEsserUnderTest path;
        // All ten are overwritten before prepareToPlay, so both the preparation and the processing
        // that follows meet the bad values.
        for (auto* id : parameterIds)
            path.raw (id).store (value);

        path.processor->prepareToPlay (48000.0, 256);
        const auto output = run (path, signal, 8192, 256);

        // Exact equality also rules out NaN in the output, because NaN differs from everything,
        // itself included.
        EXPECT_EQ (output, expected) << value;
        EXPECT_TRUE (std::isfinite (path.processor->detectorLevel.load()));
    }
}

TEST (TessarineSignalPath, DesignsForTheRateGivenToPrepareNotTheReportedOne)
{
    const auto edges = [] (double sr) { return bandEdges (5000.0, 1.0, sr); };
    const auto f = 4000.0;
    const auto signal = [] (double sr) { return sine (4000.0, sr, rampedAmplitudes (0.02f)); };

    DeEsserUnderTest path;
    path.set ("threshold", 0.0f);
    // Sets the rate that getSampleRate() reports, which then disagrees with the one given to
    // prepareToPlay. Filters designed for 22050 but run at 48000 would have their edges 2.18 times
    // too high, with 3535.5 Hz landing near 7696.
    path.processor->setRateAndBufferSizeDetails (22050.0, 512);

    // Prepares the same processor again at each rate, going up and then down, so filters left over
    // from an earlier rate would show as well.
    for (auto sr : { 48000.0, 96000.0, 44100.0 })
    {
        path.processor->prepareToPlay (sr, 512);
        const auto window = (int) (sr / 10.0);
        const auto output = run (path, signal (sr), 2 * window, 512);
        const auto measured = measuredResponse (output[0], signal (sr), 0, f, sr, window);

        EXPECT_NEAR (std::abs (measured - signalPathResponse (f, edges (sr), sr, false)), 0.0, 5.0e-4) << sr;
    }
}

TEST (TessarineSignalPath, SurvivesResetBeforePrepareAndUnusablePreparation)
{
    const auto signal = sine (5000.0, 44100.0, rampedAmplitudes (0.02f));

    DeEsserUnderTest path;
    path.processor->reset();
    // Before any preparation the output is required to be finite and nothing more.
    const auto unprepared = run (path, signal, 1024, 256);

    for (const auto& channel : unprepared)
        for (auto sample : channel)
            ASSERT_TRUE (std::isfinite (sample));

    // A rate of 0 or a non-finite one, and an empty or negative block size,
    // fall back to 44.1 kHz and 512 samples.
    for (auto [rate, block] : { std::pair { 0.0, 0 }, std::pair { std::numeric_limits<double>::quiet_NaN(), -64 },
                                std::pair { -48000.0, 512 } })
    {
        DeEsserUnderTest prepared;
        prepared.set ("threshold", 0.0f);
        prepared.processor->prepareToPlay (rate, block);

        // 8820 samples are 0.2 s at the fallback rate, and the second half is measured. The blocks
        // of 2048 are also longer than the fallback size of 512.
        const auto output = run (prepared, signal, 8820, 2048);
        const auto measured = measuredResponse (output[0], signal, 0, 5000.0, 44100.0, 4410);
        EXPECT_NEAR (std::abs (measured - signalPathResponse (5000.0, bandEdges (5000.0, 1.0, 44100.0), 44100.0, false)), 0.0, 5.0e-4);
    }
}

TEST (TessarineSignalPath, EmptyBlockMovesTheMetersOneStepTowardsZero)
{
    DeEsserUnderTest path;
    path.set ("threshold", -50.0f);
    path.processor->prepareToPlay (48000.0, 512);
    // One second of a loud tone in the band gives both meters a value to fall from; the output is
    // not needed.
    run (path, sine (5000.0, 48000.0, rampedAmplitudes (0.3f)), 48000, 512);

    const auto detector = path.processor->detectorLevel.load();
    const auto gain = path.processor->gainLevel.load();
    ASSERT_GT (detector, 0.01f);

    juce::AudioBuffer<float> empty (numChannels, 0);
    path.process (empty);

    // The step follows the prepared block size of 512, not the empty block's length: exp(-0.0427)
    // = 0.958, so each meter loses about 4.2%. The gain meter also falls towards 0, not back to 1.
    const auto keep = std::exp (-4.0 * 512.0 / 48000.0);   // 1 - meter smoothing
    EXPECT_NEAR (path.processor->detectorLevel.load(), keep * detector, 1.0e-6);
    EXPECT_NEAR (path.processor->gainLevel.load(), keep * gain, 1.0e-6);
}

TEST (TessarineSignalPath, ProcessBlockNeverAllocatesEvenWhenTheOrderChanges)
{
    DeEsserUnderTest path;
    path.set ("virtualMicFocus", 100.0f);
    path.processor->prepareToPlay (48000.0, 512);

    // Made before counting starts, so the buffers' own allocations are left out.
    juce::AudioBuffer<float> block (numChannels, 512), longBlock (numChannels, 2048), empty (numChannels, 0);
    // Writes exact zeros above `usedChannels`, which is what lowers the detected order.
    const auto fill = [] (juce::AudioBuffer<float>& b, int usedChannels)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            for (int s = 0; s < b.getNumSamples(); ++s)
                b.setSample (ch, s, ch < usedChannels ? (float) std::sin (0.7 * s + ch) : 0.0f);
    };

    fill (block, numChannels);
    path.process (block);
    ASSERT_EQ (path.processor->detectedOrder.load(), 3);

    auto* centre = path.processor->valueTreeState.getParameter ("bandCentre");
    // A bit set of the orders seen, with bit n standing for order n. It needs no container that
    // might allocate while counting.
    auto orders = 0;

    {
        // Counts until the closing brace, so the scope holds just the calls under test and a few
        // steps that need no memory.
        ScopedAllocationCounter allocations;

        for (int i = 0; i < 40; ++i)
        {
            // Five blocks at third order, then four channels, which is first order.
            fill (block, i < 5 ? numChannels : 4);
            path.process (block);
            orders |= 1 << path.processor->detectedOrder.load();

            // Moves the centre on blocks 0, 7, 14, 21, 28 and 35, so that new filter settings are
            // worked out while counting. Block 7 sets 0.175, or 3275 Hz.
            if (i % 7 == 0)
                centre->setValueNotifyingHost ((float) i / 40.0f);
        }

        // Four times the prepared length, followed by an empty block, to cover both extremes.
        fill (longBlock, 4);
        path.process (longBlock);
        path.process (empty);

        EXPECT_EQ (allocations.count(), 0u);
    }

    EXPECT_EQ (orders, (1 << 3) | (1 << 1));   // the order changed inside the counted blocks
}

//==============================================================================
namespace
{
    namespace ref = RootGlideReference;

    /** One detector section in double precision: a biquad whose set glides
        by its roots, straight from the set it held to a new one, for
        `glideLength` samples after the change. */
    struct GlidingSection
    {
        // Starting `steps` at length + 1 marks the glide as finished, so a new section is at rest
        // on its first set.
        GlidingSection (const ref::Set& set, int glideLength)
            : target (set), from (ref::rootsOf (set)), length (glideLength), steps (glideLength + 1) {}

        /** A new set from the next sample on, from a section at rest. */
        void moveTo (const ref::Set& set)
        {
            // The old target has to become the starting point before it is replaced. The filter
            // memory is kept, as a glide changes the coefficients under a running signal.
            from = ref::rootsOf (target);
            target = set;
            steps = 0;
        }

        double process (double x)
        {
            // The first sample after a change has taken one step.
            steps = std::min (steps + 1, length + 1);
            // During a glide `steps` runs from 1 to `length`, then holds at length + 1. With a
            // length of 1115, the 1115th sample is the last step and later ones use 1116, so the
            // counter cannot grow without end.
            return biquad.process (x, ref::glideSet (from, target, steps, length));
        }

        ref::Set target;
        ref::Roots from;
        int length, steps;
        ref::Biquad biquad;
    };

    /** The detector at focus 0 in double precision: channel 0 through the
        lower edge's high pass, then the upper edge's low pass, and the level
        meter, which moves towards each block's RMS by a share that makes a
        time constant of a quarter of a second. */
    class DetectorModel
    {
    public:
        // For 256 samples at 48 kHz the smoothing is 1 - exp(-0.02133) = 0.0211, the share of the
        // gap to the new RMS that the meter closes in each block.
        DetectorModel (double rate, int blockSize, int glideLength, float centre, float width)
            : sampleRate (rate),
              smoothing (1.0 - std::exp (-4.0 * blockSize / rate)),
              highPass (highPassOf (centre, width), glideLength),
              lowPass (lowPassOf (centre, width), glideLength) {}

        // Both sections start on the same sample, as one change of centre moves both edges.
        void moveBand (float centre, float width)
        {
            highPass.moveTo (highPassOf (centre, width));
            lowPass.moveTo (lowPassOf (centre, width));
        }

        /** Runs a block of channel 0 and returns the meter after it. */
        double process (const float* samples, int numSamples)
        {
            double squares = 0.0;

            for (int i = 0; i < numSamples; ++i)
                squares += juce::square (lowPass.process (highPass.process ((double) samples[i])));

            // Needs at least one sample, since the sum is divided by the count. From a level of 0,
            // an RMS of 0.2 at smoothing 0.0211 gives 0.0042.
            level += smoothing * (std::sqrt (squares / numSamples) - level);
            return level;
        }

    private:
        ref::Set highPassOf (float centre, float width) const
        {
            return CrossoverModel::lr2HighPassSection (bandEdges (centre, width, sampleRate).lower, sampleRate);
        }

        ref::Set lowPassOf (float centre, float width) const
        {
            return CrossoverModel::lr2LowPassSection (bandEdges (centre, width, sampleRate).upper, sampleRate);
        }

        // The rate must be declared before the sections: their initialisers call highPassOf and
        // lowPassOf, which read it, and members are initialised in the order of declaration.
        double sampleRate, smoothing;
        GlidingSection highPass, lowPass;
        double level = 0.0;
    };
}

struct DetectorGlideCase
{
    double sampleRate;
    int glideLength;   // about 23 ms: 1024 samples at 44.1 kHz, scaled with the rate
};

void PrintTo (const DetectorGlideCase& c, std::ostream* os) { *os << c.sampleRate << " Hz"; }

class SignalPathDetectorGlide : public testing::TestWithParam<DetectorGlideCase> {};

// A steady 8 kHz sine, far above the band at first and in it after the move:
// the detector level rises, block by block, as fast as the detector filters
// glide, and the level meter shows it.
TEST_P (SignalPathDetectorGlide, DetectorFiltersGlideForTheRateScaledLengthWhenTheBandMoves)
{
    const auto [sampleRate, glideLength] = GetParam();
    constexpr int blockSize = 256;
    constexpr float width = 1.0f, before = 1000.0f, after = 8000.0f;
    const auto signal = sine (8000.0, sampleRate, rampedAmplitudes (0.5f));
    // At 48 kHz this is 4800 / 256 = 18 whole blocks, so the move falls on a block boundary.
    const auto blocksBefore = (int) (0.1 * sampleRate) / blockSize;
    // About three glide lengths, 13 blocks at 48 kHz, to cover the whole glide and some time at
    // rest after it.
    const auto blocksAfter = 3 * glideLength / blockSize;

    DeEsserUnderTest path;
    path.set ("bandCentre", before);
    path.set ("bandWidth", width);
    path.prepare (sampleRate, blockSize);

    // The processor's detector levels, block by block, and the input of the detector.
    std::vector<double> levels;
    std::vector<float> channel0;
    juce::AudioBuffer<float> buffer (numChannels, blockSize);

    for (int block = 0; block < blocksBefore + blocksAfter; ++block)
    {
        // Set between two blocks, so the change reaches the processor at a known sample, the one
        // where the model moves too.
        if (block == blocksBefore)
            path.set ("bandCentre", after);

        for (int ch = 0; ch < numChannels; ++ch)
            for (int s = 0; s < blockSize; ++s)
                buffer.setSample (ch, s, signal (ch, block * blockSize + s));

        // Copied before process(), which overwrites the buffer with the output.
        channel0.insert (channel0.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        path.process (buffer);
        levels.push_back (path.processor->detectorLevel.load());
    }

    // The largest difference from a model whose filters glide for `length`
    // samples, as a share of the level, over every block.
    const auto deviationFrom = [&] (int length)
    {
        // Each length gets a new model that replays the recorded input, so one run of the
        // processor can be held against several glide lengths.
        DetectorModel model (sampleRate, blockSize, length, before, width);
        double largest = 0.0;

        for (int block = 0; block < blocksBefore + blocksAfter; ++block)
        {
            // The same block index as in the recording. One block off would look like a wrong
            // glide length.
            if (block == blocksBefore)
                model.moveBand (after, width);

            const auto expected = model.process (channel0.data() + (size_t) (block * blockSize), blockSize);
            largest = std::max (largest, std::abs (levels[(size_t) block] - expected) / expected);
        }

        return largest;
    };

    // If the level did not at least double, the glide would leave too little trace in the meter
    // for the comparisons below to mean much.
    ASSERT_GT (levels.back(), 2.0 * levels[(size_t) blocksBefore - 1]) << "the sine did not come into the band";

    constexpr double tolerance = 2.0e-5;
    EXPECT_LT (deviationFrom (glideLength), tolerance) << glideLength << " samples";

    // The levels tell a glide a sample shorter or longer apart, and one that
    // is not scaled with the rate.
    for (const auto other : { glideLength - 1, glideLength + 1, 1024 })
    {
        // Leaves out a length that equals the right one, as 1024 would be at 44.1 kHz. It differs
        // from both lengths used here, so all three comparisons run.
        if (other != glideLength)
        {
            // The gap between passing below 2e-5 and failing above 8e-5 keeps a near miss from
            // counting as a match.
            EXPECT_GT (deviationFrom (other), 4.0 * tolerance) << other << " samples";
        }
    }
}

// 1024 * 48000 / 44100 = 1114.6 rounds to 1115, and 1024 * 96000 / 44100 = 2229.1 rounds to 2229.
INSTANTIATE_TEST_SUITE_P (Rates, SignalPathDetectorGlide,
                          testing::Values (DetectorGlideCase { 48000.0, 1115 }, DetectorGlideCase { 96000.0, 2229 }));
