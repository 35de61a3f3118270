/*
 * Calls the look-and-feel's drawing functions on small off-screen images and compares single
 * pixels, ink counts and ink bounds with values worked out from the geometry. Mouse states are
 * passed as arguments, while enablement, toggling, connected edges and colours are set on a real
 * component beforehand, because the drawing reads them from there. Wearing and TabBar tie such a
 * component to a KelvraLookAndFeel for the length of a test. The tab tests also query the width
 * and the path, and one paints a whole bar as a component.
 */
#include "gui/KelvraLookAndFeel.h"

#include "PixelProbes.h"

#include <cmath>

namespace
{
    const auto accent = juce::Colour (0xff00d6d6);
    const auto grey = juce::Colour (0xff424242);
    const auto outline = juce::Colour (0xff787878);

    /** A component of the given type wearing the look-and-feel for the test's length. */
    template <typename ComponentType>
    struct Wearing
    {
        template <typename... Args>
        explicit Wearing (Args&&... args) : component (std::forward<Args> (args)...)
        {
            component.setLookAndFeel (&lookAndFeel);
        }

        // Runs while both members still exist, so the component lets go of the look-and-feel,
        // which it does not own, before either is destroyed.
        ~Wearing() { component.setLookAndFeel (nullptr); }

        KelvraLookAndFeel lookAndFeel;
        ComponentType component;
    };
}

//==============================================================================
TEST (TextButtonBackground, UnconnectedIsFullyRoundedWithAHalfPixelOutline)
{
    Wearing<juce::TextButton> b ("b");
    b.component.setSize (80, 24);

    const auto image = probes::paint (80, 24, [&] (juce::Graphics& g)
    {
        b.lookAndFeel.drawButtonBackground (g, b.component, grey, false, false);
    });

    EXPECT_TRUE (probes::pixelIs (image, 40, 12, grey));             // saturation × 0.9 leaves grey grey
    // With the corner circle centred on (8, 8), the pixel centre (1.5, 1.5) is 6.5 × √2 ≈ 9.2
    // away, beyond the radius of 8.
    EXPECT_TRUE (probes::pixelIs (image, 1, 1, juce::Colours::black)); // corner 8 cuts the corner off
    EXPECT_FALSE (probes::near (image.getPixelAt (40, 0), outline, 4)) << "a 1-pixel outline would fill row 0";
    EXPECT_GT (image.getPixelAt (40, 0).getRed(), 0);
}

TEST (TextButtonBackground, ConnectionsOnLeftOrRightSquareThoseCornersOnly)
{
    struct Case { int flags; bool squareLeft, squareRight; };

    for (auto c : { Case { juce::Button::ConnectedOnLeft, true, false },
                    Case { juce::Button::ConnectedOnRight, false, true },
                    Case { juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight, true, true },
                    Case { juce::Button::ConnectedOnTop, false, false },
                    Case { juce::Button::ConnectedOnBottom | juce::Button::ConnectedOnTop, false, false } })
    {
        Wearing<juce::TextButton> b ("b");
        b.component.setSize (80, 24);
        b.component.setConnectedEdges (c.flags);

        const auto image = probes::paint (80, 24, [&] (juce::Graphics& g)
        {
            b.lookAndFeel.drawButtonBackground (g, b.component, grey, false, false);
        });

        // A square corner shows the fill one pixel in from the edges, past the outline in the
        // outermost row and column; a rounded one is cut off there and fails the comparison.
        const auto filled = [] (juce::Colour p) { return probes::near (p, grey, 2); };
        EXPECT_EQ (filled (image.getPixelAt (1, 1)), c.squareLeft) << "flags " << c.flags;
        EXPECT_EQ (filled (image.getPixelAt (1, 22)), c.squareLeft) << "flags " << c.flags;
        EXPECT_EQ (filled (image.getPixelAt (78, 1)), c.squareRight) << "flags " << c.flags;
        EXPECT_EQ (filled (image.getPixelAt (78, 22)), c.squareRight) << "flags " << c.flags;

        // The path of a left or right connection is outlined 1 pixel wide: row 0 holds the outline colour.
        const auto connectedSideways = c.squareLeft || c.squareRight;
        EXPECT_EQ (probes::near (image.getPixelAt (40, 0), outline, 4), connectedSideways) << "flags " << c.flags;
    }
}

