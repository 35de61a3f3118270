#pragma once

#include "Slider_1dp.h"

#include "gui/KelvraLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** One band's controls: gain, frequency and Q sliders with their captions, the
    bypass toggle and the filter-type menu. The page does not know its band:
    the editor binds the controls by moving attachments into it. */
class EqTabPage : public juce::Component
{
public:
    EqTabPage();
    ~EqTabPage() override;

    /** Laid out here rather than when painted, so that pages behind other
        tabs have their layout too. */
    void resized() override;

    Slider_1dp gainSlider, frequencySlider, qSlider;
    juce::ToggleButton bypassButton;
    juce::ComboBox typeBox;

    // Declared after the controls: destroyed before them.
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> gainAttachment, frequencyAttachment, qAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> bypassAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> typeAttachment;

    juce::Label gainLabel, frequencyLabel, qLabel;

    KelvraLookAndFeel lookAndFeel;

    /** Menu texts in the order of the type parameter's values (id = value + 1). */
    juce::StringArray typeNames;

    float labelWidth = 90.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqTabPage)
};
