/*
 * Declares the plug-in's audio processor: a parameter tree, a three-way splitter, a virtual
 * microphone with a low-pass and a high-pass for the detector signal, and a compressor that yields
 * one gain per sample. computeBandGains reads a block without changing it, returns a pointer to
 * gains and fills a MeterLevels, which foundNonFinite examines along with the output and the
 * recursive states. Parameters and displayed values are atomics, so threads can exchange them
 * without a lock. Members are built in declaration order and destroyed in reverse, so moving one
 * can break another that relies on it.
 */
#pragma once

#include "MessageThreadHold.h"
#include "ParameterValue.h"
#include "dsp/Compressor.h"
#include "dsp/InputOrderDetector.h"
#include "dsp/MonoIirFilter.h"
#include "dsp/ThreeWaySplit.h"
#include "dsp/VirtualMic.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

/** The directional ambisonic de-esser. */
class TessarineAudioProcessor : public juce::AudioProcessor
{
public:
    TessarineAudioProcessor();
    ~TessarineAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    void reset() override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

private:
    // The first member, so the last destroyed: see MessageThreadHold.
    MessageThreadHold messageThreadHold;

public:
    //==============================================================================
    juce::AudioProcessorValueTreeState valueTreeState;

    std::atomic<int> detectedOrder { 3 };
    std::atomic<float> detectorLevel { 0.0f };
    // Starts at 1, a linear gain that changes nothing, while the detector level starts at silence.
    std::atomic<float> gainLevel { 1.0f };

private:
    // Static, so it needs no finished object: it can run while valueTreeState is being
    // constructed, before the members declared below exist.
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    void prepareFilters (double sampleRate, int maximumBlock);
    void updateBandFilters() noexcept;
    void updateCompressorParameters() noexcept;
    /** The two levels the editor's meters show, as one block leaves them. */
    struct MeterLevels
    {
        float detector, gain;
    };

    // Compressor::process covers at most the block size it was prepared for. With 512 prepared and
    // 700 samples handed over, the last 188 would get no gain, so a run must not exceed the
    // prepared size.
    void processSubBlock (juce::AudioBuffer<float>& buffer) noexcept;
    const float* computeBandGains (const juce::AudioBuffer<float>& buffer, MeterLevels& levels) noexcept;

    /** True when the block left a NaN or an infinity in the output (now
        zeroed), in a recursive state or in the meters. */
    bool foundNonFinite (juce::AudioBuffer<float>& buffer, const MeterLevels& levels) noexcept;

    /** Clears the filters and takes the compressor back to `compressorState`. */
    void restartRecursiveStates (int numChannels, Compressor::State compressorState) noexcept;
    float fractionalOrder() const noexcept;

    // Must stay above virtualMic, whose initialiser reads it.
    const int maxOrder = 3;

    // Non-owning pointers, null until assigned; valueTreeState is declared earlier and so outlives
    // them.
    std::atomic<float>* virtualMicAzimuthParam = nullptr;
    std::atomic<float>* virtualMicElevationParam = nullptr;
    std::atomic<float>* virtualMicFocusParam = nullptr;
    std::atomic<float>* bandCentreParam = nullptr;
    std::atomic<float>* bandWidthParam = nullptr;
    std::atomic<float>* thresholdParam = nullptr;
    std::atomic<float>* ratioParam = nullptr;
    std::atomic<float>* attackTimeParam = nullptr;
    std::atomic<float>* releaseTimeParam = nullptr;
    // The one parameter here without a ParameterRange below.
    std::atomic<float>* monitorBandParam = nullptr;

    // Defaults and limits of the float parameters, read from the layout.
    ParameterRange azimuthRange {}, elevationRange {}, focusRange {}, centreRange {}, widthRange {},
                   thresholdRange {}, ratioRange {}, attackRange {}, releaseRange {};

    double preparedSampleRate = 0.0;
    int preparedBlockSize = 0;
    int preparedChannels = 0;

    ThreeWaySplit split;
    // Held by pointer because MonoIirFilter has no default constructor; both are null until
    // created with a coefficient set.
    std::unique_ptr<MonoIirFilter> detectorLowPass, detectorHighPass;

    juce::SmoothedValue<float> lowerEdge, upperEdge;

    juce::AudioBuffer<float> detectorBuffer;

    float meterSmoothing = 0.0f;

    Compressor compressor;
    VirtualMic virtualMic { maxOrder };
    InputOrderDetector orderDetector;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TessarineAudioProcessor)
};