TEST (TextButtonBackground, DownContrastsByAFifthHoverByAtwentiethDisabledHalvesAlpha)
{
    Wearing<juce::TextButton> b ("b");
    b.component.setSize (80, 24);

    // Reads the button by reference at call time, so a later setEnabled shows in the next call.
    // The centre pixel lies far from the outline and shows the fill alone.
    const auto centreFor = [&] (bool highlighted, bool down)
    {
        return probes::paint (80, 24, [&] (juce::Graphics& g)
        {
            b.lookAndFeel.drawButtonBackground (g, b.component, grey, highlighted, down);
        }).getPixelAt (40, 12);
    };

    EXPECT_TRUE (probes::near (centreFor (false, true), grey.contrasting (0.2f)));
    // Down wins over hover: the contrasts do not add up when both are set.
    EXPECT_TRUE (probes::near (centreFor (true, true), grey.contrasting (0.2f)));
    EXPECT_TRUE (probes::near (centreFor (true, false), grey.contrasting (0.05f)));

    b.component.setEnabled (false);
    EXPECT_TRUE (probes::near (centreFor (false, false), probes::overBlack (grey, 0.5f)));
}

TEST (TextButtonText, FullTextWidthIndentsTwoPixelsWhateverTheHeight)
{
    // Returns the box around the inked pixels. The caption is wider than the room, so the left and
    // right edges of the box show the indents rather than the length of the text.
    const auto textColumns = [] (bool fullWidth, int width, int height)
    {
        Wearing<juce::TextButton> b ("WWWWWWWW"); // a little wider than the room: squeezed to fill it
        b.component.setSize (width, height);

        if (fullWidth)
            b.component.getProperties().set ("fullTextWidth", true);

        const auto image = probes::paint (width, height, [&] (juce::Graphics& g)
        {
            b.lookAndFeel.drawButtonText (g, b.component, false, false);
        });

        return probes::boundsOf (image, probes::isNotBlack);
    };

    // Height 24: font 14.4, indents min (round (14.4 × 0.6), 2 + 12 / 2) = 8.
    const auto indented = textColumns (false, 100, 24);
    // The tolerances keep the two modes apart: 6 to 10 here against 0 to 4 with the full width,
    // and on the right 90 to 94 against 96 to 100.
    EXPECT_NEAR (indented.getX(), 8, 2);
    EXPECT_NEAR (indented.getRight(), 92, 2);

    for (auto height : { 24, 40 })
    {
        const auto full = textColumns (true, 100, height);
        EXPECT_NEAR (full.getX(), 2, 2) << "height " << height;
        EXPECT_NEAR (full.getRight(), 98, 2) << "height " << height;
    }

    EXPECT_TRUE (textColumns (true, 4, 24).isEmpty()) << "no width left, no text";
}

TEST (TextButtonText, UsesTheOnColourWhenToggledAndHalfAlphaWhenDisabled)
{
    Wearing<juce::TextButton> b ("I");
    b.component.setSize (60, 40);
    // Red and blue share no channel, so the channel that lights up tells which colour ID was used.
    b.component.setColour (juce::TextButton::textColourOnId, juce::Colours::red);
    b.component.setColour (juce::TextButton::textColourOffId, juce::Colours::blue);

    const auto brightest = [&]
    {
        const auto image = probes::paint (60, 40, [&] (juce::Graphics& g) { b.lookAndFeel.drawButtonText (g, b.component, false, false); });
        // Starts as transparent black with brightness 0, so a lit pixel replaces it, and of
        // equally bright ones the first stays. If nothing is drawn it comes back unchanged, and
        // the checks for more than 0x80 fail.
        juce::Colour best;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x)
                if (image.getPixelAt (x, y).getBrightness() > best.getBrightness())
                    best = image.getPixelAt (x, y);
        return best;
    };

    // Thin glyph stems never cover a pixel fully: compare hues, and the disabled shade with the enabled one.
    const auto off = brightest();
    EXPECT_TRUE (off.getRed() == 0 && off.getGreen() == 0 && off.getBlue() > 0x80) << probes::describe (off);

    b.component.setToggleState (true, juce::dontSendNotification);
    const auto on = brightest();
    EXPECT_TRUE (on.getGreen() == 0 && on.getBlue() == 0 && on.getRed() > 0x80) << probes::describe (on);

    b.component.setEnabled (false);
    // The button is still toggled on, so the red of the enabled state is the one to halve: 200
    // would become 100, give or take 3.
    EXPECT_NEAR (brightest().getRed(), on.getRed() / 2, 3);
}

