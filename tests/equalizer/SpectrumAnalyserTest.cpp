/*
 * Drives a SpectrumAnalyser the way its two users do: samples go in through pushSamples, and a
 * full frame is collected when frameReady is up. The expected numbers come from the
 * double-precision reference or from closed formulas written out in the tests. A frame is 1024
 * samples and leaves only when one more sample arrives, so the tests keep feeding a single extra
 * sample before or after a frame. That sample stays behind as the first of the next frame. Most
 * level checks set a tiny time constant first, so that a reading depends on one frame alone; the
 * smoothing tests keep a real one.
 */
#include "SpectrumReference.h"
#include "dsp/SpectrumAnalyser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <limits>
#include <thread>
#include <vector>

namespace
{
    using spectrum_reference::frameSize;
    using spectrum_reference::pi;
    using spectrum_reference::referenceFrameDb;

    // 20 log10 (1024) below the -100 dB floor of a bin.
    constexpr double floorReading = -100.0 - 60.20599913279624;

    /** Long enough to make the smoother's weight exactly 1: each frame then
        reads as its own spectrum. */
    constexpr float instantTimeConstant = 1.0e-9f;

    // `bin` is the number of cycles in 1024 samples. With a whole number the signal repeats every
    // frame, so successive calls join without a jump and a frame that starts a sample late still
    // reads the same level.
    std::vector<float> sine (int numSamples, double bin, double amplitude = 1.0, int phaseOffset = 0)
    {
        std::vector<float> samples ((size_t) numSamples);

        for (int i = 0; i < numSamples; ++i)
            samples[(size_t) i] = (float) (amplitude * std::sin (2.0 * pi * bin * (i + phaseOffset) / frameSize));

        return samples;
    }

    // Feeds the samples as a host would, in blocks of at most `blockSize`; the last one may be
    // shorter. 1025 samples go in as four blocks of 256 and one of 1.
    void push (SpectrumAnalyser& analyser, const std::vector<float>& samples, int blockSize = 256)
    {
        for (size_t start = 0; start < samples.size(); start += (size_t) blockSize)
        {
            const auto length = (int) std::min ((size_t) blockSize, samples.size() - start);
            juce::AudioBuffer<float> block (1, length);
            block.copyFrom (0, 0, samples.data() + start, length);
            analyser.pushSamples (block);
        }
    }

    /** The editor timer's turn on one analyser. */
    bool takeFrame (SpectrumAnalyser& analyser, std::vector<float>& spectrum)
    {
        if (! analyser.frameReady.load (std::memory_order_acquire))
            return false;

        analyser.processFrame();
        spectrum.assign (analyser.spectrumDb.begin(), analyser.spectrumDb.end());
        // Lowered only after the copy: while the flag is up the waiting frame belongs to the
        // reader, and lowering it lets the pushing side hand over the next one.
        analyser.frameReady.store (false, std::memory_order_release);
        return true;
    }

    std::vector<float> concatenate (std::initializer_list<std::vector<float>> parts)
    {
        std::vector<float> all;

        for (const auto& part : parts)
            all.insert (all.end(), part.begin(), part.end());

        return all;
    }

    // GoogleTest builds a new fixture for each test, so no analyser state passes between tests.
    // Loops inside one test share the analyser and have to restart it themselves where that
    // matters.
    class SpectrumAnalyserTest : public testing::Test
    {
    protected:
        SpectrumAnalyser analyser { 44100.0 };
        std::vector<float> spectrum;
    };
}

