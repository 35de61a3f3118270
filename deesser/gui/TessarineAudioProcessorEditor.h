#pragma once

#include "LevelMeter.h"
#include "Slider_reverse.h"

#include "gui/KelvraLookAndFeel.h"
#include "gui/OrderDisplay.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class TessarineAudioProcessor;

/** Tessarine's window, 350 x 410: the de-esser controls and the Monitor switch
    in one panel, the three beam controls in another, the detector-level meter
    at the left edge, the gain-reduction meter at the right, and the detected
    order over the title strip.

    Controls reach the parameters only through attachments. A 33 ms timer
    carries the processor's published levels and order to the meters and the
    order display; nothing of the processor's is locked.
*/
class TessarineAudioProcessorEditor : public juce::AudioProcessorEditor,
                                      public juce::Timer
{
public:
    TessarineAudioProcessorEditor (TessarineAudioProcessor&, juce::AudioProcessorValueTreeState&);
    ~TessarineAudioProcessorEditor() override;

    //==============================================================================
    void paint (juce::Graphics&) override;

    /** Alt+S saves screenshots; other keys travel on. */
    bool keyPressed (const juce::KeyPress&) override;

    void resized() override;

    /** The host index of the parameter a slider controls, -1 for anything else. */
    int getControlParameterIndex (juce::Component&) override;

    void timerCallback() override;

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    // Set on this editor alone, so its children inherit it; first to be made, last to go.
    KelvraLookAndFeel lookAndFeel;

    juce::AudioProcessorValueTreeState& valueTreeState;

    // Each attachment after its control, so that it is destroyed first.
    Slider_reverse azimuthSlider;
    std::unique_ptr<SliderAttachment> azimuthAttachment;
    juce::Label azimuthLabel { {}, "Azimuth" };

    juce::Slider elevationSlider;
    std::unique_ptr<SliderAttachment> elevationAttachment;
    juce::Label elevationLabel { {}, "Elevation" };

    juce::Slider focusSlider;
    std::unique_ptr<SliderAttachment> focusAttachment;
    juce::Label focusLabel { {}, "Focus" };

    juce::Slider frequencySlider;
    std::unique_ptr<SliderAttachment> frequencyAttachment;
    juce::Label frequencyLabel { {}, "Frequency" };

    juce::Slider bandwidthSlider;
    std::unique_ptr<SliderAttachment> bandwidthAttachment;
    juce::Label bandwidthLabel { {}, "Bandwidth" };

    juce::Slider thresholdSlider;
    std::unique_ptr<SliderAttachment> thresholdAttachment;
    juce::Label thresholdLabel { {}, "Threshold" };

    juce::Slider ratioSlider;
    std::unique_ptr<SliderAttachment> ratioAttachment;
    juce::Label ratioLabel { {}, "Ratio" };

    juce::Slider attackSlider;
    std::unique_ptr<SliderAttachment> attackAttachment;
    juce::Label attackLabel { {}, "Attack" };

    juce::Slider releaseSlider;
    std::unique_ptr<SliderAttachment> releaseAttachment;
    juce::Label releaseLabel { {}, "Release" };

    juce::ToggleButton monitorButton;
    std::unique_ptr<ButtonAttachment> monitorAttachment;

    // Never children: they carry the panel captions' texts and bounds for paint.
    juce::Label virtualMicCaption { {}, "Virtual Microphone" };
    juce::Label deEsserCaption { {}, "De-esser" };

    juce::Rectangle<int> virtualMicPanel;
    juce::Rectangle<int> deEsserPanel;

    LevelMeter gainMeter;
    LevelMeter levelMeter;

    TessarineAudioProcessor& audioProcessor;

    OrderDisplay orderDisplay;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TessarineAudioProcessorEditor)
};
