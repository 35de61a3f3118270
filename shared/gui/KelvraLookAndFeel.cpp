/*
 * Fills JUCE's colour table and sets up the fonts and the panel shadow once, at construction, then
 * offers the editors layout and drawing that belong to no single widget. The colours reach the
 * widget drawing through findColour, so a colour set on one component still wins over the one set
 * here. The two layout functions only compute rectangles from the bounds and titleStripHeight: the
 * controls' area ends where the strip with the order display begins. The title strip and the panel
 * shadow are drawn into whatever area the caller passes.
 */
#include "KelvraLookAndFeel.h"

#include "JuceCompat.h"

#include <BinaryData.h>

// Both fonts start on JUCE's default typeface. displayFont is replaced further down, once the
// embedded typeface has been created.
KelvraLookAndFeel::KelvraLookAndFeel()
    : displayFont (compat::defaultFont (14.0f)),
      labelFont (compat::defaultFont (15.0f, juce::Font::bold))
{
    // Set in place, without setColourScheme: JUCE's colour table is not derived
    // again, so only drawing that reads the scheme itself sees the new value.
    getCurrentColourScheme().setUIColour (ColourScheme::widgetBackground, juce::Colour (0x99ffffff));

    const auto hidden = paletteBase().withAlpha ((juce::uint8) 0);

    setColour (juce::Slider::thumbColourId,                      accentColour());
    setColour (juce::Slider::trackColourId,                      accentColour());
    setColour (juce::Slider::backgroundColourId,                 paletteLight());
    // The StandardRotary form fills its value arc with this colour; the default rotary form takes
    // trackColourId for it.
    setColour (juce::Slider::rotarySliderFillColourId,           juce::Colour (0xff8ed6f3));
    setColour (juce::Slider::rotarySliderOutlineColourId,        paletteLight());
    setColour (juce::Slider::textBoxBackgroundColourId,          hidden);
    setColour (juce::Slider::textBoxHighlightColourId,           hidden);
    setColour (juce::Slider::textBoxOutlineColourId,             hidden);
    setColour (juce::Slider::textBoxTextColourId,                paletteLighter());
    // drawButtonBackground outlines buttons with this colour too, so a change here shows on
    // buttons as well as on combo boxes.
    setColour (juce::ComboBox::outlineColourId,                  paletteLight());
    setColour (juce::ComboBox::backgroundColourId,               paletteTransparent().withAlpha ((juce::uint8) 0));
    setColour (juce::ComboBox::buttonColourId,                   juce::Colours::black);
    setColour (juce::ComboBox::textColourId,                     paletteLighter());
    setColour (juce::TextButton::buttonOnColourId,               paletteBase().darker (0.2f));
    setColour (juce::TextButton::buttonColourId,                 paletteBase());
    setColour (juce::TextButton::textColourOnId,                 paletteLighter());
    setColour (juce::TextButton::textColourOffId,                paletteLighter());
    setColour (juce::TabbedComponent::outlineColourId,           hidden);
    // With alpha 0 the ring that fillTabButtonShape strokes around a back tab stays invisible; the
    // front tab gets its own colour on the next line.
    setColour (juce::TabbedButtonBar::tabOutlineColourId,        hidden);
    setColour (juce::TabbedButtonBar::frontOutlineColourId,      accentColour());
    setColour (juce::ResizableWindow::backgroundColourId,        paletteBase());
    setColour (juce::TextEditor::backgroundColourId,             paletteBase());
    setColour (juce::TextEditor::focusedOutlineColourId,         paletteLight().brighter (0.4f));
    setColour (juce::TextEditor::outlineColourId,                paletteLight());
    setColour (juce::TextEditor::highlightColourId,              accentColour());
    setColour (juce::ToggleButton::tickColourId,                 accentColour());
    setColour (juce::PopupMenu::backgroundColourId,              paletteBase());
    setColour (juce::PopupMenu::highlightedBackgroundColourId,   paletteBase().brighter (0.4f));
    setColour (juce::PopupMenu::textColourId,                    paletteLighter());
    setColour (juce::ToggleButton::tickDisabledColourId,         juce::Colours::black);
    setColour (juce::ToggleButton::textColourId,                 paletteLighter());
    setColour (juce::Label::textColourId,                        paletteLighter());
    setColour (juce::ListBox::backgroundColourId,                paletteBase().darker (0.4f));

    regularTypeface = juce::Typeface::createSystemTypefaceFor (BinaryData::regularFont_ttf,
                                                               (size_t) BinaryData::regularFont_ttfSize);
    displayFont = compat::fontWithTypeface (regularTypeface);
    // The helper takes no height, so it is set afterwards. The 2-pixel shift in drawTitleStrip is
    // matched to 36 against 24 pixels; change these sizes together.
    displayFont.setHeight (36.0f);

    // Alpha 76 exactly (0x4c): withAlpha (0.3f) would round to 77.
    dropShadow = juce::DropShadow (paletteTransparent().withAlpha ((juce::uint8) 76), 15, { 0, 5 });
}