//==============================================================================
namespace
{
    juce::Image tickBox (KelvraLookAndFeel& lookAndFeel, juce::Component& component, float y, bool ticked)
    {
        return probes::paint (30, 80, [&] (juce::Graphics& g)
        {
            // The box spans x 4.5 to 19.5. After the ticked flag come enabled, highlighted and
            // down, held fixed so that just the position and the tick vary.
            lookAndFeel.drawTickBox (g, component, 4.5f, y, 15.0f, 15.0f, ticked, true, false, false);
        });
    }

    /** The radial gradient's red channel at a pixel: tick brighter by 0.9 at the
        box centre, the tick colour at radius √((w/2)² + (y + h/2)²). */
    float expectedRed (float pixelX, float pixelY, float boxY)
    {
        const auto centreX = 4.5f + 7.5f, centreY = boxY + 7.5f;
        // The radius grows with the distance of the box from the top, not with its size: hypot
        // (7.5, 12) ≈ 14.2 for a box at y 4.5, hypot (7.5, 62) ≈ 62.5 at y 54.5.
        const auto radius = std::hypot (7.5f, centreY);
        // Half a pixel is added to measure from the pixel's centre. Pixel (6, 6) of a box at y 4.5
        // is 7.8 from the box centre, so t ≈ 0.55 and the red ≈ 54.
        const auto t = std::hypot (pixelX + 0.5f - centreX, pixelY + 0.5f - centreY) / radius;
        constexpr float centreRed = 120.0f; // 255 - 255 / 1.9, truncated
        return centreRed * (1.0f - t);      // the tick colour's red is 0
    }
}

TEST (TickBox, UntickedIsAnEmptyWhiteFrame)
{
    Wearing<juce::ToggleButton> b;
    const auto image = tickBox (b.lookAndFeel, b.component, 4.5f, false);

    // Frame line 1 pixel on the box edge (x 4.5 ± 0.5): columns 4 and 19, rows 4 and 19.
    EXPECT_TRUE (probes::pixelIs (image, 4, 12, juce::Colours::white));
    EXPECT_TRUE (probes::pixelIs (image, 19, 12, juce::Colours::white));
    EXPECT_TRUE (probes::pixelIs (image, 12, 4, juce::Colours::white));
    EXPECT_TRUE (probes::pixelIs (image, 12, 12, juce::Colours::black));
    EXPECT_TRUE (probes::pixelIs (image, 6, 6, juce::Colours::black));
}

TEST (TickBox, TickedIsAFilledSquareLitFromItsCentreWithoutATickMark)
{
    Wearing<juce::ToggleButton> b;
    const auto image = tickBox (b.lookAndFeel, b.component, 4.5f, true);

    for (auto [x, y] : { std::pair { 12, 12 }, { 15, 12 }, { 17, 15 }, { 6, 6 }, { 9, 16 } })
    {
        const auto pixel = image.getPixelAt (x, y);
        EXPECT_NEAR (pixel.getRed(), expectedRed ((float) x, (float) y, 4.5f), 6.0f) << x << ", " << y;
        // The tick colour has equal green and blue, and brightening treats the channels alike.
        // Green runs from 255 - 41 / 1.9 ≈ 233 in the centre down towards 0xd6 (214), which stays
        // above 0xd0.
        EXPECT_EQ (pixel.getGreen(), pixel.getBlue()) << x << ", " << y;
        EXPECT_GT (pixel.getGreen(), 0xd0) << x << ", " << y;
    }
}

