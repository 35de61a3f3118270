/*
 * Draws the title strip of KelvraLookAndFeel into an image and checks where its three texts land:
 * the maker's name, the product name and the version. Colour separates the maker's accent ink from
 * the grey of the other two, and Window::versionLeft then divides product from version by
 * position. The parameterised tests measure the bounds of that ink for several window sizes, and
 * one compares the drawing with glyph outlines built separately. Two plain tests cover a changed
 * version text and areas too small for lettering.
 */
#include "gui/JuceCompat.h"
#include "gui/KelvraLookAndFeel.h"

#include "PixelProbes.h"

#include <BinaryData.h>

namespace
{
    juce::Image strip (int width, int height, const juce::String& product, const juce::String& version)
    {
        const KelvraLookAndFeel lookAndFeel;
        return probes::paint (width, height, [&] (juce::Graphics& g)
        {
            lookAndFeel.drawTitleStrip (g, { width, height }, product, version);
        });
    }

    /** Accent over black: the maker's name. */
    bool isMakerInk (juce::Colour c)   { return probes::isAccentShade (c); }

    /** paletteLight over black: the version and the product name. */
    bool isGreyInk (juce::Colour c)    { return probes::isGreyShade (c) && c.getRed() <= 0x78; }

    // boundsOf answers in the clipped image's coordinates; adding the area's position turns them
    // back into canvas coordinates. An empty result keeps its zero size, so callers can still test
    // isEmpty.
    juce::Rectangle<int> inkIn (const juce::Image& image, juce::Rectangle<int> area, bool (*ink) (juce::Colour))
    {
        return probes::boundsOf (image.getClippedImage (area), ink) + area.getPosition();
    }

    // middle uses integer division: width 450 gives 10 + 430 / 2 = 225, and width 451 gives 10 +
    // 431 / 2 = 225 as well.
    struct Window
    {
        int width, height;
        const char* product;
        const char* version;
        int middle;      // where the two names meet: 10 + (width - 20) / 2
        int versionLeft; // left of this only the product name has grey ink
    };

    void PrintTo (const Window& w, std::ostream* os) { *os << w.product << " " << w.width << " x " << w.height; }
}

class TitleStrip : public ::testing::TestWithParam<Window> {};

TEST_P (TitleStrip, MakersNameEndsAndProductNameStartsAtTheMiddle)
{
    const auto& w = GetParam();
    const auto image = strip (w.width, w.height, w.product, w.version);

    const auto maker = probes::boundsOf (image, isMakerInk);
    ASSERT_FALSE (maker.isEmpty());
    // One pixel of blended edge may spill over the middle.
    EXPECT_LE (maker.getRight(), w.middle + 1) << "accent ink only left of the middle";
    EXPECT_GT (maker.getRight(), w.middle - 4) << "right-aligned on the middle";
    EXPECT_GE (maker.getX(), 10);

    // The search begins 2 pixels left of the middle, so that a name starting too early is found
    // and fails the check below.
    const auto product = inkIn (image, { w.middle - 2, 0, w.versionLeft - w.middle + 2, w.height }, isGreyInk);
    ASSERT_FALSE (product.isEmpty());
    EXPECT_GE (product.getX(), w.middle) << "left-aligned on the middle";
    EXPECT_LT (product.getX(), w.middle + 4);
    EXPECT_EQ (probes::count (image, { 0, 0, w.middle, w.height }, isGreyInk), 0) << "no grey ink left of the middle";
}

TEST_P (TitleStrip, VersionSitsAtTheBottomRightOfTheReducedArea)
{
    const auto& w = GetParam();
    const auto image = strip (w.width, w.height, w.product, w.version);

    const auto version = inkIn (image, { w.versionLeft, 0, w.width - w.versionLeft, w.height }, isGreyInk);
    ASSERT_FALSE (version.isEmpty());
    // The area is reduced by 10 at the sides and 5 at top and bottom. The lower bounds are looser
    // vertically, as digits stand on a baseline somewhat above the bottom of their line.
    EXPECT_LE (version.getRight(), w.width - 10);
    EXPECT_GT (version.getRight(), w.width - 14);
    EXPECT_LE (version.getBottom(), w.height - 5);
    EXPECT_GT (version.getBottom(), w.height - 12) << "bottom-aligned";

    // Its lettering (15 pixels) is smaller than the product name's (24).
    const auto product = inkIn (image, { w.middle, 0, w.versionLeft - w.middle, w.height }, isGreyInk);
    EXPECT_LT (version.getHeight(), product.getHeight());
}

