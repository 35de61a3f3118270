// FFTW's planner is process-wide and not thread-safe. A host may build and
// destroy plug-ins on worker threads while something else in the process
// (the host itself, another plug-in, our other format) plans transforms of
// its own through the same library. Here eight threads build, use and
// destroy processors while another thread plans behind JUCE's back; every
// analyser frame must still read as the double-precision reference does.

#include "QuorrenfeldAudioProcessor.h"

#include "SpectrumReference.h"
#include "WrapperTypeScope.h"

#include <gtest/gtest.h>

#include <fftw3.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
    constexpr int frameSize = SpectrumAnalyser::frameSize;

    /** Channel 0 of a block: a sine on bin `bin` plus a small offset. */
    std::vector<float> frameOnBin (int bin)
    {
        std::vector<float> frame ((size_t) frameSize);

        for (int i = 0; i < frameSize; ++i)
            frame[(size_t) i] = (float) (0.05 + 0.5 * std::sin (2.0 * spectrum_reference::pi * bin * i / frameSize));

        return frame;
    }

    /** Builds a processor, plays one frame through it with the analysers fed,
        transforms the pre-equalizer frame and returns the largest deviation
        from the reference in the bins within 90 dB of the peak. */
    double deviationOfOneProcessor (const std::vector<float>& frame, const std::vector<double>& reference)
    {
        QuorrenfeldAudioProcessor processor;
        processor.prepareToPlay (48000.0, frameSize);
        processor.preAnalyser.setTimeConstant (1.0e-9f); // each frame reads as its own spectrum
        processor.analysersEnabled = true;

        juce::AudioBuffer<float> buffer (16, frameSize);
        juce::MidiBuffer midi;
        buffer.clear();
        buffer.copyFrom (0, 0, frame.data(), frameSize);
        processor.processBlock (buffer, midi);

        // The frame goes out with the next sample.
        juce::AudioBuffer<float> next (16, 1);
        next.clear();
        processor.processBlock (next, midi);

        auto& analyser = processor.preAnalyser;

        if (! analyser.frameReady.load (std::memory_order_acquire))
            return std::numeric_limits<double>::infinity();

        analyser.processFrame();

        double largest = 0.0;

        for (int k = 0; k < frameSize; ++k)
            if (reference[(size_t) k] > -90.0)
                largest = std::max (largest, std::abs ((double) analyser.spectrumDb[(size_t) k] - reference[(size_t) k]));

        analyser.frameReady.store (false, std::memory_order_release);
        processor.analysersEnabled = false;
        return largest;
    }

    /** Plans, runs and destroys small transforms of its own until told to
        stop; counts the ones whose result was wrong. */
    void planOnTheSide (const std::atomic<bool>& stop, std::atomic<int>& wrongResults, std::atomic<int>& plans)
    {
        std::vector<float> input (4096);
        std::vector<fftwf_complex> output (4096 / 2 + 1);

        for (int round = 0; ! stop.load(); ++round)
        {
            // Sizes that the analysers do not use, so that the planner works
            // on new problems rather than on what it already knows.
            const auto n = 48 + 16 * (round % 200);
            auto* plan = fftwf_plan_dft_r2c_1d (n, input.data(), output.data(), FFTW_ESTIMATE);

            // A unit impulse transforms to 1 in every bin.
            std::fill (input.begin(), input.begin() + n, 0.0f);
            input[0] = 1.0f;
            fftwf_execute (plan);

            for (int k = 0; k <= n / 2; ++k)
                if (std::abs (output[(size_t) k][0] - 1.0f) > 1.0e-5f || std::abs (output[(size_t) k][1]) > 1.0e-5f)
                {
                    ++wrongResults;
                    break;
                }

            fftwf_destroy_plan (plan);
            ++plans;
        }
    }
}

TEST (FftPlannerThreads, ProcessorsBuiltOnEightThreadsBesideForeignPlansReadTheReferenceSpectrum)
{
    const WrapperTypeScope wrapper;
    constexpr int numThreads = 8, rounds = 200;

    std::vector<std::vector<float>> frames;
    std::vector<std::vector<double>> references;

    for (int t = 0; t < numThreads; ++t)
    {
        frames.push_back (frameOnBin (40 + 9 * t));
        references.push_back (spectrum_reference::referenceFrameDb (frames.back()));
    }

    std::atomic<bool> stopPlanning { false };
    std::atomic<int> wrongForeignResults { 0 }, foreignPlans { 0 }, finished { 0 };
    std::vector<double> worstDeviation ((size_t) numThreads, 0.0);

    std::thread foreign (planOnTheSide, std::cref (stopPlanning), std::ref (wrongForeignResults), std::ref (foreignPlans));
    std::vector<std::thread> builders;

    for (int t = 0; t < numThreads; ++t)
        builders.emplace_back ([&, t]
        {
            for (int round = 0; round < rounds; ++round)
                worstDeviation[(size_t) t] = std::max (worstDeviation[(size_t) t],
                                                       deviationOfOneProcessor (frames[(size_t) t], references[(size_t) t]));

            ++finished;
        });

    // The processors' value-tree states start and stop timers, and a
    // processor destroyed off the message thread waits for it: keep it turning.
    while (finished.load() < numThreads)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    for (auto& builder : builders)
        builder.join();

    stopPlanning = true;
    foreign.join();

    for (int t = 0; t < numThreads; ++t)
        EXPECT_LT (worstDeviation[(size_t) t], 0.01) << "thread " << t;

    EXPECT_EQ (wrongForeignResults.load(), 0);
    EXPECT_GT (foreignPlans.load(), 0);
}
