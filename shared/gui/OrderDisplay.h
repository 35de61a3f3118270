#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The detected ambisonic order as a white number over the maker's logo.

    The owning editor writes `order` and repaints; the display never changes
    it. There is no background fill: where the logo is transparent, the
    editor's strip shows through.
*/
class OrderDisplay : public juce::Component
{
public:
    /** With the embedded logo. */
    OrderDisplay();

    /** With a logo decoded from other PNG (or any JUCE image format) data. Data
        that does not decode leaves the display without a logo: only the
        number is drawn. */
    OrderDisplay (const void* logoData, size_t logoDataSize);

    ~OrderDisplay() override;

    void paint (juce::Graphics&) override;

private:
    juce::Image logo;

public:
    /** The order shown, as a decimal integer. */
    int order = 1;

private:
    juce::Font numberFont;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrderDisplay)
};