TEST (TickBox, ALowerBoxGetsAWiderGlowAndLooksLighter)
{
    Wearing<juce::ToggleButton> b;
    const auto top = tickBox (b.lookAndFeel, b.component, 4.5f, true);
    const auto lower = tickBox (b.lookAndFeel, b.component, 54.5f, true);

    EXPECT_NEAR (lower.getPixelAt (17, 65).getRed(), expectedRed (17.0f, 65.0f, 54.5f), 4.0f);
    // Both pixels sit at the same place within their box, 6.5 from its centre. With the radius of
    // 62.5 the red is about 107, with 14.2 about 65, so the gap clears the margin of 20.
    EXPECT_GT (lower.getPixelAt (17, 65).getRed(), top.getPixelAt (17, 15).getRed() + 20);
}

TEST (TickBox, UsesTheComponentsTickColour)
{
    Wearing<juce::ToggleButton> b;
    b.component.setColour (juce::ToggleButton::tickColourId, juce::Colour (0xff0000ff));
    const auto image = tickBox (b.lookAndFeel, b.component, 4.5f, true);

    // Blue brightened by 0.9 has the same red as the accent brightened (120): the same gradient in red and green.
    for (auto [x, y] : { std::pair { 12, 12 }, { 16, 9 }, { 7, 15 } })
    {
        const auto pixel = image.getPixelAt (x, y);
        EXPECT_EQ (pixel.getBlue(), 255) << x << ", " << y;
        EXPECT_EQ (pixel.getRed(), pixel.getGreen()) << x << ", " << y;
        EXPECT_NEAR (pixel.getRed(), expectedRed ((float) x, (float) y, 4.5f), 6.0f) << x << ", " << y;
    }
}

//==============================================================================
namespace
{
    juce::Image outlineOf (KelvraLookAndFeel& lookAndFeel, juce::TextEditor& editor)
    {
        return probes::paint (60, 24, [&] (juce::Graphics& g) { lookAndFeel.drawTextEditorOutline (g, 60, 24, editor); });
    }
}

TEST (TextEditorOutline, IsARoundedHalfPixelLineInTheOutlineColour)
{
    Wearing<juce::TextEditor> e;
    e.component.setSize (60, 24);
    e.component.setColour (juce::TextEditor::outlineColourId, juce::Colours::red);
    const auto image = outlineOf (e.lookAndFeel, e.component);

    // 0.5 pixel on the edge: a quarter of row 0 and of column 0 is covered.
    for (auto [x, y] : { std::pair { 30, 0 }, { 0, 12 }, { 30, 23 }, { 59, 12 } })
    {
        const auto pixel = image.getPixelAt (x, y);
        EXPECT_GT (pixel.getRed(), 30) << x << ", " << y;
        EXPECT_LT (pixel.getRed(), 110) << x << ", " << y;
        EXPECT_EQ (pixel.getGreen(), 0) << x << ", " << y;
    }

    EXPECT_TRUE (probes::pixelIs (image, 30, 1, juce::Colours::black));
    EXPECT_TRUE (probes::pixelIs (image, 0, 0, juce::Colours::black)) << "corner 8 rounds the corner off";
    EXPECT_TRUE (probes::pixelIs (image, 30, 12, juce::Colours::black));
}

TEST (TextEditorOutline, UnfocusedUsesTheLookAndFeelsOutlineColour)
{
    Wearing<juce::TextEditor> e;
    e.component.setSize (60, 24);
    // No colour is set on the editor, so the look-and-feel's own shows. A quarter of 0x78 (120)
    // would be about 30, hence the loose bounds.
    const auto pixel = outlineOf (e.lookAndFeel, e.component).getPixelAt (30, 0);

    EXPECT_GT (pixel.getRed(), 0);
    EXPECT_EQ (pixel.getRed(), pixel.getGreen());
    EXPECT_LT (pixel.getRed(), 0x78);
}

