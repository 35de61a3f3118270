/*
 * Paints buttons, tick boxes, text-editor outlines, the corner resizer and tabs. Each routine
 * works from the component's present size, state and colours and keeps nothing between calls, so
 * the order in which components are painted does not matter. Only the tab routines build on one
 * another: drawTabButton obtains a circle from createTabButtonShape, moves it into place, has
 * fillTabButtonShape paint it and then adds the text.
 */
#include "KelvraLookAndFeel.h"

//==============================================================================
void KelvraLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                              const juce::Colour& backgroundColour,
                                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    constexpr float cornerSize = 8.0f;
    // Half a pixel in on every side, so that an outline centred on this edge stays inside the
    // button: 100 x 30 gives 99 x 29. The clamp keeps the size from going negative on a button
    // without extent.
    const auto bounds = juce::Rectangle<float> (0.5f, 0.5f,
                                                juce::jmax (0.0f, (float) button.getWidth() - 1.0f),
                                                juce::jmax (0.0f, (float) button.getHeight() - 1.0f));

    auto baseColour = backgroundColour.withMultipliedSaturation (button.hasKeyboardFocus (true) ? 1.3f : 0.9f)
                                      .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);

    // A pressed button is usually also under the mouse, so the pressed state is asked for first
    // and gives the stronger contrast.
    if (shouldDrawButtonAsDown || shouldDrawButtonAsHighlighted)
        baseColour = baseColour.contrasting (shouldDrawButtonAsDown ? 0.2f : 0.05f);

    g.setColour (baseColour);

    // Only a left or right connection squares corners; top and bottom ones are ignored.
    const auto flatOnLeft = button.isConnectedOnLeft();
    const auto flatOnRight = button.isConnectedOnRight();

    if (flatOnLeft || flatOnRight)
    {
        juce::Path path;
        // The four flags stand for top left, top right, bottom left and bottom right, so each
        // side's flag appears twice. In a row of connected buttons only the outer corners stay
        // round.
        path.addRoundedRectangle (bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(),
                                  cornerSize, cornerSize,
                                  ! flatOnLeft, ! flatOnRight, ! flatOnLeft, ! flatOnRight);
        g.fillPath (path);

        g.setColour (button.findColour (juce::ComboBox::outlineColourId));
        g.strokePath (path, juce::PathStrokeType (1.0f));
    }
    else
    {
        g.fillRoundedRectangle (bounds, cornerSize);

        g.setColour (button.findColour (juce::ComboBox::outlineColourId));
        g.drawRoundedRectangle (bounds, cornerSize, 0.5f);
    }
}

void KelvraLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto font = getTextButtonFont (button, button.getHeight());
    g.setFont (font);
    g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                            : juce::TextButton::textColourOffId)
                       .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    // Low buttons give up less height: 10 pixels high gives an indent of 3, while the cap of 4
    // holds for a height of 30.
    const auto yIndent = juce::jmin (4, button.proportionOfHeight (0.3f));
    const auto cornerSize = juce::jmin (button.getHeight(), button.getWidth()) / 2;
    const auto fontHeight = juce::roundToInt (font.getHeight() * 0.6f);

    auto leftIndent = 2;
    auto rightIndent = 2;

    if (! button.getProperties().contains ("fullTextWidth"))
    {
        // A connected side needs less room because its corners are square. On a button of 80 x 30
        // cornerSize is 15, so a free side is indented by 2 + 7 = 9 and a connected one by 2 + 3 =
        // 5, unless fontHeight is smaller.
        leftIndent  = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft()  ? 4 : 2));
        rightIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    }

    const auto textWidth = button.getWidth() - leftIndent - rightIndent;

    // On a very narrow button the indents can use up the whole width, and then no text is drawn.
    // Otherwise it may take two lines, and the scale of 0 lets JUCE apply its default limit for
    // squeezing text.
    if (textWidth > 0)
        g.drawFittedText (button.getButtonText(),
                          leftIndent, yIndent, textWidth, button.getHeight() - yIndent * 2,
                          juce::Justification::centred, 2, 0.0f);
}

// The enabled, highlighted and pressed flags are ignored, so a tick box looks the same in all
// these states.
void KelvraLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component& component,
                                     float x, float y, float w, float h,
                                     bool ticked, bool, bool, bool)
{
    constexpr float cornerSize = 4.0f;
    const juce::Rectangle<float> box (x, y, w, h);

    g.setColour (juce::Colours::white);
    g.drawRoundedRectangle (box, cornerSize, 1.0f);

    if (! ticked)
        return;

    // A softly lit square, no tick mark. The gradient's outer point lies on the
    // component's top edge, so a box lower down gets a wider, lighter glow.
    const auto tick = component.findColour (juce::ToggleButton::tickColourId);

    g.setColour (tick);
    // Covers the white outline, which reaches half a pixel beyond the filled shape and would
    // otherwise remain as a pale rim.
    g.drawRoundedRectangle (box, cornerSize, 1.0f);
    g.fillRoundedRectangle (box, cornerSize);

    // For a box of 16 x 16 at (4, 4) the gradient runs over about 14 pixels, and for the same box
    // at y = 54 over about 62. The corners are only some 11 pixels from the centre, so the lower
    // box stays close to the bright colour throughout.
    g.setGradientFill (juce::ColourGradient (tick.brighter (0.9f), x + w * 0.5f, y + h * 0.5f,
                                             tick, x + w, 0.0f, true));
    g.fillRoundedRectangle (box, cornerSize);
}

