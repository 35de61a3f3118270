#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>

/** Smoothed magnitude spectrum, in dB, of channel 0 of a stream: collected on
    the audio thread, transformed on the message thread, one 1024-sample frame
    at a time (frames do not overlap).

    Hand-off, without locks:
    - `fifo` belongs to the audio side (pushSamples); `spectrumDb` and the
      smoothing memory belong to the message side (processFrame).
    - `fftData` belongs to the audio side while `frameReady` is false and to
      the message side while it is true. Only its owner writes it; each side
      hands it over with a release store of the flag, read with an acquire load.
    - prepare, reset and setTimeConstant may run on any thread while either
      side runs: they write atomics only. A reset is a request (a generation
      count) that each side carries out on its own buffers at its next call:
      pushSamples empties the fifo, processFrame restarts the smoothing from
      -100 dB and drops a frame collected before the reset. A frame still
      waiting at a reset thus stays until the message side drops it, and
      blocks the next one meanwhile.

    The message side's turn: when `frameReady` loads true (acquire), call
    processFrame, copy `spectrumDb`, then store false (release).
*/
class SpectrumAnalyser
{
public:
    static constexpr int fftOrder = 10;
    static constexpr int frameSize = 1 << fftOrder;

    explicit SpectrumAnalyser (double sampleRate);

    /** Takes a new sample rate, keeps the time constant, and resets. */
    void prepare (double newSampleRate) noexcept;

    /** Sets the smoothing time constant in seconds. */
    void setTimeConstant (float seconds) noexcept;

    /** Requests that both sides start afresh (see the hand-off rules). */
    void reset() noexcept;

    /** Weight of the newest frame in the smoother: 1 - exp (-1024 / (rate * T)). */
    float getSmoothingCoefficient() const noexcept;

    /** Collects channel 0 of the block. Audio thread. */
    void pushSamples (const juce::AudioBuffer<float>& buffer) noexcept;

    /** Transforms the waiting frame into spectrumDb. Message thread, only
        while frameReady is true. */
    void processFrame() noexcept;

    std::atomic<bool> frameReady { false };
    std::array<float, frameSize> spectrumDb;

private:
    juce::dsp::FFT fft { fftOrder };
    juce::dsp::WindowingFunction<float> window { (size_t) frameSize,
                                                 juce::dsp::WindowingFunction<float>::blackmanHarris,
                                                 true, 0.0f };

    std::array<float, frameSize> fifo {};
    std::array<float, 2 * frameSize> fftData {};
    int fifoIndex = 0;
    std::array<float, frameSize> previousSpectrumDb;

    std::atomic<double> sampleRate;
    std::atomic<float> smoothingTime { 0.5f };
    std::atomic<juce::uint32> resetGeneration { 0 };
    juce::uint32 fifoGeneration = 0;      // audio side
    juce::uint32 frameGeneration = 0;     // travels with fftData
    juce::uint32 smoothingGeneration = 0; // message side

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumAnalyser)
};
