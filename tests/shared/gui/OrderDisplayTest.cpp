/*
 * Paints order displays into transparent images and compares them with references that the tests
 * make themselves from the same embedded font and logo. The number is judged by which pixels are
 * white and the logo by its alpha and colour, so each can be checked while the other is present. A
 * display needs a size before it is painted, because the image takes its dimensions from it. The
 * remaining tests cover stretching, undecodable logo data, repeated painting and the lifetime of
 * separate displays.
 */
#include "gui/OrderDisplay.h"

#include "PixelProbes.h"

#include <BinaryData.h>

namespace
{
    // The canvas is transparent so that the alpha left in the picture shows what the display
    // itself drew; an opaque canvas would hide a missing or an unwanted background.
    juce::Image paintDisplay (OrderDisplay& display)
    {
        return probes::paint (display.getWidth(), display.getHeight(),
                              [&] (juce::Graphics& g) { display.paintEntireComponent (g, false); },
                              juce::Colours::transparentBlack);
    }

    /** The number alone, lettered by the test: white, the embedded bold font at 25, centred. */
    juce::Image referenceNumber (const juce::String& text, int width, int height)
    {
        juce::Font font (juce::Typeface::createSystemTypefaceFor (BinaryData::boldFont_ttf, (size_t) BinaryData::boldFont_ttfSize));
        font.setHeight (25.0f);

        return probes::paint (width, height, [&] (juce::Graphics& g)
        {
            g.setColour (juce::Colours::white);
            g.setFont (font);
            g.drawText (text, juce::Rectangle<float> ((float) width, (float) height), juce::Justification::centred, false);
        }, juce::Colours::transparentBlack);
    }

    // Decoded afresh from the embedded bytes, so the expected picture does not depend on how the
    // display loads its logo.
    juce::Image storedLogo()
    {
        juce::MemoryInputStream stream (BinaryData::QRVPluginslogo40x40_png, (size_t) BinaryData::QRVPluginslogo40x40_pngSize, false);
        return juce::ImageFileFormat::loadFrom (stream);
    }

    /** The number is the only white in the picture: the logo holds none. */
    int whiteMismatches (const juce::Image& painted, const juce::Image& reference)
    {
        // Counts errors both ways: white where the reference has none, and fully covered letter
        // pixels that are not white. The reference must be at least as large as the painted
        // picture.
        int mismatches = 0;

        for (int y = 0; y < painted.getHeight(); ++y)
            for (int x = 0; x < painted.getWidth(); ++x)
            {
                const auto isWhite = probes::near (painted.getPixelAt (x, y), juce::Colours::white, 1);
                // Only full coverage counts as white. On the antialiased rim the letter blends
                // with what lies below it, so those pixels must not come out white.
                const auto fullyCovered = reference.getPixelAt (x, y).getAlpha() == 255;
                mismatches += isWhite != fullyCovered ? 1 : 0;
            }

        return mismatches;
    }
}

TEST (OrderDisplay, ShowsTheLogoAtEightTenthsOfItsOpacityWhereTheNumberIsNot)
{
    OrderDisplay display;
    // The logo's stored size, so its pixels can be compared one to one without any scaling between
    // them.
    display.setSize (40, 40);

    const auto painted = paintDisplay (display);
    const auto logo = storedLogo();
    const auto number = referenceNumber ("1", 40, 40);

    int compared = 0;

    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
        {
            // Skips every pixel the number touches, its soft edges included.
            if (number.getPixelAt (x, y).getAlpha() != 0)
                continue;

            const auto stored = logo.getPixelAt (x, y);
            const auto shown = painted.getPixelAt (x, y);
            // An opaque logo pixel must come out at 0.8 * 255 = 204, give or take 2.
            ASSERT_NEAR (shown.getAlpha(), 0.8f * stored.getAlpha(), 2.0f) << x << ", " << y;

            // Colours are compared only where the logo is opaque, because at low alpha the stored
            // channels are too coarse to recover them closely.
            if (stored.getAlpha() == 255)
            {
                EXPECT_NEAR (shown.getRed(), stored.getRed(), 3) << x << ", " << y;
                EXPECT_NEAR (shown.getGreen(), stored.getGreen(), 3) << x << ", " << y;
                EXPECT_NEAR (shown.getBlue(), stored.getBlue(), 3) << x << ", " << y;
            }

            ++compared;
        }

    // At least three quarters of the 1600 pixels must have been compared, so the loop cannot pass
    // by skipping them.
    EXPECT_GT (compared, 1200);
    EXPECT_EQ (painted.getPixelAt (0, 0).getAlpha(), 0) << "no background fill";
}

