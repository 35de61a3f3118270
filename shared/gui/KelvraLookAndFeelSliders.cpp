/*
 * Draws linear and rotary sliders from the pixel position or proportion that JUCE hands over. Each
 * public routine only picks a form from the slider's properties and passes its arguments on to a
 * private one; bar sliders are finished before that choice. The default forms show a hollow thumb
 * ring with a gap in the track on both sides, while the standard forms run an unbroken track under
 * a filled thumb. The small helpers at the top hold the sizes and the angle convention that the
 * forms share, so a change there reaches several of them at once.
 */
#include "KelvraLookAndFeel.h"

namespace
{
    using Point = juce::Point<float>;

    constexpr float twoPi = juce::MathConstants<float>::twoPi;

    /** Every slider of the suite gets a 10-pixel thumb ring: the track is at
        most 4 pixels wide. */
    float trackWidthFor (const juce::Slider& slider, int width, int height)
    {
        // A quarter of the slider's thickness up to the cap: a horizontal slider 12 pixels high
        // gets a track of 3, and from 16 pixels upwards it stays at 4.
        return juce::jmin (4.0f, 0.25f * (float) (slider.isHorizontal() ? height : width));
    }

    // Doubling takes over only for tracks wider than 5 pixels. Raising the cap of 4 beyond that
    // would enlarge the thumbs too, and with them every gap computed from the thumb size.
    float thumbSizeFor (float trackWidth)
    {
        return juce::jmax (2.0f * trackWidth, 10.0f);
    }

    // Only the presence of the key counts. A property set to false still selects the form; it has
    // to be removed to switch the form off.
    bool hasProperty (const juce::Slider& slider, const char* key)
    {
        return slider.getProperties().contains (key);
    }

    // Property names are case-sensitive, so the two spellings are separate keys and both have to
    // be looked up.
    bool startsFromCentre (const juce::Slider& slider)
    {
        return hasProperty (slider, "FromCentre") || hasProperty (slider, "fromCentre");
    }

    /** The value and thumb colours shade darker on a disabled slider; tracks and ticks keep theirs. */
    juce::Colour valueShade (const juce::Slider& slider, int colourId)
    {
        const auto colour = slider.findColour (colourId);
        return slider.isEnabled() ? colour : colour.darker (0.4f);
    }

    // Strokes in whatever colour the graphics context holds, so callers set the colour first.
    void strokeLine (juce::Graphics& g, Point from, Point to, const juce::PathStrokeType& stroke)
    {
        juce::Path line;
        line.startNewSubPath (from);
        line.lineTo (to);
        g.strokePath (line, stroke);
    }

    // Angles are in radians, clockwise from the top of the dial, as JUCE's rotary parameters are.
    // The end angle may be smaller than the start; the arc then runs backwards and looks the same
    // once stroked.
    juce::Path arc (Point centre, float radius, float fromAngle, float toAngle)
    {
        juce::Path path;
        path.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, fromAngle, toAngle, true);
        return path;
    }

    /** The rotary slider's area, 10 pixels in from every side. */
    struct RotaryArea
    {
        RotaryArea (int x, int y, int width, int height)
        {
            // The 20 is the margin of both sides together, and the clamp keeps the radius from
            // turning negative in a tiny slider. A slider of 100 x 80 leaves 80 x 60, so the
            // radius is 30 and the centre lies 50 right and 40 down of its corner.
            const auto w = juce::jmax (0.0f, (float) width - 20.0f);
            const auto h = juce::jmax (0.0f, (float) height - 20.0f);
            centre = { (float) x + 10.0f + w * 0.5f, (float) y + 10.0f + h * 0.5f };
            radius = juce::jmin (w, h) * 0.5f;
        }

        // Cosine and sine count from the right-hand side, JUCE's arcs from the top, hence the
        // quarter turn taken off. Angle 0 gives the point straight above the centre, so a thumb
        // placed here lies on the arcs drawn by arc().
        Point pointAt (float angle) const
        {
            return { centre.x + radius * std::cos (angle - juce::MathConstants<float>::halfPi),
                     centre.y + radius * std::sin (angle - juce::MathConstants<float>::halfPi) };
        }

        Point centre;
        float radius;
    };
}

