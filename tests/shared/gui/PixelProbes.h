#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

/** Small helpers for reading pictures painted headless into juce::Image. */
namespace probes
{
    /** An ARGB image filled with one colour (opaque black unless told otherwise). */
    inline juce::Image canvas (int width, int height, juce::Colour fill = juce::Colours::black)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        g.setColour (fill);
        g.fillAll();
        return image;
    }

    /** Runs a drawing call on a new canvas and returns the picture. */
    inline juce::Image paint (int width, int height, const std::function<void (juce::Graphics&)>& draw,
                              juce::Colour fill = juce::Colours::black)
    {
        auto image = canvas (width, height, fill);
        {
            juce::Graphics g (image);
            draw (g);
        }
        return image;
    }

    /** A component painted with its look-and-feel, children included. */
    inline juce::Image paintComponent (juce::Component& component, juce::Colour fill = juce::Colours::black)
    {
        return paint (component.getWidth(), component.getHeight(),
                      [&] (juce::Graphics& g) { component.paintEntireComponent (g, false); }, fill);
    }

    /** True when every channel (alpha included) is within `tolerance` of the expected value. */
    inline bool near (juce::Colour actual, juce::Colour expected, int tolerance = 2)
    {
        return std::abs ((int) actual.getAlpha() - (int) expected.getAlpha()) <= tolerance
            && std::abs ((int) actual.getRed()   - (int) expected.getRed())   <= tolerance
            && std::abs ((int) actual.getGreen() - (int) expected.getGreen()) <= tolerance
            && std::abs ((int) actual.getBlue()  - (int) expected.getBlue())  <= tolerance;
    }

    inline juce::String describe (juce::Colour c)  { return "0x" + c.toDisplayString (true); }

    /** A failure message naming the pixel and both colours. */
    inline ::testing::AssertionResult pixelIs (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance = 2)
    {
        const auto actual = image.getPixelAt (x, y);

        if (near (actual, expected, tolerance))
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << describe (actual)
                                             << ", expected " << describe (expected) << " within " << tolerance;
    }

    /** `colour` drawn with the given coverage over opaque black. */
    inline juce::Colour overBlack (juce::Colour colour, float coverage)
    {
        return juce::Colours::black.interpolatedWith (colour, coverage);
    }

    inline int count (const juce::Image& image, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& test)
    {
        int n = 0;
        area = area.getIntersection (image.getBounds());

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (test (image.getPixelAt (x, y)))
                    ++n;

        return n;
    }

    inline int count (const juce::Image& image, const std::function<bool (juce::Colour)>& test)
    {
        return count (image, image.getBounds(), test);
    }

    /** The pixels of exactly this colour. */
    inline int countOf (const juce::Image& image, juce::Colour colour)
    {
        return count (image, [colour] (juce::Colour c) { return c == colour; });
    }

    /** The smallest rectangle holding every pixel that passes the test (empty when none does). */
    inline juce::Rectangle<int> boundsOf (const juce::Image& image, const std::function<bool (juce::Colour)>& test)
    {
        int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (test (image.getPixelAt (x, y)))
                {
                    left = juce::jmin (left, x);
                    right = juce::jmax (right, x);
                    top = juce::jmin (top, y);
                    bottom = juce::jmax (bottom, y);
                }

        return right < 0 ? juce::Rectangle<int>() : juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottom + 1);
    }

    inline bool identical (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return false;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    }

    /** The outline of one line of text laid out in an area as juce::Graphics::drawText
        lays it out: curtailed to the area's width, no ellipsis, then justified. */
    inline juce::Path textOutline (const juce::Font& font, const juce::String& text,
                                   juce::Rectangle<float> area, juce::Justification justification)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addCurtailedLineOfText (font, text, 0.0f, 0.0f, area.getWidth(), false);
        glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(), area.getHeight(), justification);

        juce::Path outline;
        glyphs.createPath (outline);
        return outline;
    }

    /** The first pixel, row by row, that only the `wanted` shape lights: it and
        the pixels above and below it lie wholly inside `wanted`, and none of
        `others` comes within a pixel of it. So antialiasing, or the vertical
        hinting that JUCE gives glyphs below 25 pixels (it moves horizontal
        edges by less than a pixel), can't change which shape lights it.
        (-1, -1) when there is none. */
    inline juce::Point<int> pixelOnlyCoveredBy (const juce::Path& wanted, const std::vector<juce::Path>& others,
                                                int width, int height)
    {
        const auto filled = [&] (const std::vector<juce::Path>& paths)
        {
            return paint (width, height, [&] (juce::Graphics& g)
            {
                g.setColour (juce::Colours::white);
                for (const auto& path : paths)
                    g.fillPath (path);
            });
        };

        const auto wantedImage = filled ({ wanted });
        const auto othersImage = filled (others);

        const auto allAre = [] (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
        {
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    if (image.getPixelAt (x, y) != colour)
                        return false;

            return true;
        };

        const auto area = wanted.getBounds().getSmallestIntegerContainer().reduced (1).getIntersection ({ 1, 1, width - 2, height - 2 });

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (allAre (wantedImage, { x, y - 1, 1, 3 }, juce::Colours::white)
                     && allAre (othersImage, { x - 1, y - 1, 3, 3 }, juce::Colours::black))
                    return { x, y };

        return { -1, -1 };
    }

    /** Tests for pixels over a black canvas. */
    inline bool isBlack (juce::Colour c)      { return c.getRed() == 0 && c.getGreen() == 0 && c.getBlue() == 0; }
    inline bool isNotBlack (juce::Colour c)   { return ! isBlack (c); }

    /** Any shade of the accent colour (0xff00d6d6) over black: no red, green and blue equal and lit. */
    inline bool isAccentShade (juce::Colour c) { return c.getRed() < 8 && c.getGreen() > 24 && std::abs (c.getGreen() - c.getBlue()) <= 2; }

    /** Any grey over black: equal channels, lit. */
    inline bool isGreyShade (juce::Colour c)  { return c.getGreen() > 16 && c.getRed() == c.getGreen() && c.getGreen() == c.getBlue(); }
}
