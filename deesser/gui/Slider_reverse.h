#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A slider whose travel runs against its values: the start of the travel is
    the range's maximum, the end its minimum. On a full-turn dial from the
    bottom (rotary angles pi to 3 pi) over -180 to 180 it shows an azimuth
    seen from above, front at the top: +90 to the left, -90 to the right.

    Typed-in values are wrapped by whole turns into -180 to 180 (270 becomes
    -90, -190 becomes 170).
*/
class Slider_reverse : public juce::Slider
{
public:
    ~Slider_reverse() override;

    /** Parses the typed text itself, never through the slider's value-from-text
        function, and wraps the number by one turn. */
    double getValueFromText (const juce::String& text) override;

    double proportionOfLengthToValue (double proportion) override;
    double valueToProportionOfLength (double value) override;
};