TEST (OrderDisplay, StartsAtOneAndDrawsTheOrderAsAWhiteDecimalNumber)
{
    OrderDisplay display;
    display.setSize (30, 30);
    EXPECT_EQ (display.order, 1);
    EXPECT_EQ (whiteMismatches (paintDisplay (display), referenceNumber ("1", 30, 30)), 0);

    for (auto order : { 2, 3 })
    {
        // Set on the display that has already painted 1, so painting has to read the current value
        // each time.
        display.order = order;
        const auto painted = paintDisplay (display);
        EXPECT_EQ (whiteMismatches (painted, referenceNumber (juce::String (order), 30, 30)), 0) << "order " << order;
        // The counterpart of the check above: the comparison must also be able to tell this number
        // from a 1.
        EXPECT_GT (whiteMismatches (painted, referenceNumber ("1", 30, 30)), 0) << "order " << order;
    }
}

TEST (OrderDisplay, StretchesTheLogoToFillItsBounds)
{
    // A square, a wide and a tall shape. Keeping the logo's proportions at 60 x 30 would leave
    // empty columns at the sides and fail the bounds check.
    for (auto [width, height] : { std::pair { 30, 30 }, { 60, 30 }, { 30, 50 } })
    {
        OrderDisplay display;
        display.setSize (width, height);
        const auto painted = paintDisplay (display);

        // The round mark touches all four edges of the picture, whatever its proportions.
        EXPECT_EQ (probes::boundsOf (painted, [] (juce::Colour c) { return c.getAlpha() > 0; }),
                   juce::Rectangle<int> (width, height)) << width << " x " << height;
        // The bounds accept even a faint pixel, so the edge middles must also be clearly drawn;
        // the full value would be 204. The corner stays empty because the round mark becomes an
        // ellipse.
        EXPECT_GT (painted.getPixelAt (1, height / 2).getAlpha(), 150) << width << " x " << height;
        EXPECT_GT (painted.getPixelAt (width / 2, 1).getAlpha(), 150) << width << " x " << height;
        EXPECT_EQ (painted.getPixelAt (0, 0).getAlpha(), 0) << width << " x " << height;
    }
}

TEST (OrderDisplay, ALogoThatCannotBeDecodedLeavesOnlyTheNumber)
{
    const char garbage[] = "not an image at all, only some bytes that no reader accepts";

    // Bytes in no image format, and no data at all. The pair type is spelled out so that the array
    // and the null pointer both become const void*.
    for (auto [data, size] : { std::pair<const void*, size_t> { garbage, sizeof (garbage) },
                               std::pair<const void*, size_t> { nullptr, 0 } })
    {
        OrderDisplay display (data, size);
        display.setSize (30, 30);
        const auto painted = paintDisplay (display);
        const auto number = referenceNumber ("1", 30, 30);

        EXPECT_EQ (whiteMismatches (painted, number), 0) << size << " bytes";

        // whiteMismatches() looks only for white, so leftovers of any other colour outside the
        // number are counted separately.
        int outsideTheNumber = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x)
                if (number.getPixelAt (x, y).getAlpha() == 0 && painted.getPixelAt (x, y).getAlpha() != 0)
                    ++outsideTheNumber;

        EXPECT_EQ (outsideTheNumber, 0) << size << " bytes";
    }
}

TEST (OrderDisplay, RepaintingWithoutAChangeDrawsTheSamePicture)
{
    OrderDisplay display;
    display.setSize (30, 30);
    display.order = 3;

    EXPECT_TRUE (probes::identical (paintDisplay (display), paintDisplay (display)));
}

TEST (OrderDisplay, DisplaysAreIndependent)
{
    // Kept on the heap so that it can be destroyed while the second display lives on and is
    // painted again.
    auto first = std::make_unique<OrderDisplay>();
    OrderDisplay second;
    first->setSize (30, 30);
    second.setSize (30, 30);
    second.order = 2;

    const auto before = paintDisplay (second);
    first.reset();
    EXPECT_TRUE (probes::identical (before, paintDisplay (second)));
}
