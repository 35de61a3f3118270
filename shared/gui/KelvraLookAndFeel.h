#pragma once

#include "Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The one look-and-feel of both editors: the palette in JUCE's colour table,
    the fonts, the title strip and the drawing of sliders, text buttons, tick
    boxes, tabs, text-editor outlines and the corner resizer.

    Every instance makes its own typeface from the embedded font; nothing is
    shared between instances. The drawing routines keep no state, so two
    instances draw alike.

    Slider forms are chosen by keys in the slider's component properties:
    "FromCentre" / "fromCentre" start the value track at the value 0 (linear)
    or the value arc at the middle of the range (rotary); "StandardLinear",
    "StandardRotary" and "forWidth" select further forms. A text button with
    "fullTextWidth" indents its text by 2 pixels on both sides.
*/
class KelvraLookAndFeel : public juce::LookAndFeel_V4
{
public:
    KelvraLookAndFeel();
    ~KelvraLookAndFeel() override;

    //==============================================================================
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h,
                      bool ticked, bool isEnabled,
                      bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           const juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider&) override;

    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;

    int getTabButtonBestWidth (juce::TabBarButton&, int tabDepth) override;
    void drawTabButton (juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;
    void drawTabAreaBehindFrontButton (juce::TabbedButtonBar&, juce::Graphics&, int w, int h) override;
    void createTabButtonShape (juce::TabBarButton&, juce::Path&, bool isMouseOver, bool isMouseDown) override;
    void fillTabButtonShape (juce::TabBarButton&, juce::Graphics&, const juce::Path&,
                             bool isMouseOver, bool isMouseDown) override;

    //==============================================================================
    /** Letters the bottom of an editor: the version text at the bottom right, the
        maker's short name ending and the product name starting at the middle.
        The graphics context keeps the last colour and font. */
    void drawTitleStrip (juce::Graphics&, juce::Rectangle<int> area,
                         juce::String productName, juce::String versionText) const;

    /** Draws dropShadow for a rounded rectangle; the shape itself is not drawn. */
    void drawPanelShadow (juce::Graphics&, juce::Rectangle<int> area, float cornerSize) const;

    /** An editor's room for its controls: its local bounds less 10 pixels at
        the top, left and right and the title strip at the bottom. */
    juce::Rectangle<int> editorContentArea (juce::Rectangle<int> localBounds) const;

    /** Where an editor puts its order display: 30 x 30 at the left of the
        title strip, 10 pixels in and 5 down. */
    juce::Rectangle<int> orderDisplayArea (juce::Rectangle<int> localBounds) const;

private:
    juce::Typeface::Ptr regularTypeface;

public:
    /** The embedded regular typeface at height 36. */
    juce::Font displayFont;

    /** JUCE's default sans-serif typeface, 15, bold. */
    juce::Font labelFont;

    /** The bottom strip that the editors keep free for the title and the order display. */
    int titleStripHeight = 40;

    juce::DropShadow dropShadow;

private:
    void drawDefaultLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                                  float sliderPos, juce::Slider&);
    void drawStandardLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                                   float sliderPos, float minSliderPos, float maxSliderPos,
                                   juce::Slider::SliderStyle, juce::Slider&);
    void drawDefaultRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                                  float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                  juce::Slider&);
    void drawStandardRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                                   float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                   juce::Slider&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelvraLookAndFeel)
};
