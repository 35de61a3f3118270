#pragma once

#include "DragHandle.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class QuorrenfeldAudioProcessorEditor;

/** The plotting area of the equalizer's editor: on black, a logarithmic
    20 Hz to 20 kHz grid, the +-responseRange dB response grid, the labels of an
    80 dB spectrum scale, the spectra before and after the equalizer, the
    bands' combined response and a frame, with one drag handle per band.

    Coordinates are the graph's own, 0 dB of the response in the middle and
    0 dB of the spectra at the top. The editor's timer brings new curves
    (updateCurves); the graph's own timer keeps the handles on their bands. */
class EqGraph : public juce::Component,
                public juce::Timer
{
public:
    explicit EqGraph (QuorrenfeldAudioProcessorEditor&);
    ~EqGraph() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Re-binds the handles after a state restore and moves them to their
        bands' current values, so that they follow automation. */
    void timerCallback() override;

    /** Rebuilds the three curves: 200 linear magnitudes at the given natural
        logarithms of their frequencies, and two spectra of
        SpectrumAnalyser::frameSize bins in dB taken at the given sample rate,
        drawn up to half the rate. */
    void updateCurves (std::vector<double> magnitudes, std::vector<float> logFrequencies,
                       const float* preSpectrum, const float* postSpectrum, double sampleRate);

    float frequencyToX (float frequency) const noexcept;
    float gainToY (float gainDb) const noexcept;

    //==============================================================================
    juce::OwnedArray<DragHandle> handles;

    const float handleSize = 10.0f;
    const float logMinFrequency, logMaxFrequency, logFrequencyRange;
    const float responseRange;

    const std::vector<float> gridFrequencies { 31.0f, 62.0f, 125.0f, 250.0f, 500.0f, 1000.0f, 2000.0f, 4000.0f, 8000.0f, 16000.0f };
    const std::vector<juce::String> gridLabels { "31", "62", "125", "250", "500", "1k", "2k", "4k", "8k", "16k" };
    const std::vector<float> responseGridLevels { -18.0f, -12.0f, -6.0f, -3.0f, 0.0f, 3.0f, 6.0f, 12.0f, 18.0f };
    const std::vector<float> spectrumLabelLevels { -70.0f, -50.0f, -30.0f, -10.0f };
    const float spectrumRange = 80.0f;

    juce::Path responsePath, preSpectrumPath, postSpectrumPath;

    QuorrenfeldAudioProcessorEditor& editor;

private:
    void drawGrid (juce::Graphics&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqGraph)
};