TEST (TextEditorOutline, NotDrawnInsideAnAlertWindowOrWhileDisabled)
{
    {
        Wearing<juce::TextEditor> e;
        e.component.setSize (60, 24);
        juce::AlertWindow alert ("title", "message", juce::MessageBoxIconType::NoIcon);
        alert.addChildComponent (e.component);

        EXPECT_EQ (probes::count (outlineOf (e.lookAndFeel, e.component), probes::isNotBlack), 0);
        // The editor belongs to e, so it is taken out before the alert window goes, which happens
        // first at the end of the scope.
        alert.removeChildComponent (&e.component);
    }
    {
        Wearing<juce::TextEditor> e;
        e.component.setSize (60, 24);
        e.component.setEnabled (false);
        EXPECT_EQ (probes::count (outlineOf (e.lookAndFeel, e.component), probes::isNotBlack), 0);
    }
}

//==============================================================================
TEST (CornerResizer, DrawsNothingUnlessTheMouseIsOverIt)
{
    KelvraLookAndFeel lookAndFeel;
    const auto image = probes::paint (40, 40, [&] (juce::Graphics& g) { lookAndFeel.drawCornerResizer (g, 40, 40, false, true); });
    EXPECT_EQ (probes::count (image, probes::isNotBlack), 0);
}

TEST (CornerResizer, WithTheMouseOverDrawsFourPairsOfDiagonalLines)
{
    KelvraLookAndFeel lookAndFeel;
    const auto image = probes::paint (40, 40, [&] (juce::Graphics& g) { lookAndFeel.drawCornerResizer (g, 40, 40, true, false); });

    // Along the main diagonal: each pair is a light grey (0xd3) line with a dark
    // grey (0x55) one just below it, 3 pixels thick, at x + y = 41, 53, 65, 77.
    int lightRuns = 0, darkRuns = 0;
    // Class of the previous pixel: a run is counted where it begins, so a line several pixels
    // thick adds one.
    bool inLight = false, inDark = false;

    for (int k = 0; k < 40; ++k)
    {
        // Pixel (k, k) has its centre at x + y = 2k + 1, so the light lines are met at k = 20, 26,
        // 32 and 38.
        const auto level = image.getPixelAt (k, k).getRed();
        // Blended levels from 0x70 to 0xb0 count as neither light nor dark, and black falls below
        // both.
        const auto light = level > 0xb0;
        const auto dark = level > 0x40 && level < 0x70;
        lightRuns += (light && ! inLight) ? 1 : 0;
        darkRuns += (dark && ! inDark) ? 1 : 0;
        inLight = light;
        inDark = dark;
    }

    EXPECT_EQ (lightRuns, 4);
    EXPECT_EQ (darkRuns, 4);
    EXPECT_TRUE (probes::pixelIs (image, 20, 20, juce::Colour (0xffd3d3d3), 8));
    EXPECT_TRUE (probes::pixelIs (image, 5, 5, juce::Colours::black)) << "the upper-left half stays empty";
}

//==============================================================================
namespace
{
    /** An eight-tab bar as the equalizer builds it: captions 1 to 8, tab colour
        `paletteBase` at alpha 0. */
    struct TabBar
    {
        TabBar()
        {
            // The tab buttons have no look-and-feel of their own and find this one through their
            // parent, the bar.
            bar.setLookAndFeel (&lookAndFeel);

            for (int i = 0; i < 8; ++i)
                bar.addTab (juce::String (i + 1), juce::Colour (0x00424242), -1);

            bar.setBounds (0, 0, 430, 30);
            bar.setCurrentTabIndex (2);
        }

        ~TabBar() { bar.setLookAndFeel (nullptr); }

        KelvraLookAndFeel lookAndFeel;
        juce::TabbedButtonBar bar { juce::TabbedButtonBar::TabsAtBottom };
    };
}