TEST_P (TitleStrip, AllLetteringLiesInTheBottomStrip)
{
    const auto& w = GetParam();
    const auto image = strip (w.width, w.height, w.product, w.version);

    const auto ink = probes::boundsOf (image, probes::isNotBlack);
    EXPECT_GE (ink.getY(), w.height - 40) << ink.toString();
    EXPECT_LE (ink.getBottom(), w.height - 3) << "the maker's box reaches 2 pixels lower than the other two";

    // Capitals at 36 pixels against digits at 15.
    const auto maker = probes::boundsOf (image, isMakerInk);
    const auto version = inkIn (image, { w.versionLeft, 0, w.width - w.versionLeft, w.height }, isGreyInk);
    // The heights 36 and 15 have a ratio of 2.4, so a factor of two leaves some margin.
    EXPECT_GT (maker.getHeight(), 2 * version.getHeight());
}

TEST_P (TitleStrip, ProductNameIsLetteredAt24PixelsInTheDisplayTypeface)
{
    const auto& w = GetParam();
    const auto image = strip (w.width, w.height, w.product, w.version);

    // The product name's box: the right half of the area reduced by 10 and 5.
    const auto box = juce::Rectangle<int> (w.middle, 5, w.width - 10 - w.middle, w.height - 10).toFloat();
    const auto display = compat::fontWithTypeface (juce::Typeface::createSystemTypefaceFor (BinaryData::regularFont_ttf,
                                                                                            (size_t) BinaryData::regularFont_ttfSize));
    // Outlines the product name in the same box at a given height. withHeight replaces the font's
    // own size, so the 15 given to Arial below has no effect.
    const auto at = [&] (const juce::Font& font, float height)
    {
        return probes::textOutline (font.withHeight (height), w.product, box, juce::Justification::bottomLeft);
    };

    // Lit at 24 pixels only: not at the maker's 36, nor at the version's 15, nor in another typeface.
    const auto probe = probes::pixelOnlyCoveredBy (at (display, 24.0f),
                                                   { at (display, 36.0f), at (display, 15.0f),
                                                     at (compat::fontWithName ("Arial", 15.0f, juce::Font::plain), 24.0f) },
                                                   w.width, w.height);
    // A negative x means that no pixel is covered by the 24-pixel outline alone, in which case the
    // colour check would prove nothing.
    ASSERT_GE (probe.x, 0) << "no pixel tells the sizes apart";

    EXPECT_TRUE (probes::pixelIs (image, probe.x, probe.y, juce::Colour (0xff787878), 4));
}

INSTANTIATE_TEST_SUITE_P (BothEditors, TitleStrip, ::testing::Values (
    Window { 450, 500, "Quorrenfeld", "1.4.2", 225, 380 },
    Window { 451, 500, "Quorrenfeld", "1.4.2", 225, 380 }, // odd reduced width: the left half gets 215
    Window { 350, 410, "Tessarine", "1.2.2", 175, 290 }));

TEST (TitleStripText, DrawsTheVersionTextItIsGiven)
{
    const auto a = strip (350, 410, "Tessarine", "1.2.2");
    const auto b = strip (350, 410, "Tessarine", "1.4.2");
    const juce::Rectangle<int> versionArea (290, 0, 60, 410);

    // The versions differ in one digit, so the change must show right of x 290 and leave
    // everything left of it identical.
    EXPECT_FALSE (probes::identical (a.getClippedImage (versionArea), b.getClippedImage (versionArea)));
    EXPECT_TRUE (probes::identical (a.getClippedImage ({ 0, 0, 290, 410 }), b.getClippedImage ({ 0, 0, 290, 410 })));
}

TEST (TitleStripText, TooSmallAnAreaLettersNothing)
{
    // Taking 10 pixels off each side leaves nothing of a width of 19, and 5 off top and bottom
    // leaves nothing of a height of 9. Each pair is too small in one direction only.
    for (auto [width, height] : { std::pair { 19, 500 }, { 450, 9 } })
        EXPECT_EQ (probes::count (strip (width, height, "Quorrenfeld", "1.4.2"), probes::isNotBlack), 0) << width << " x " << height;
}