TEST_F (SpectrumAnalyserTest, FrameGoesOutWhenThe1025thSampleArrives)
{
    // In each split the blocks before the last add up to 1024 samples at most, and the last one
    // goes past that. { 1000, 30 } crosses the boundary in the middle of a block.
    const std::vector<std::vector<int>> splits { { 1024, 1 }, { 1025 }, { 512, 512, 1 }, { 1, 1023, 1 }, { 1000, 30 } };

    for (const auto& split : splits)
    {
        // Empties the fifo between splits. Otherwise the last sample of { 1025 } would count
        // towards { 512, 512, 1 }, and the flag would be up one block too early.
        analyser.prepare (44100.0);
        int pushed = 0;

        for (const auto length : split)
        {
            EXPECT_FALSE (analyser.frameReady.load()) << "after " << pushed << " samples";
            juce::AudioBuffer<float> block (1, length);
            block.clear();
            analyser.pushSamples (block);
            pushed += length;
        }

        EXPECT_TRUE (analyser.frameReady.load()) << "after " << pushed << " samples";
        analyser.frameReady.store (false);
    }
}

TEST_F (SpectrumAnalyserTest, FullFifoIsDroppedWhileAFrameWaits)
{
    analyser.setTimeConstant (instantTimeConstant);

    const auto silence = std::vector<float> ((size_t) frameSize, 0.0f);
    const auto dropped1 = sine (frameSize, 64.0);
    const auto dropped2 = sine (frameSize, 100.0);
    const auto kept = sine (frameSize, 32.0, 0.5);

    // The first sample of `dropped1` sends the silence out. The first of `dropped2` finds the fifo
    // full and the silence still waiting, so `dropped1` goes; the 0.25 pushed next discards
    // `dropped2` in the same way and begins a new fifo.
    push (analyser, concatenate ({ silence, dropped1, dropped2 }));
    push (analyser, { 0.25f });
    ASSERT_TRUE (takeFrame (analyser, spectrum));

    for (int k = 0; k < frameSize; ++k)
        ASSERT_NEAR (spectrum[(size_t) k], floorReading, 1.0e-3) << "bin " << k;

    // The fifo was restarted by the drop; it now holds 0.25 and the first
    // 1023 samples of `kept`.
    push (analyser, kept);
    ASSERT_TRUE (takeFrame (analyser, spectrum));

    std::vector<float> expectedFrame { 0.25f };
    // The last sample of `kept` is the one that sends the frame out, so it is not part of it: 1 +
    // 1023 samples make the 1024.
    expectedFrame.insert (expectedFrame.end(), kept.begin(), kept.end() - 1);
    const auto reference = referenceFrameDb (expectedFrame);

    for (int k = 0; k < frameSize; ++k)
    {
        if (reference[(size_t) k] > -100.0)
        {
            EXPECT_NEAR (spectrum[(size_t) k], reference[(size_t) k], 0.01) << "bin " << k;
        }
    }
}

TEST_F (SpectrumAnalyserTest, FrameSpectrumMatchesADoublePrecisionReference)
{
    analyser.setTimeConstant (instantTimeConstant);

    std::vector<float> frame ((size_t) frameSize);

    // Covers several kinds of reading at once: an offset (0.1 doubled reads about -14 dB in bin
    // 0), a unit sine on a bin centre, and two weak tones between bins, at about -40 and -50 dB,
    // whose energy spreads over their neighbours.
    for (int i = 0; i < frameSize; ++i)
        frame[(size_t) i] = (float) (0.1 + std::sin (2.0 * pi * 64.0 * i / frameSize)
                                     + 0.01 * std::cos (2.0 * pi * 200.5 * i / frameSize)
                                     + 0.003 * std::sin (2.0 * pi * 411.25 * i / frameSize + 0.3));

    push (analyser, frame);
    push (analyser, { 0.0f });
    ASSERT_TRUE (takeFrame (analyser, spectrum));

    const auto reference = referenceFrameDb (frame);
    // Counts the bins that pass the level condition, so that the comparison cannot succeed by
    // having skipped nearly all of them.
    int compared = 0;

    for (int k = 0; k < frameSize; ++k)
    {
        ASSERT_GE (spectrum[(size_t) k], floorReading - 1.0e-3);

        if (reference[(size_t) k] > -90.0)
        {
            EXPECT_NEAR (spectrum[(size_t) k], reference[(size_t) k], 0.01) << "bin " << k;
            ++compared;
        }
    }

    EXPECT_GT (compared, 30);

    // A unit sine on a bin centre reads 0 dB; the bins above 512 mirror those below.
    EXPECT_NEAR (spectrum[64], 0.0, 0.01);

    // Bin k pairs with 1024 - k, for example 64 with 960. Bin 0 would pair with index 1024,
    // outside the array, and 512 is its own mirror, so both are left out.
    for (int k = 1; k < frameSize / 2; ++k)
    {
        if (spectrum[(size_t) k] > -90.0f)
        {
            EXPECT_NEAR (spectrum[(size_t) (frameSize - k)], spectrum[(size_t) k], 0.01) << "bin " << k;
        }
    }
}

