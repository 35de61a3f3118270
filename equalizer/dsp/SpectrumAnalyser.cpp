#include "SpectrumAnalyser.h"

#include <algorithm>
#include <cmath>

#if JUCE_DSP_USE_STATIC_FFTW
 #include <fftw3.h>
#endif

namespace
{
   #if JUCE_DSP_USE_STATIC_FFTW
    // FFTW's planner is process-wide and not thread-safe, and JUCE's lock
    // around it covers only this binary's own plans: the host, other plug-ins
    // and our other formats loaded into the same process plan through the
    // same library. Made to lock itself, for every caller in the process, as
    // the library loads: before any analyser of ours makes a plan, and as
    // early as possible, so that little other planning can be under way as
    // the lock goes in.
    const bool plannerThreadSafe = (fftwf_make_planner_thread_safe(), true);
   #endif

    constexpr float floorDb = -100.0f;

    /** Frames whose peak lies above this are scaled down before the window:
        the window and the transform gain up to about 2^12, and a frame near
        the float limit would overflow. */
    constexpr float largestUnscaledPeak = 0x1p100f;
}

SpectrumAnalyser::SpectrumAnalyser (double initialSampleRate)
    : sampleRate (initialSampleRate)
{
    spectrumDb.fill (floorDb);
    previousSpectrumDb.fill (floorDb);
}

void SpectrumAnalyser::prepare (double newSampleRate) noexcept
{
    sampleRate.store (newSampleRate);
    reset();
}

void SpectrumAnalyser::setTimeConstant (float seconds) noexcept
{
    smoothingTime.store (seconds);
}

void SpectrumAnalyser::reset() noexcept
{
    resetGeneration.fetch_add (1, std::memory_order_release);
}

float SpectrumAnalyser::getSmoothingCoefficient() const noexcept
{
    // Computed on demand from the two atomics rather than cached: prepare and
    // setTimeConstant may run on different threads at the same time.
    const auto rate = (float) sampleRate.load();
    return 1.0f - std::exp (-(float) frameSize / (rate * smoothingTime.load()));
}

void SpectrumAnalyser::pushSamples (const juce::AudioBuffer<float>& buffer) noexcept
{
    const auto generation = resetGeneration.load (std::memory_order_acquire);

    if (generation != fifoGeneration)
    {
        fifoGeneration = generation;
        fifoIndex = 0;
    }

    if (buffer.getNumChannels() == 0)
        return;

    const auto* samples = buffer.getReadPointer (0);
    auto remaining = buffer.getNumSamples();

    while (remaining > 0)
    {
        // A full fifo goes out only when the next sample arrives, and only
        // when the previous frame has been taken; otherwise it is dropped.
        if (fifoIndex == frameSize)
        {
            if (! frameReady.load (std::memory_order_acquire))
            {
                std::copy (fifo.begin(), fifo.end(), fftData.begin());
                std::fill (fftData.begin() + frameSize, fftData.end(), 0.0f);
                frameGeneration = fifoGeneration;
                frameReady.store (true, std::memory_order_release);
            }

            fifoIndex = 0;
        }

        const auto count = std::min (remaining, frameSize - fifoIndex);
        std::copy (samples, samples + count, fifo.begin() + fifoIndex);
        fifoIndex += count;
        samples += count;
        remaining -= count;
    }
}

void SpectrumAnalyser::processFrame() noexcept
{
    // Loaded after the caller's acquire of frameReady, so it is at least the
    // generation the frame was collected in.
    const auto generation = resetGeneration.load (std::memory_order_acquire);

    if (generation != smoothingGeneration)
    {
        smoothingGeneration = generation;
        previousSpectrumDb.fill (floorDb);
    }

    if (frameGeneration != generation)
        return;

    // A power of two scales exactly; the levels get its decibels back.
    const auto range = juce::FloatVectorOperations::findMinAndMax (fftData.data(), frameSize);
    const auto peak = std::max (std::abs (range.getStart()), std::abs (range.getEnd()));
    auto exponent = 0;

    if (peak > largestUnscaledPeak)
    {
        std::frexp (peak, &exponent);
        juce::FloatVectorOperations::multiply (fftData.data(), std::ldexp (1.0f, -exponent), frameSize);
    }

    const auto scaleDb = (float) exponent * 20.0f * std::log10 (2.0f);

    window.multiplyWithWindowingTable (fftData.data(), (size_t) frameSize);
    fft.performFrequencyOnlyForwardTransform (fftData.data());

    // The window sums to 1024: a unit sine on a bin centre reads 512, doubled
    // to 1024, which the reference maps to 0 dB.
    const auto referenceDb = std::max (20.0f * std::log10 ((float) frameSize), floorDb);

    for (int k = 0; k < frameSize; ++k)
    {
        const auto magnitude = 2.0f * fftData[(size_t) k];

        // An infinite sample would make the smoothing memory infinite for good.
        const auto levelDb = magnitude > 0.0f && std::isfinite (magnitude)
                                 ? std::max (20.0f * std::log10 (magnitude) + scaleDb, floorDb)
                                 : floorDb;

        spectrumDb[(size_t) k] = levelDb - referenceDb;
    }

    const auto alpha = getSmoothingCoefficient();
    juce::FloatVectorOperations::multiply (spectrumDb.data(), alpha, frameSize);
    juce::FloatVectorOperations::addWithMultiply (spectrumDb.data(), previousSpectrumDb.data(), 1.0f - alpha, frameSize);

    previousSpectrumDb = spectrumDb;
}