//==============================================================================
void KelvraLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float sliderPos, float minSliderPos, float maxSliderPos,
                                          const juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Bars have no thumb or track, only a filled block from the start of the range to the value:
    // rightwards from x, or upwards from the bottom edge. The half pixel on each long side keeps
    // the block just inside the slider.
    if (slider.isBar())
    {
        g.setColour (slider.findColour (juce::Slider::trackColourId));
        g.fillRect (slider.isHorizontal()
                        ? juce::Rectangle<float> ((float) x, (float) y + 0.5f, sliderPos - (float) x, (float) height - 1.0f)
                        : juce::Rectangle<float> ((float) x + 0.5f, sliderPos, (float) width - 1.0f, (float) (y + height) - sliderPos));
        return;
    }

    // The default form is not given the minimum and maximum positions, so a slider with two or
    // three values needs this key to show them.
    if (hasProperty (slider, "StandardLinear"))
        drawStandardLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
    else
        drawDefaultLinearSlider (g, x, y, width, height, sliderPos, slider);
}

// Works with points along one axis, so that horizontal and vertical sliders share most of the
// code. The track beyond the thumb and the value line both stop a gap away from the thumb centre,
// which leaves the ring standing free.
void KelvraLookAndFeel::drawDefaultLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                                 float sliderPos, juce::Slider& slider)
{
    const auto horizontal = slider.isHorizontal();
    const auto trackWidth = trackWidthFor (slider, width, height);
    const auto thumbSize = thumbSizeFor (trackWidth);
    // With a 10-pixel thumb this is 9. The ring is stroked 2 pixels wide and so reaches 6 pixels
    // from its centre, which leaves 3 pixels clear before the track.
    const auto gap = thumbSize * 0.5f + 4.0f; // from the thumb centre to either track end

    const auto midX = (float) x + (float) width * 0.5f;
    const auto midY = (float) y + (float) height * 0.5f;

    // P0 is where the range starts: the left end, or the bottom of a vertical slider.
    const auto p0 = horizontal ? Point ((float) x, midY) : Point (midX, (float) (y + height));
    const auto p1 = horizontal ? Point ((float) (x + width), midY) : Point (midX, (float) y);
    const auto thumb = horizontal ? Point (sliderPos, midY) : Point (midX, sliderPos);

    const auto fromCentre = startsFromCentre (slider);
    // The zero point goes through the slider's own value mapping, so it also follows a skewed
    // range. Unskewed, a range of -12 to 36 puts it a quarter of the way along: at x = 50 on a
    // track from 0 to 200.
    const auto zero = fromCentre ? p0 + (p1 - p0) * (float) slider.valueToProportionOfLength (0.0) : p0;

    // Thumb side towards P0 and towards P1, each a gap away from the thumb centre.
    const auto towardsStart = horizontal ? Point (juce::jmax (p0.x, thumb.x - gap), thumb.y)
                                         : Point (thumb.x, juce::jmin (p0.y, thumb.y + gap));
    // Both points are held inside the track. With the thumb at 195 on a track ending at 200, thumb
    // plus gap would be 204; the clamp gives 200 and the line shrinks to nothing instead of
    // sticking out.
    const auto towardsEnd   = horizontal ? Point (juce::jmin (p1.x, thumb.x + gap), thumb.y)
                                         : Point (thumb.x, juce::jmax (p1.y, thumb.y - gap));

    g.setColour (slider.findColour (juce::Slider::backgroundColourId));

    const auto drawTick = [&] (Point at)
    {
        g.fillRect (horizontal ? juce::Rectangle<float> (at.x - 0.5f, midY - trackWidth * 0.5f, 1.0f, trackWidth)
                               : juce::Rectangle<float> (midX - trackWidth * 0.5f, at.y - 0.5f, trackWidth, 1.0f));
    };

    drawTick (p0);
    drawTick (p1);

    if (fromCentre)
        drawTick (zero);

    const juce::PathStrokeType trackStroke (trackWidth, juce::PathStrokeType::curved, juce::PathStrokeType::butt);
    // Without a centre start only this side needs the background track, because the value line
    // fills the other side completely. With one, the start side is stroked as well, and the value
    // line later covers part of it.
    strokeLine (g, towardsEnd, p1, trackStroke);

    if (fromCentre)
        strokeLine (g, towardsStart, p0, trackStroke);

    g.setColour (valueShade (slider, juce::Slider::thumbColourId));
    g.drawEllipse (juce::Rectangle<float> (thumbSize, thumbSize).withCentre (thumb), 2.0f);

    g.setColour (valueShade (slider, juce::Slider::trackColourId));
    const juce::PathStrokeType valueStroke (trackWidth);

    // From the start of the range to a gap before the thumb: on a track from 0 to 200 with the
    // thumb at 100, the line covers 0 to 91 and the background track 109 to 200.
    if (! fromCentre)
    {
        strokeLine (g, p0, towardsStart, valueStroke);
        return;
    }

    // From the zero point to a gap short of the thumb, on whichever side it is.
    if (horizontal)
    {
        // While the thumb is within a gap of zero no value line shows. With zero at 100 and a gap
        // of 9, a thumb at 105 fails the inner test, and one at 95 has its line end clamped from
        // 104 back to 100, so it has no length.
        if (thumb.x >= zero.x)
        {
            if (thumb.x > zero.x + gap)
                strokeLine (g, zero, { thumb.x - gap, thumb.y }, valueStroke);
        }
        else
        {
            strokeLine (g, zero, { juce::jmin (zero.x, thumb.x + gap), thumb.y }, valueStroke);
        }
    }
    else
    {
        // Screen y grows downwards, so this branch serves a thumb below the zero point, that is,
        // values under 0. The clamping works as in the horizontal case.
        if (thumb.y >= zero.y)
        {
            if (thumb.y > zero.y + gap)
                strokeLine (g, zero, { thumb.x, thumb.y - gap }, valueStroke);
        }
        else
        {
            strokeLine (g, zero, { thumb.x, juce::jmin (zero.y, thumb.y + gap) }, valueStroke);
        }
    }
}

