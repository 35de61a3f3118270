#include "QuorrenfeldAudioProcessorEditor.h"

#include "gui/Palette.h"
#include "gui/ScreenshotShortcut.h"

#include <algorithm>
#include <thread>

QuorrenfeldAudioProcessorEditor::QuorrenfeldAudioProcessorEditor (QuorrenfeldAudioProcessor& p,
                                                                  juce::AudioProcessorValueTreeState& state)
    : juce::AudioProcessorEditor (p),
      eqProcessor (p),
      valueTreeState (state)
{
    setLookAndFeel (&lookAndFeel);

    graph = std::make_unique<EqGraph> (*this);

    addAndMakeVisible (*graph);
    addAndMakeVisible (tabs);
    addAndMakeVisible (outputGainSlider);

    outputGainSlider.setLookAndFeel (&lookAndFeel);
    outputGainSlider.setTextValueSuffix (" dB");

    addAndMakeVisible (outputGainLabel);

    outputGainSlider.getProperties().set ("FromCentre", true);
    outputGainAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        valueTreeState, "outputGain", outputGainSlider);

    outputGainLabel.setText ("Gain", juce::dontSendNotification);
    outputGainLabel.setJustificationType (juce::Justification::centred);
    outputGainLabel.setFont (lookAndFeel.labelFont);

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

    for (int band = 0; band < eqProcessor.numBands; ++band)
    {
        const auto prefix = "EQ" + juce::String (band);
        auto* page = pages.add (new EqTabPage());

        page->gainAttachment = std::make_unique<SliderAttachment> (valueTreeState, prefix + "_dBgain", page->gainSlider);
        page->frequencyAttachment = std::make_unique<SliderAttachment> (valueTreeState, prefix + "_freq", page->frequencySlider);
        page->qAttachment = std::make_unique<SliderAttachment> (valueTreeState, prefix + "_Q", page->qSlider);
        page->bypassAttachment = std::make_unique<ButtonAttachment> (valueTreeState, prefix + "_bypass", page->bypassButton);
        page->typeAttachment = std::make_unique<ComboBoxAttachment> (valueTreeState, prefix + "_type", page->typeBox);

        // Transparent, so that neither the tab buttons nor the page get a fill
        // of their own; not deleted by the tabs, since pages owns it.
        tabs.addTab (juce::String (band + 1), paletteBase().withAlpha ((juce::uint8) 0), page, false);
    }

    // Before feeding starts: the analysers' fields are not the audio side's yet.
    eqProcessor.preAnalyser.setTimeConstant (0.2f);
    eqProcessor.postAnalyser.setTimeConstant (0.2f);
    eqProcessor.analysersEnabled.store (true);

    addAndMakeVisible (orderDisplay);

    setSize (450, 500);
    startTimer (33);
}

QuorrenfeldAudioProcessorEditor::~QuorrenfeldAudioProcessorEditor()
{
    setLookAndFeel (nullptr);
    outputGainSlider.setLookAndFeel (nullptr);

    // A block that saw analysersEnabled before it was cleared may still be
    // pushing samples: the audio side raises analysersFeeding before it looks
    // at analysersEnabled and lowers it after the push (both sequentially
    // consistent), so once the flag is seen down here no feed runs or starts.
    eqProcessor.analysersEnabled.store (false);

    while (eqProcessor.analysersFeeding.load())
        std::this_thread::yield();

    eqProcessor.preAnalyser.reset();
    eqProcessor.postAnalyser.reset();
}

//==============================================================================
void QuorrenfeldAudioProcessorEditor::paint (juce::Graphics& g)
{
    // Local bounds: the editor may sit anywhere inside the host's window.
    const auto bounds = getLocalBounds();

    g.setColour (paletteBase().darker (0.3f));
    g.fillRect (bounds.toFloat());

    lookAndFeel.drawTitleStrip (g, bounds, JucePlugin_Name, JucePlugin_VersionString);
    lookAndFeel.drawPanelShadow (g, panelBounds, 8.0f);

    g.setColour (paletteBase());
    g.fillRoundedRectangle (panelBounds.toFloat(), 8.0f);
}

bool QuorrenfeldAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    return handleScreenshotKey (key, *this, JucePlugin_Name);
}

void QuorrenfeldAudioProcessorEditor::resized()
{
    auto area = lookAndFeel.editorContentArea (getLocalBounds());

    auto gainRow = area.removeFromBottom (25);
    outputGainLabel.setBounds (gainRow.removeFromLeft (50));
    outputGainSlider.setBounds (gainRow);

    area.removeFromBottom (5);

    panelBounds = area.removeFromBottom (200);
    panelBounds.removeFromTop (5);
    tabs.setBounds (panelBounds);

    // Stored before the graph is placed: its handles map within this size.
    graphBounds = area;
    graph->setBounds (graphBounds);

    orderDisplay.setBounds (lookAndFeel.orderDisplayArea (getLocalBounds()));
}

int QuorrenfeldAudioProcessorEditor::getControlParameterIndex (juce::Component& control)
{
    if (&control == &outputGainSlider)
        return 0;

    for (int band = 0; band < pages.size(); ++band)
    {
        const auto* page = pages[band];
        const auto first = 5 * band + 1;

        if (&control == &page->frequencySlider) return first;
        if (&control == &page->gainSlider)      return first + 1;
        if (&control == &page->qSlider)         return first + 2;
        if (&control == &page->typeBox)         return first + 3;
        if (&control == &page->bypassButton)    return first + 4;
    }

    return -1;
}

void QuorrenfeldAudioProcessorEditor::timerCallback()
{
    eqProcessor.updateResponseCurve();

    auto takeFrame = [] (SpectrumAnalyser& analyser, float* spectrum)
    {
        if (! analyser.frameReady.load (std::memory_order_acquire))
            return;

        analyser.processFrame();
        std::copy (analyser.spectrumDb.begin(), analyser.spectrumDb.end(), spectrum);
        analyser.frameReady.store (false, std::memory_order_release);
    };

    takeFrame (eqProcessor.preAnalyser, eqProcessor.preSpectrum.get());
    takeFrame (eqProcessor.postAnalyser, eqProcessor.postSpectrum.get());

    // The processor's own rate, never 0: getSampleRate() is 0 until a host
    // prepares, and is written by other threads.
    graph->updateCurves (eqProcessor.responseMagnitudes, eqProcessor.logFrequencies,
                         eqProcessor.preSpectrum.get(), eqProcessor.postSpectrum.get(),
                         eqProcessor.currentSampleRate.load());

    const auto order = eqProcessor.detectedOrder.load (std::memory_order_acquire);

    if (order != orderDisplay.order)
    {
        orderDisplay.order = order;
        orderDisplay.repaint();
    }
}