TEST_F (SpectrumAnalyserTest, FramesUpToTheFloatLimitReadTheirTrueLevels)
{
    // The window and the transform gain up to about 2^12: frames this loud
    // would overflow in single precision. The double reference does not.
    analyser.setTimeConstant (instantTimeConstant);

    for (const auto peak : { 1.0e30, 1.0e37, 3.4e38 })
    {
        std::vector<float> frame ((size_t) frameSize);

        // The two tones sum to at most 1.01, so dividing by 1.011 keeps each sample below `peak`.
        // Without it the 3.4e38 case could exceed the float range in the cast and put infinities
        // into the input.
        for (int i = 0; i < frameSize; ++i)
            frame[(size_t) i] = (float) (peak / 1.011 * (std::sin (2.0 * pi * 64.0 * i / frameSize)
                                                         + 0.01 * std::cos (2.0 * pi * 200.5 * i / frameSize)));

        // The fifo is not restarted between passes. The zero that sends the first frame out opens
        // the second, which therefore holds the tones one sample late; that turns their phases but
        // leaves the levels within the tolerance.
        push (analyser, frame);
        push (analyser, { 0.0f });
        ASSERT_TRUE (takeFrame (analyser, spectrum)) << peak;

        const auto reference = referenceFrameDb (frame);
        const auto peakDb = 20.0 * std::log10 (peak / 1.011);

        for (int k = 0; k < frameSize; ++k)
        {
            ASSERT_TRUE (std::isfinite (spectrum[(size_t) k])) << peak << ", bin " << k;

            // Within 90 dB of the peak, as for unit levels.
            if (reference[(size_t) k] > peakDb - 90.0)
            {
                EXPECT_NEAR (spectrum[(size_t) k], reference[(size_t) k], 0.01) << peak << ", bin " << k;
            }
        }

        EXPECT_NEAR (spectrum[64], peakDb, 0.01) << peak;
    }
}

TEST_F (SpectrumAnalyserTest, SilenceReadsTheFloorInEveryBin)
{
    analyser.setTimeConstant (instantTimeConstant);
    push (analyser, std::vector<float> ((size_t) frameSize + 1, 0.0f));
    ASSERT_TRUE (takeFrame (analyser, spectrum));

    for (int k = 0; k < frameSize; ++k)
        ASSERT_NEAR (spectrum[(size_t) k], floorReading, 1.0e-3) << "bin " << k;
}

TEST_F (SpectrumAnalyserTest, SmoothingCoefficientFollowsRateAndTimeConstant)
{
    struct Case { double sampleRate; float timeConstant; double expected; };

    for (const auto& c : { Case { 44100.0, 0.2f, 0.109614 }, Case { 48000.0, 0.2f, 0.101175 },
                           Case { 96000.0, 0.2f, 0.051936 }, Case { 44100.0, 0.5f, 0.045378 } })
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz, " << c.timeConstant << " s");

        SpectrumAnalyser fresh { c.sampleRate };

        // The 0.5 s case leaves the time constant alone, and so checks the value a new analyser
        // starts with.
        if (c.timeConstant != 0.5f)
            fresh.setTimeConstant (c.timeConstant);

        const auto exact = 1.0 - std::exp (-1024.0 / (c.sampleRate * (double) c.timeConstant));
        EXPECT_NEAR (fresh.getSmoothingCoefficient(), exact, 1.0e-6);
        // The written-out number guards against a mistake shared by the formula above and the
        // analyser. For 44100 Hz and 0.2 s, 1024 / 8820 = 0.1161 and 1 - exp(-0.1161) = 0.1096.
        EXPECT_NEAR (fresh.getSmoothingCoefficient(), c.expected, 1.0e-6);
    }

    // A new rate keeps the time constant.
    analyser.setTimeConstant (0.2f);
    analyser.prepare (96000.0);
    EXPECT_NEAR (analyser.getSmoothingCoefficient(), 0.051936, 1.0e-6);
}

