#pragma once

#include <juce_graphics/juce_graphics.h>

/** The few JUCE 8 calls this code needs, in one place, with their JUCE 7
    equivalents. JUCE 8 builds fonts from juce::FontOptions; JUCE 7 has only
    the juce::Font constructors, which give the same fonts.
*/
namespace compat
{
    /** A font on the given typeface (its name and style) at JUCE's default height. */
    inline juce::Font fontWithTypeface (const juce::Typeface::Ptr& typeface)
    {
       #if JUCE_MAJOR_VERSION >= 8
        return juce::Font (juce::FontOptions (typeface));
       #else
        return juce::Font (typeface);
       #endif
    }

    /** A font looked up by typeface name. */
    inline juce::Font fontWithName (const juce::String& typefaceName, float height, int styleFlags)
    {
       #if JUCE_MAJOR_VERSION >= 8
        return juce::Font (juce::FontOptions (typefaceName, height, styleFlags));
       #else
        return juce::Font (typefaceName, height, styleFlags);
       #endif
    }

    /** A font on JUCE's default sans-serif typeface. */
    inline juce::Font defaultFont (float height, int styleFlags = juce::Font::plain)
    {
       #if JUCE_MAJOR_VERSION >= 8
        return juce::Font (juce::FontOptions (height, styleFlags));
       #else
        return juce::Font (height, styleFlags);
       #endif
    }
}