void KelvraLookAndFeel::drawStandardLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                                  float sliderPos, float minSliderPos, float maxSliderPos,
                                                  juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // JUCE's own form with a thinner track, a larger thumb and a shadow under it.
    const auto isTwoVal   = style == juce::Slider::TwoValueVertical   || style == juce::Slider::TwoValueHorizontal;
    const auto isThreeVal = style == juce::Slider::ThreeValueVertical || style == juce::Slider::ThreeValueHorizontal;
    const auto horizontal = slider.isHorizontal();

    const auto trackWidth = trackWidthFor (slider, width, height);
    const auto thumbSize = thumbSizeFor (trackWidth);

    const Point startPoint (horizontal ? (float) x : (float) x + (float) width * 0.5f,
                            horizontal ? (float) y + (float) height * 0.5f : (float) (height + y));
    const Point endPoint (horizontal ? (float) (width + x) : startPoint.x,
                          horizontal ? startPoint.y : (float) y);

    // Rounded ends reach half a track width past the end points, unlike the butt ends of the
    // default form.
    const juce::PathStrokeType stroke (trackWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    g.setColour (slider.findColour (juce::Slider::backgroundColourId));
    strokeLine (g, startPoint, endPoint, stroke);

    Point minPoint, maxPoint, thumbPoint;

    if (isTwoVal || isThreeVal)
    {
        // As in JUCE's form, the cross position of the two-value points ignores x and y.
        minPoint = { horizontal ? minSliderPos : (float) width * 0.5f,
                     horizontal ? (float) height * 0.5f : minSliderPos };

        if (isThreeVal)
            thumbPoint = { horizontal ? sliderPos : (float) width * 0.5f,
                           horizontal ? (float) height * 0.5f : sliderPos };

        maxPoint = { horizontal ? maxSliderPos : (float) width * 0.5f,
                     horizontal ? (float) height * 0.5f : maxSliderPos };
    }
    else
    {
        // With one value the filled part runs from the start of the range to the thumb, so
        // maxPoint doubles as the thumb position below.
        minPoint = startPoint;
        maxPoint = { horizontal ? sliderPos : (float) x + (float) width * 0.5f,
                     horizontal ? (float) y + (float) height * 0.5f : sliderPos };
    }

    g.setColour (slider.findColour (juce::Slider::trackColourId));
    // With three values the filled part ends at the middle thumb, not at the maximum; with two it
    // spans minimum to maximum.
    strokeLine (g, minPoint, isThreeVal ? thumbPoint : maxPoint, stroke);

    // A slider with two values has no main thumb, only the pointers drawn further down.
    if (! isTwoVal)
    {
        const auto centre = isThreeVal ? thumbPoint : maxPoint;

        juce::Path shadowShape;
        // The shadow's circle has a radius of 6 for a thumb of radius 5, so a rim shows around it.
        // An angle of 6.4 is slightly more than a full turn and closes the circle. The shadow must
        // be drawn before the thumb, which would otherwise be darkened by it.
        shadowShape.addCentredArc (centre.x, centre.y, 0.6f * thumbSize, 0.6f * thumbSize, 0.0f, 0.0f, 6.4f, true);
        juce::DropShadow (juce::Colour (0x80000000), 2, { 2, 2 }).drawForPath (g, shadowShape);

        g.setColour (slider.findColour (juce::Slider::thumbColourId));
        g.fillEllipse (juce::Rectangle<float> (thumbSize, thumbSize).withCentre (centre));
    }

    if (isTwoVal || isThreeVal)
    {
        // This comes out equal to trackWidth, since trackWidthFor allows at most a quarter of the
        // same side. A pointer is twice trackWidth across, so subtracting either inset or
        // trackWidth centres it on its position.
        const auto inset = juce::jmin (trackWidth, (horizontal ? (float) height : (float) width) * 0.4f);
        const auto pointerSize = trackWidth * 2.0f;
        const auto pointerColour = slider.findColour (juce::Slider::thumbColourId);

        if (horizontal)
        {
            // The minimum pointer sits above the middle line and the maximum pointer below it, so
            // the two stay apart even when both values are equal. The clamps on y hold them inside
            // a slider too low for both.
            drawPointer (g, minSliderPos - inset,
                         juce::jmax (0.0f, (float) y + (float) height * 0.5f - pointerSize),
                         pointerSize, pointerColour, 2);
            drawPointer (g, maxSliderPos - trackWidth,
                         juce::jmin ((float) (y + height) - pointerSize, (float) y + (float) height * 0.5f),
                         pointerSize, pointerColour, 4);
        }
        else
        {
            // Turned by a quarter: the minimum pointer is left of the track, the maximum pointer
            // right of it.
            drawPointer (g, juce::jmax (0.0f, (float) x + (float) width * 0.5f - pointerSize),
                         minSliderPos - trackWidth,
                         pointerSize, pointerColour, 1);
            drawPointer (g, juce::jmin ((float) (x + width) - pointerSize, (float) x + (float) width * 0.5f),
                         maxSliderPos - inset,
                         pointerSize, pointerColour, 3);
        }
    }
}

