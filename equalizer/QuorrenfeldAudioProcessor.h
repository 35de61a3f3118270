#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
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

    //==============================================================================
    /** Points the per-band Values at the current state tree. Message thread. */
    void bindParameterValues();

    static constexpr int maxBands = 8;

    std::vector<double> frequencies;
    std::vector<float> logFrequencies;
    std::vector<double> responseMagnitudes;

    juce::AudioProcessorValueTreeState parameters;

    const int numBands = maxBands;
    const float graphRange = 24.0f;

    std::array<juce::Value, maxBands> frequencyValues, qValues, gainValues;

private:
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    std::array<std::atomic<float>*, maxBands> frequencyParams {}, qParams {}, gainParams {},
                                              typeParams {}, bypassParams {};
    std::atomic<float>* outputGainParam = nullptr;

    /** Re-points the Values on the message thread when the state is restored
        from another thread; a rebinding still pending at destruction is dropped. */
    struct ValueRebinder : private juce::AsyncUpdater
    {
        explicit ValueRebinder (QuorrenfeldAudioProcessor& p) : owner (p) {}
        ~ValueRebinder() override { cancelPendingUpdate(); }

        void rebind();

    private:
        void handleAsyncUpdate() override { owner.bindParameterValues(); }
        QuorrenfeldAudioProcessor& owner;
    };

    ValueRebinder valueRebinder { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorrenfeldAudioProcessor)
};
