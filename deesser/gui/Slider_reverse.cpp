#include "Slider_reverse.h"

#include <cmath>

Slider_reverse::~Slider_reverse() = default;

double Slider_reverse::getValueFromText (const juce::String& text)
{
    auto t = text.trimStart();
    const auto suffix = getTextValueSuffix();

    if (t.endsWith (suffix))
        t = t.substring (0, t.length() - suffix.length());

    while (t.startsWithChar ('+'))
        t = t.substring (1).trimStart();

    const auto value = t.initialSectionContainingOnly ("0123456789.,-").getDoubleValue();

    // fmod keeps the sign of v + 180: a negative remainder is taken a turn up,
    // so that angles below -180 wrap as those above 180 do (-190 gives 170).
    auto turn = std::fmod (value + 180.0, 360.0);

    if (turn < 0.0)
        turn += 360.0;

    return turn - 180.0;
}

// juce::Slider (7.0.5) has no getter for its normalisable range: the base's own
// mappings, which go through the range (and the attachment's functions on it),
// are mirrored instead.
double Slider_reverse::proportionOfLengthToValue (double proportion)
{
    return juce::Slider::proportionOfLengthToValue (juce::jlimit (0.0, 1.0, 1.0 - proportion));
}

double Slider_reverse::valueToProportionOfLength (double value)
{
    return 1.0 - juce::Slider::valueToProportionOfLength (value);
}