//==============================================================================
void KelvraLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                          juce::Slider& slider)
{
    // The remaining keys, for a centre start or a width display, are read inside the chosen form.
    if (hasProperty (slider, "StandardRotary"))
        drawStandardRotarySlider (g, x, y, width, height, sliderPosProportional, rotaryStartAngle, rotaryEndAngle, slider);
    else
        drawDefaultRotarySlider (g, x, y, width, height, sliderPosProportional, rotaryStartAngle, rotaryEndAngle, slider);
}

void KelvraLookAndFeel::drawDefaultRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                                 float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                                 juce::Slider& slider)
{
    const RotaryArea area (x, y, width, height);
    // The proportion is laid linearly over the angle range, as any skew is already contained in
    // it: from 4 to 9 radians, 0.5 gives 6.5.
    const auto angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);

    const auto trackWidth = juce::jmin (4.0f, 0.25f * (float) width);
    const auto thumbSize = thumbSizeFor (trackWidth);
    // Turns the linear form's distance of 9 pixels into an angle, so a small dial gets a wider gap
    // in radians: about 0.22 at radius 40 and 0.42 at radius 20. With radius 0 atan2 still returns
    // a finite quarter turn, where a division would not.
    const auto gap = std::atan2 (thumbSize * 0.5f + 4.0f, area.radius); // radians on each side of the thumb

    const auto arcOf = [&] (float from, float to) { return arc (area.centre, area.radius, from, to); };

    // Paths left empty by the branch taken below draw nothing when stroked, so all of them can be
    // stroked without a test.
    juce::Path track, endTick, startTick, value;
    float valueStart;

    if (hasProperty (slider, "fromCentre"))
    {
        // A full ring broken only at the thumb; the value arc grows from the
        // middle of the range towards the thumb and never crosses the top of the dial.
        track = arcOf (angle + gap, angle - gap + twoPi);
        // The arc starts at the middle of the angle range, while its end is clamped at twoPi, the
        // top. The two agree only when the range is symmetrical about the top, for instance 1.2 pi
        // to 2.8 pi. There, with a gap of 0.22, an angle of 5 gives an arc from 6.28 back to 5.22,
        // and an angle of 6.2 gives none.
        valueStart = (rotaryStartAngle + rotaryEndAngle) * 0.5f;
        const auto valueEnd = angle <= twoPi ? juce::jmin (angle + gap, twoPi)
                                             : juce::jmax (angle - gap, twoPi);
        value = arcOf (valueStart, valueEnd);
    }
    else
    {
        // Each tick is a piece of arc 0.05 radians long, 2 pixels at radius 40, stroked as wide as
        // the track. They mark the ends of the range even where the gap has swallowed the track
        // beside the thumb.
        endTick   = arcOf (rotaryEndAngle + 0.025f, rotaryEndAngle - 0.025f);
        startTick = arcOf (rotaryStartAngle - 0.025f, rotaryStartAngle + 0.025f);
        // The clamps here and on the value arc do for angles what the linear form does for pixels:
        // near an end of the range the arc shrinks to nothing and does not run past it.
        track = arcOf (juce::jmin (rotaryEndAngle, angle + gap), rotaryEndAngle);
        valueStart = rotaryStartAngle;
        value = arcOf (rotaryStartAngle, juce::jmax (rotaryStartAngle, angle - gap));
    }

    if (hasProperty (slider, "forWidth"))
    {
        // Replaces the value arc by one that opens evenly to both sides; track and thumb stay as
        // they are. Without a centre start and with a range of 1.2 pi to 2.8 pi the middle is the
        // top of the dial: position 0.5 spreads a quarter turn in all, position 1 half a turn.
        const auto middle = (valueStart + rotaryEndAngle) * 0.5f;
        const auto halfSpread = sliderPosProportional * juce::MathConstants<float>::halfPi;
        value = arcOf (middle - halfSpread, middle + halfSpread);
    }

    const juce::PathStrokeType stroke (trackWidth, juce::PathStrokeType::curved, juce::PathStrokeType::butt);

    g.setColour (slider.findColour (juce::Slider::rotarySliderOutlineColourId));
    g.strokePath (track, stroke);
    g.strokePath (endTick, stroke);
    g.strokePath (startTick, stroke);

    g.setColour (valueShade (slider, juce::Slider::trackColourId));
    g.strokePath (value, stroke);

    // The ring comes last and marks the true angle, whichever value arc was chosen above.
    g.setColour (valueShade (slider, juce::Slider::thumbColourId));
    g.drawEllipse (juce::Rectangle<float> (thumbSize, thumbSize).withCentre (area.pointAt (angle)), 2.0f);
}