TEST (Tabs, EightTabsOn430PixelsEachAskFor53)
{
    // Eight times 53 is 424, which leaves 6 of the 430 pixels unused; rounding up to 54 would ask
    // for 432.
    TabBar t;

    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (t.lookAndFeel.getTabButtonBestWidth (*t.bar.getTabButton (i), 30), 53); // 430 / 8, truncated
}

TEST (Tabs, ATabOutsideABarOrABarWithoutTabsGets50)
{
    KelvraLookAndFeel lookAndFeel;
    juce::TabbedButtonBar bar (juce::TabbedButtonBar::TabsAtTop);
    bar.setSize (430, 30);

    juce::TabBarButton loose ("loose", bar);
    EXPECT_EQ (lookAndFeel.getTabButtonBestWidth (loose, 30), 50);

    // Makes the button a child without registering a tab, so the count stays 0 and cannot serve as
    // a divisor for the 430 pixels; the fixed 50 is expected again.
    bar.addChildComponent (loose);
    EXPECT_EQ (bar.getNumTabs(), 0);
    EXPECT_EQ (lookAndFeel.getTabButtonBestWidth (loose, 30), 50);
    // The bar does not own the button, so it is detached before the two local objects are
    // destroyed.
    bar.removeChildComponent (&loose);
}

TEST (Tabs, ShapeIsACircleInTheActiveArea)
{
    TabBar t;
    auto& button = *t.bar.getTabButton (0);
    const auto area = button.getActiveArea();

    juce::Path shape;
    t.lookAndFeel.createTabButtonShape (button, shape, false, false);

    const auto radius = 0.49f * (float) juce::jmin (area.getWidth(), area.getHeight());
    const auto bounds = shape.getBounds();
    // The path counts from the corner of the active area, not from that of the button, hence half
    // the width and height without the area's position.
    EXPECT_NEAR (bounds.getCentreX(), (float) area.getWidth() * 0.5f, 0.05f);
    EXPECT_NEAR (bounds.getCentreY(), (float) area.getHeight() * 0.5f, 0.05f);
    EXPECT_NEAR (bounds.getWidth(), 2.0f * radius, 0.05f);
    EXPECT_NEAR (bounds.getHeight(), 2.0f * radius, 0.05f);
    EXPECT_TRUE (shape.contains (area.getWidth() * 0.5f, area.getHeight() * 0.5f));
    EXPECT_FALSE (shape.contains (1.0f, 1.0f));
}

TEST (Tabs, OnlyTheFrontTabShowsARingInTheAccentColour)
{
    TabBar t;
    const auto image = probes::paintComponent (t.bar);

    for (int i = 0; i < 8; ++i)
    {
        auto& button = *t.bar.getTabButton (i);
        // The bar is painted from the image's origin, so a button's bounds within the bar serve as
        // image coordinates.
        const auto bounds = button.getBounds();
        const auto rings = probes::count (image, bounds, probes::isAccentShade);

        if (i == 2)
        {
            const auto area = button.getActiveArea() + bounds.getPosition();
            const auto radius = 0.49f * (float) juce::jmin (area.getWidth(), area.getHeight());
            const auto centre = area.toFloat().getCentre();

            EXPECT_GT (rings, 40) << "front tab";
            EXPECT_TRUE (probes::isAccentShade (image.getPixelAt ((int) (centre.x - radius), (int) centre.y)));
            EXPECT_TRUE (probes::isAccentShade (image.getPixelAt ((int) centre.x, (int) (centre.y + radius))));
            EXPECT_FALSE (probes::isAccentShade (image.getPixelAt ((int) (centre.x - radius) - 3, (int) centre.y)));
        }
        else
        {
            EXPECT_EQ (rings, 0) << "tab " << i + 1;
        }

        // The tab colour has alpha 0 and the other seven tabs show no accent, so what is found
        // there is the caption.
        EXPECT_GT (probes::count (image, bounds, probes::isNotBlack), 0) << "caption of tab " << i + 1;
    }

    // JUCE sets up no clip region for a component with this flag, so the drawing itself has to
    // stay within the tab. It is checked after the painting above.
    EXPECT_TRUE (t.bar.getTabButton (2)->isPaintingUnclipped());
}
