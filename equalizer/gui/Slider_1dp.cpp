#include "Slider_1dp.h"

#include <cmath>

Slider_1dp::~Slider_1dp() = default;

juce::String Slider_1dp::getTextFromValue (double value)
{
    // The threshold is the float 0.1 widened, so that exactly 0.1 (as a double)
    // still counts as zero.
    constexpr auto nearZero = (double) 0.1f;

    const auto text = getNumDecimalPlacesToDisplay() > 0 && std::abs (value) > nearZero
                          ? juce::String (value, 1)
                          : juce::String (juce::roundToInt (value));

    return text + getTextValueSuffix();
}