void KelvraLookAndFeel::drawStandardRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                                  float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                                  juce::Slider& slider)
{
    const RotaryArea area (x, y, width, height);
    const auto angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);
    // At least a quarter of the dial's diameter stays open in the middle: radius 30 gives the full
    // 8 pixels, radius 10 gives 5.
    const auto lineWidth = juce::jmin (8.0f, area.radius * 0.5f);
    const juce::PathStrokeType stroke (lineWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    g.setColour (slider.findColour (juce::Slider::rotarySliderOutlineColourId));
    g.strokePath (arc (area.centre, area.radius, rotaryStartAngle, rotaryEndAngle), stroke);

    // A disabled dial shows no value arc at all, only the outline and the thumb; the default form
    // darkens its colours instead.
    if (slider.isEnabled())
    {
        // A centre start means the middle of the angles, not the value 0 as on linear sliders. The
        // two coincide only when 0 lies halfway along the range.
        const auto valueStart = startsFromCentre (slider) ? (rotaryStartAngle + rotaryEndAngle) * 0.5f
                                                          : rotaryStartAngle;
        g.setColour (slider.findColour (juce::Slider::rotarySliderFillColourId));
        g.strokePath (arc (area.centre, area.radius, valueStart, angle), stroke);
    }

    const auto thumbColour = slider.findColour (juce::Slider::thumbColourId);
    const auto thumbCentre = area.pointAt (angle);

    // A radial gradient, bright at the thumb's centre and down to the plain colour 8 pixels out,
    // which is the thumb's edge at the full line width. The thumb is twice as wide as the arc, so
    // it covers the arc's rounded end.
    g.setGradientFill (juce::ColourGradient (thumbColour.brighter (0.6f), thumbCentre,
                                             thumbColour, thumbCentre.translated (-8.0f, 0.0f), true));
    g.fillEllipse (juce::Rectangle<float> (2.0f * lineWidth, 2.0f * lineWidth).withCentre (thumbCentre));
}