TEST_F (SpectrumAnalyserTest, SmoothedSpectrumMovesByAlphaPerFrame)
{
    for (const auto timeConstant : { 0.2f, 0.5f })
    {
        SCOPED_TRACE (timeConstant);
        analyser.setTimeConstant (timeConstant);
        analyser.prepare (44100.0);

        const auto alpha = 1.0 - std::exp (-1024.0 / (44100.0 * timeConstant));
        const auto silence = std::vector<float> ((size_t) frameSize, 0.0f);
        // With one sample in the fifo beforehand, each push of 1024 below completes exactly one
        // frame.
        push (analyser, { 0.0f });

        for (int frame = 1; frame <= 12; ++frame)
        {
            push (analyser, silence);
            ASSERT_TRUE (takeFrame (analyser, spectrum));

            // Smoothing starts at -100 dB and the distance to the floor shrinks by 1 - alpha per
            // frame. At 0.2 s the first frame reads -160.21 + 60.21 * 0.8904 = -106.6 dB.
            const auto expected = floorReading + (-100.0 - floorReading) * std::pow (1.0 - alpha, frame);

            for (const auto k : { 0, 1, 64, 511, 512, 1023 })
                ASSERT_NEAR (spectrum[(size_t) k], expected, 2.0e-3) << "frame " << frame << ", bin " << k;
        }
    }
}

TEST_F (SpectrumAnalyserTest, NonFiniteSampleDoesNotStick)
{
    // A real time constant, because the smoother carries each reading into the next: a NaN that
    // got into it would show in all later frames.
    analyser.setTimeConstant (0.2f);

    for (const auto bad : { std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN() })
    {
        analyser.prepare (44100.0);
        push (analyser, { 0.0f });

        auto frame = sine (frameSize, 64.0);
        frame[300] = bad;
        push (analyser, frame);
        ASSERT_TRUE (takeFrame (analyser, spectrum));

        // The check comes before the push, so the first pass examines the frame with the bad
        // sample itself. After 100 more frames a 100 dB offset has shrunk to about 0.001 dB, which
        // the final tolerance allows.
        for (int n = 0; n < 100; ++n)
        {
            for (const auto value : spectrum)
                ASSERT_TRUE (std::isfinite (value));

            push (analyser, sine (frameSize, 64.0));
            ASSERT_TRUE (takeFrame (analyser, spectrum));
        }

        EXPECT_NEAR (spectrum[64], 0.0, 0.01);
    }
}

TEST_F (SpectrumAnalyserTest, ResetRestartsCollectionAndSmoothing)
{
    analyser.setTimeConstant (0.2f);
    const auto alpha = 1.0 - std::exp (-1024.0 / (44100.0 * 0.2));

    // Settle on a unit sine.
    push (analyser, { 0.0f });
    for (int n = 0; n < 120; ++n)
    {
        push (analyser, sine (frameSize, 64.0));
        ASSERT_TRUE (takeFrame (analyser, spectrum));
    }
    ASSERT_NEAR (spectrum[64], 0.0, 0.01);

    // A half-collected fifo is emptied: the next frame needs 1024 + 1 samples again.
    push (analyser, std::vector<float> (500, 0.0f));
    const auto before = analyser.spectrumDb;
    analyser.reset();
    // A reset leaves the published readings as they are; the restart shows only in the next frame.
    EXPECT_EQ (analyser.spectrumDb, before);

    push (analyser, std::vector<float> ((size_t) frameSize, 0.0f));
    // Had the reset kept the 501 samples collected so far, these 1024 would have raised the flag.
    EXPECT_FALSE (analyser.frameReady.load());
    push (analyser, { 0.0f });
    ASSERT_TRUE (takeFrame (analyser, spectrum));

    // The smoothing starts again from -100 dB, not from the settled sine.
    for (const auto k : { 0, 64, 700 })
        EXPECT_NEAR (spectrum[(size_t) k], alpha * floorReading + (1.0 - alpha) * -100.0, 2.0e-3) << "bin " << k;
}

