#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "HostPreparation.h"
#include "MessageThreadHold.h"
#include "dsp/InputOrderDetector.h"
#include "dsp/MultichannelIirFilter.h"
#include "dsp/SpectrumAnalyser.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

/** The eight-band ambisonic equalizer. */
class QuorrenfeldAudioProcessor : public juce::AudioProcessor
{
public:
    QuorrenfeldAudioProcessor();
    ~QuorrenfeldAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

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
    /** Points the per-band Values at the current state tree. Message thread;
        takes parameterTreeLock. */
    void bindParameterValues();

    /** Serialises every use of the parameter tree outside the value-tree
        state's own lock: state save and restore on host threads, and the band
        Values (re-pointing, reads and writes) on the message thread. JUCE's
        LV2 client saves and restores on the host's thread while its own
        message thread runs, and juce::ValueTree is not thread-safe. Never
        taken on the audio thread. */
    juce::CriticalSection parameterTreeLock;

    static constexpr int maxBands = 8;

    std::vector<double> frequencies;
    std::vector<float> logFrequencies;
    std::vector<double> responseMagnitudes;

    juce::AudioProcessorValueTreeState parameters;

    const int numBands = maxBands;
    const float graphRange = 24.0f;

    std::array<juce::Value, maxBands> frequencyValues, qValues, gainValues;

    /** Fills responseMagnitudes with the combined magnitude of the enabled
        bands' current designs at the grid frequencies (output gain excluded).
        Message thread; designs coefficient objects of its own and never
        touches the band filters. */
    void updateResponseCurve();

    //==============================================================================
    // Shared with the editor. The analysers' frame hand-off is described in
    // SpectrumAnalyser.h; the audio thread feeds them only while
    // analysersEnabled is set.
    SpectrumAnalyser preAnalyser { host_preparation::fallbackSampleRate };
    SpectrumAnalyser postAnalyser { host_preparation::fallbackSampleRate };
    std::unique_ptr<float[]> preSpectrum, postSpectrum; // SpectrumAnalyser::frameSize each, message thread only
    std::atomic<bool> analysersEnabled { false };

    /** Up while the audio thread may be pushing into an analyser: raised before
        it tests analysersEnabled, lowered after the push. A closing editor
        clears analysersEnabled, then waits for this to drop before it resets
        the analysers. */
    std::atomic<bool> analysersFeeding { false };
    std::atomic<int> detectedOrder { 3 };
    std::atomic<double> currentSampleRate { host_preparation::fallbackSampleRate };

private:
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    std::array<std::atomic<float>*, maxBands> frequencyParams {}, qParams {}, gainParams {},
                                              typeParams {}, bypassParams {};
    std::atomic<float>* outputGainParam = nullptr;

    //==============================================================================
    /** One band's parameter values, with non-finite values replaced by the
        parameter's default. */
    struct BandInputs
    {
        float frequency, q, gainDb, gain, bypass;
        int type;
    };

    BandInputs readBand (int band) const noexcept;
    float readOutputGain() const noexcept;

    /** Redesigns all bands when any band parameter changed. Audio side only. */
    void updateFilters() noexcept;

    void prepareSignalPath (double sampleRate, int maximumBlockSize);

    /** Zeroes the output's NaN and infinite samples and, when there were any
        or a band's state overflowed, clears every band's state. Audio thread. */
    void restartIfNonFinite (juce::AudioBuffer<float>& buffer) noexcept;

    /** Pushes the block into the analyser while an editor is open. Audio thread. */
    void feedAnalyser (SpectrumAnalyser&, const juce::AudioBuffer<float>&) noexcept;

    std::array<BandInputs, maxBands> bandDefaults {};
    float outputGainDefault = 0.0f;

    const int maxOrder = 3;

    std::array<float, maxBands> cachedFrequency {}, cachedQ {}, cachedGainDb {}, cachedGain {};
    std::array<int, maxBands> cachedType {};
    std::array<bool, maxBands> cachedBypassFlag {};
    bool redesignPending = true;

    int lastOrder = 10;
    float previousGain = 0.0f;
    std::array<int, maxBands> bypassState {};

    std::array<std::unique_ptr<MultichannelIirFilter>, maxBands> bandFilters;
    InputOrderDetector orderDetector { 0, 10, 3 };

    /** Re-points the Values on the message thread when the state is restored
        from another thread. A queued call holds only the shared link, which
        the destructor cuts under the link's lock: a rebinding already running
        finishes first, and one still queued finds no processor. */
    class ValueRebinder
    {
    public:
        explicit ValueRebinder (QuorrenfeldAudioProcessor& p) : link (new Link (p)) {}
        ~ValueRebinder();

        void rebind();

    private:
        struct Link : juce::ReferenceCountedObject
        {
            explicit Link (QuorrenfeldAudioProcessor& p) : owner (&p) {}

            juce::CriticalSection lock;
            QuorrenfeldAudioProcessor* owner;
            std::atomic<bool> queued { false };
        };

        const juce::ReferenceCountedObjectPtr<Link> link;

        JUCE_DECLARE_NON_COPYABLE (ValueRebinder)
    };

    // Declared last: destroyed first, while everything a rebinding touches lives.
    ValueRebinder valueRebinder { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorrenfeldAudioProcessor)
};
