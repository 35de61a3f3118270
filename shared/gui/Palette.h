#pragma once

#include <juce_graphics/juce_graphics.h>

/** The suite's palette. Functions rather than global constants, so that no
    static initialiser elsewhere can read a colour before it has been made.
    Derived colours go through juce::Colour::brighter, which truncates: the
    results are 0xff787878 and 0xffe4e4e4.
*/
inline juce::Colour paletteBase() noexcept          { return juce::Colour (0xff424242); }
inline juce::Colour paletteLight() noexcept         { return paletteBase().brighter (0.4f); }
inline juce::Colour paletteLighter() noexcept       { return paletteLight().brighter (4.0f); }
inline juce::Colour paletteTransparent() noexcept   { return {}; }
inline juce::Colour accentColour() noexcept         { return juce::Colour (0xff00d6d6); }
