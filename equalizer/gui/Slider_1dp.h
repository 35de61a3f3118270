#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A slider that shows its value with one decimal place, or as a whole number
    when it is within 0.1 of zero (so that a gain near 0 dB never reads -0.1). */
class Slider_1dp : public juce::Slider
{
public:
    Slider_1dp() = default;
    ~Slider_1dp() override;

    /** Bypasses the text function a parameter attachment installs: the band
        pages always show this format. */
    juce::String getTextFromValue (double value) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Slider_1dp)
};