TEST_F (SpectrumAnalyserTest, FrameWaitingAtResetIsDropped)
{
    analyser.setTimeConstant (instantTimeConstant);

    push (analyser, sine (frameSize + 1, 64.0));
    ASSERT_TRUE (analyser.frameReady.load());

    const auto before = analyser.spectrumDb;
    analyser.reset();

    // The stale frame still holds the buffer: a fifo that fills meanwhile is dropped.
    push (analyser, std::vector<float> ((size_t) frameSize + 1, 0.0f));
    EXPECT_TRUE (analyser.frameReady.load());

    ASSERT_TRUE (takeFrame (analyser, spectrum));
    // Taking the stale frame lowers the flag but must not change the readings, although the frame
    // held a full-scale sine.
    EXPECT_EQ (analyser.spectrumDb, before);

    // The next frame (one zero, then the sine) is transformed again.
    push (analyser, sine (frameSize, 32.0));
    ASSERT_TRUE (takeFrame (analyser, spectrum));
    EXPECT_NEAR (spectrum[32], 0.0, 0.01);
}

TEST_F (SpectrumAnalyserTest, HandOffSurvivesConcurrentResetsAndTransforms)
{
    // The audio side pushes a unit sine and re-prepares now and then (as a
    // host does from its audio thread for a longer block); the message side
    // takes frames, resets and changes the time constant. Every shared field
    // is an atomic or passes through frameReady, so nothing here is a data race.
    constexpr int framesWanted = 200;
    std::atomic<bool> stop { false };
    std::atomic<int> badValues { 0 };
    // A plain int is enough, as only the test's own thread touches it; `badValues` is read again
    // after the join.
    int framesTaken = 0;

    std::thread audio ([&]
    {
        // Sixteen blocks of 256, each holding 16 whole cycles, so playing them in a ring gives an
        // unbroken sine.
        const auto block = sine (4 * frameSize, 64.0);
        juce::AudioBuffer<float> buffer (1, 256);

        for (int n = 0; n < 2000000 && ! stop.load(); ++n)
        {
            buffer.copyFrom (0, 0, block.data() + (n % 16) * 256, 256);
            analyser.pushSamples (buffer);

            // 397 is odd, so successive multiples alternate between even and odd and the rate
            // really changes: 44100 at 0, 48000 at 397, 44100 at 794.
            if (n % 397 == 0)
                analyser.prepare (n % 2 == 0 ? 44100.0 : 48000.0);
        }
    });

    std::vector<float> taken;
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;

    for (int n = 0; framesTaken < framesWanted && juce::Time::getMillisecondCounter() < deadline; ++n)
    {
        if (takeFrame (analyser, taken))
        {
            ++framesTaken;

            // Bad values are counted rather than asserted on: a fatal assertion would leave the
            // test while `audio` is still joinable, and destroying such a thread ends the program.
            for (const auto value : taken)
                if (! std::isfinite (value) || value < (float) floorReading - 0.01f || value > 0.5f)
                    badValues.fetch_add (1);
        }

        if (n % 50 == 0)
            analyser.reset();

        if (n % 70 == 0)
            analyser.setTimeConstant (n % 140 == 0 ? 0.2f : 0.5f);
    }

    stop.store (true);
    audio.join();

    EXPECT_EQ (badValues.load(), 0);
    EXPECT_EQ (framesTaken, framesWanted);
}