// Components must have let go of this object before it is destroyed: JUCE asserts when a
// look-and-feel is deleted while something still refers to it.
KelvraLookAndFeel::~KelvraLookAndFeel() = default;

//==============================================================================
void KelvraLookAndFeel::drawTitleStrip (juce::Graphics& g, juce::Rectangle<int> area,
                                        juce::String productName, juce::String versionText) const
{
    // An area of 600 x 40 at the origin becomes 580 x 30 at (10, 5), and the two halves below then
    // meet at x = 300.
    area = area.reduced (10, 5);

    // The version text is placed in the whole reduced area, so it has to be drawn before
    // removeFromLeft takes the left half away.
    g.setColour (paletteLight());
    g.setFont (compat::fontWithName ("Arial", 15.0f, juce::Font::plain));
    g.drawText (versionText, area.toFloat(), juce::Justification::bottomRight, false);

    g.setColour (accentColour());
    g.setFont (displayFont);

    // The maker's name ends at the middle line. At 36 pixels it has the larger
    // descent: its box reaches 2 pixels lower, so that its baseline sits about
    // level with the 24-pixel product name's.
    const auto makerArea = area.removeFromLeft (area.getWidth() / 2);
    g.drawText ("QRV", makerArea.expanded (0, 2).toFloat(), juce::Justification::bottomRight, false);

    g.setColour (paletteLight());
    // Changes only the height of the current font, so the product name keeps the typeface that
    // displayFont set above.
    g.setFont (24.0f);
    g.drawText (productName, area.toFloat(), juce::Justification::bottomLeft, false);
}

// JUCE fills the blurred shape under the panel as well, so the caller paints the panel itself
// after this call, or the shadow would darken it.
void KelvraLookAndFeel::drawPanelShadow (juce::Graphics& g, juce::Rectangle<int> area, float cornerSize) const
{
    juce::Path panel;
    panel.addRoundedRectangle ((float) area.getX(), (float) area.getY(),
                               (float) area.getWidth(), (float) area.getHeight(),
                               cornerSize, cornerSize, true, true, true, true);
    dropShadow.drawForPath (g, panel);
}

// Bounds of 600 x 400 at the origin give 580 x 350 at (10, 10). Each step removes at most what is
// left, so an editor that is too small gets an empty area, not a negative size.
juce::Rectangle<int> KelvraLookAndFeel::editorContentArea (juce::Rectangle<int> localBounds) const
{
    localBounds.removeFromTop (10);
    localBounds.removeFromLeft (10);
    localBounds.removeFromRight (10);
    localBounds.removeFromBottom (titleStripHeight);
    return localBounds;
}

// For bounds 400 high at the origin the square spans y = 365 to 395, which leaves 5 pixels above
// and below it in the 40-pixel strip. The 30 is fixed and does not follow titleStripHeight.
juce::Rectangle<int> KelvraLookAndFeel::orderDisplayArea (juce::Rectangle<int> localBounds) const
{
    return { localBounds.getX() + 10, localBounds.getBottom() - titleStripHeight + 5, 30, 30 };
}