//==============================================================================
void KelvraLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // Editors placed directly in an alert window and disabled editors get no outline.
    if (dynamic_cast<juce::AlertWindow*> (editor.getParentComponent()) != nullptr || ! editor.isEnabled())
        return;

    // The radius never exceeds half of either side: an editor 12 pixels high gets 6 instead of 8.
    const auto cornerSize = juce::jmin ((float) width * 0.5f, (float) height * 0.5f, 8.0f);
    // A read-only editor keeps the ordinary outline even while it has the focus.
    const auto focused = editor.hasKeyboardFocus (true) && ! editor.isReadOnly();

    g.setColour (editor.findColour (focused ? juce::TextEditor::focusedOutlineColourId
                                            : juce::TextEditor::outlineColourId));
    g.drawRoundedRectangle (juce::Rectangle<float> ((float) width, (float) height), cornerSize, 0.5f);
}

//==============================================================================
void KelvraLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool)
{
    // The grip is visible only under the mouse; at other times the corner shows nothing.
    if (! isMouseOver)
        return;

    const auto thickness = (float) juce::jmin (w, h) * 0.075f;

    // Four passes, at 0, 0.3, 0.6 and 0.9, each drawing a slanted line from the bottom edge to the
    // right edge. The dark line is shifted by one thickness, so it lies beside the light one and
    // the pair looks like a ridge.
    for (float i = 0.0f; i < 1.0f; i += 0.3f)
    {
        g.setColour (juce::Colours::lightgrey);
        g.drawLine ((float) w * i, (float) h + 1.0f, (float) w + 1.0f, (float) h * i, thickness);

        g.setColour (juce::Colours::darkgrey);
        g.drawLine ((float) w * i + thickness, (float) h + 1.0f, (float) w + 1.0f, (float) h * i + thickness, thickness);
    }
}

//==============================================================================
int KelvraLookAndFeel::getTabButtonBestWidth (juce::TabBarButton& button, int)
{
    // Tabs share the bar's width evenly, whatever the orientation.
    if (auto* bar = button.findParentComponentOfClass<juce::TabbedButtonBar>())
        if (const auto numTabs = bar->getNumTabs(); numTabs > 0)
            return bar->getWidth() / numTabs;

    // Reached by a tab that is in no bar, or whose bar reports no tabs; the count is tested first,
    // so the division never meets 0.
    return 50;
}

// The circle is placed relative to the active area's own corner, so a caller has to move it, as
// drawTabButton does. For an area of 60 x 40 the radius is 19.6, just short of touching the long
// edges.
void KelvraLookAndFeel::createTabButtonShape (juce::TabBarButton& button, juce::Path& path, bool, bool)
{
    const auto area = button.getActiveArea();
    const auto w = (float) area.getWidth();
    const auto h = (float) area.getHeight();
    const auto radius = 0.49f * juce::jmin (w, h);

    // A little more than a full turn, so that the closed ring has no seam.
    path.addCentredArc (w * 0.5f, h * 0.5f, radius, radius, 0.0f, 0.0f, 6.4f, true);
    path.closeSubPath();
}

void KelvraLookAndFeel::drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver, bool isMouseDown)
{
    juce::Path shape;
    createTabButtonShape (button, shape, isMouseOver, isMouseDown);

    const auto area = button.getActiveArea();
    shape.applyTransform (juce::AffineTransform::translation ((float) area.getX(), (float) area.getY()));

    // The front tab's ring is stroked on its edge and may reach past the button.
    button.setPaintingIsUnclipped (true);

    // The text comes after the fill, which would otherwise cover it.
    fillTabButtonShape (button, g, shape, isMouseOver, isMouseDown);
    drawTabButtonText (button, g, isMouseOver, isMouseDown);
}

// Nothing is painted behind the front tab, neither line nor shadow; fillTabButtonShape gives that
// tab its accent ring.
void KelvraLookAndFeel::drawTabAreaBehindFrontButton (juce::TabbedButtonBar&, juce::Graphics&, int, int)
{
}

void KelvraLookAndFeel::fillTabButtonShape (juce::TabBarButton& button, juce::Graphics& g, const juce::Path& path, bool, bool)
{
    const auto background = button.getTabBackgroundColour();
    const auto isFrontTab = button.isFrontTab();

    // Back tabs are slightly more transparent than the front one, even where both have the same
    // background colour.
    g.setColour (isFrontTab ? background : background.withMultipliedAlpha (0.9f));
    g.fillPath (path);

    // The false stops findColour from asking the parent components: an outline colour set on the
    // tab bar has no effect here, only one set on the button or in the look-and-feel.
    g.setColour (button.findColour (isFrontTab ? juce::TabbedButtonBar::frontOutlineColourId
                                               : juce::TabbedButtonBar::tabOutlineColourId, false)
                     .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    g.strokePath (path, juce::PathStrokeType (isFrontTab ? 1.0f : 0.5f));
}
