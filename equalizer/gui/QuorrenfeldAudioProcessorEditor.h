#pragma once

#include "EqGraph.h"
#include "EqTabPage.h"

#include "QuorrenfeldAudioProcessor.h"

#include "gui/KelvraLookAndFeel.h"
#include "gui/OrderDisplay.h"

#include <memory>

/** The equalizer's window, 450 x 500: the response graph with the bands'
    handles, one tab page per band, the output gain and the title strip with
    the detected order.

    A 33 ms timer brings the live parts: the processor's response curve, the
    analysers' finished frames and the order. While an editor exists the
    processor feeds its analysers. */
class QuorrenfeldAudioProcessorEditor : public juce::AudioProcessorEditor,
                                        public juce::Timer
{
public:
    QuorrenfeldAudioProcessorEditor (QuorrenfeldAudioProcessor&, juce::AudioProcessorValueTreeState&);
    ~QuorrenfeldAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    /** The host index of the parameter a control is bound to, -1 for any other component. */
    int getControlParameterIndex (juce::Component&) override;

    void timerCallback() override;

    //==============================================================================
    // Declared in this order on purpose: the pages go before the tabs that
    // show them, the attachment before its slider.
    QuorrenfeldAudioProcessor& eqProcessor;

    /** The graph's bounds from the last layout; the handles map within its size. */
    juce::Rectangle<int> graphBounds;

    KelvraLookAndFeel lookAndFeel;

    juce::TabbedComponent tabs { juce::TabbedButtonBar::TabsAtBottom };

    juce::AudioProcessorValueTreeState& valueTreeState;

    juce::Rectangle<int> panelBounds;

    std::unique_ptr<EqGraph> graph;

    juce::Slider outputGainSlider;
    juce::Label outputGainLabel;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> outputGainAttachment;

    /** The band pages, owned here alone: the tabs only show them. */
    juce::OwnedArray<EqTabPage> pages;

    OrderDisplay orderDisplay;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorrenfeldAudioProcessorEditor)
};
