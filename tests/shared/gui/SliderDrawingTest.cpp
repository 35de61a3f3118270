/*
 * Paints linear and rotary sliders through KelvraLookAndFeel into images and samples the pixels.
 * SliderUnderTest calls the draw routines directly, so a test states the thumb's position or
 * proportion itself instead of moving the slider's value. Properties and the enabled state have to
 * be set before a drawing call, as each call paints a new image. The linear tests read pixels at
 * fixed coordinates, whereas the rotary ones sample by angle with onCircle and find where an arc
 * ends with firstAngleWhereNot.
 */
#include "gui/KelvraLookAndFeel.h"

#include "PixelProbes.h"

#include <cmath>

namespace
{
    using juce::MathConstants;

    const auto accent = juce::Colour (0xff00d6d6);
    const auto light = juce::Colour (0xff787878);
    const auto accentDisabled = juce::Colour (0xff009898); // 0xd6 / 1.4, truncated

    // A tolerance of 24 admits samples from slightly blended edges, yet accent and light stay
    // apart: their red values alone differ by 0x78, or 120.
    bool isAccent (juce::Colour c)    { return probes::near (c, accent, 24); }
    bool isLight (juce::Colour c)     { return probes::near (c, light, 24); }

    /** A slider drawn by the look-and-feel's routines at geometry the test chooses. */
    struct SliderUnderTest
    {
        SliderUnderTest (juce::Slider::SliderStyle style, double minimum = 0.0, double maximum = 1.0)
        {
            slider.setSliderStyle (style);
            slider.setRange (minimum, maximum);
            slider.setLookAndFeel (&lookAndFeel);
        }

        // Detaches the slider first, since JUCE expects no component to be using a look-and-feel
        // that is being destroyed.
        ~SliderUnderTest() { slider.setLookAndFeel (nullptr); }

        // Returns the object so that several flags can be chained. Keys are case-sensitive, which
        // the tests of the two spellings rely on.
        SliderUnderTest& withProperty (const char* key)
        {
            slider.getProperties().set (key, true);
            return *this;
        }

        // sliderPos is the thumb's centre in canvas pixels, along x or y depending on the style,
        // not a proportion. A canvas larger than the area lets a test sample what is drawn past
        // the ends, such as the outer half of a tick.
        juce::Image linear (int canvasWidth, int canvasHeight, juce::Rectangle<int> area, float sliderPos)
        {
            return probes::paint (canvasWidth, canvasHeight, [&] (juce::Graphics& g)
            {
                lookAndFeel.drawLinearSlider (g, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                              sliderPos, 0.0f, 0.0f, slider.getSliderStyle(), slider);
            });
        }

        // proportion runs from 0 at startAngle to 1 at endAngle. inset adds a margin on all four
        // sides, which puts the dial's centre at inset + size / 2.
        juce::Image rotary (int size, float proportion, float startAngle, float endAngle, int inset = 0)
        {
            return probes::paint (size + 2 * inset, size + 2 * inset, [&] (juce::Graphics& g)
            {
                lookAndFeel.drawRotarySlider (g, inset, inset, size, size, proportion, startAngle, endAngle, slider);
            });
        }

        KelvraLookAndFeel lookAndFeel;
        juce::Slider slider;
    };

    /** The colour at angle θ (0 at twelve o'clock, clockwise) on a circle. */
    juce::Colour onCircle (const juce::Image& image, juce::Point<float> centre, float radius, float angle)
    {
        // The cosine is subtracted because image y grows downwards: about (210, 210) with radius
        // 200, angle 0 gives pixel (210, 10) and π / 2 gives (410, 210).
        return image.getPixelAt ((int) std::floor (centre.x + radius * std::sin (angle)),
                                 (int) std::floor (centre.y - radius * std::cos (angle)));
    }

    /** Walks along the circle from `from` in steps of `step` radians until a
        sample fails `test`; returns that angle. */
    float firstAngleWhereNot (const juce::Image& image, juce::Point<float> centre, float radius,
                              float from, float step, bool (*test) (juce::Colour))
    {
        auto angle = from;

        // The count ends the walk if the colour runs right round the circle: 100000 steps of
        // 0.0005 radian are 50 radians, about eight turns. If the first sample fails, `from` comes
        // back unchanged, so callers must begin inside the arc they measure. A negative step walks
        // anticlockwise.
        for (int i = 0; i < 100000 && test (onCircle (image, centre, radius, angle)); ++i)
            angle += step;

        return angle;
    }

    // A horizontal slider: area (10, 0, 200, 20) on a 220 x 20 canvas; track
    // width min (4, 20 / 4) = 4 over rows 8 to 11, thumb ring radius 4 to 6,
    // tracks stopping 9 pixels from the thumb centre.
    const juce::Rectangle<int> horizontalArea (10, 0, 200, 20);
    constexpr int midRow = 10;
}

//==============================================================================
TEST (LinearSlider, ValueTrackRunsFromTheStartToNinePixelsShortOfTheThumb)
{
    // With the thumb at 110 the value track covers x 10 to 101 and the track 119 to 210. The ring
    // spans 104 to 116 and is hollow from 106 to 114.
    SliderUnderTest s (juce::Slider::LinearHorizontal);
    const auto image = s.linear (220, 20, horizontalArea, 110.0f);

    EXPECT_TRUE (probes::pixelIs (image, 12, midRow, accent));
    EXPECT_TRUE (probes::pixelIs (image, 60, midRow, accent));
    EXPECT_TRUE (probes::pixelIs (image, 99, midRow, accent));      // ends at 101
    EXPECT_TRUE (probes::pixelIs (image, 102, midRow, juce::Colours::black));
    EXPECT_TRUE (probes::pixelIs (image, 105, midRow, accent));     // thumb ring
    EXPECT_TRUE (probes::pixelIs (image, 110, midRow, juce::Colours::black)); // a ring, not a disc
    EXPECT_TRUE (probes::pixelIs (image, 114, midRow, accent));
    EXPECT_TRUE (probes::pixelIs (image, 117, midRow, juce::Colours::black));
    EXPECT_TRUE (probes::pixelIs (image, 120, midRow, light));      // starts at 119
    EXPECT_TRUE (probes::pixelIs (image, 200, midRow, light));

    // Track width 4, centred on the middle row.
    EXPECT_TRUE (probes::pixelIs (image, 150, 8, light));
    EXPECT_TRUE (probes::pixelIs (image, 150, 11, light));
    EXPECT_TRUE (probes::pixelIs (image, 150, 7, juce::Colours::black));
    EXPECT_TRUE (probes::pixelIs (image, 150, 12, juce::Colours::black));

    // The thumb ring is 10 pixels across (line 2), on every slider.
    // Between the value track's end (101) and the track's start (119) lies only the ring: x 104 to 116.
    const auto ring = probes::boundsOf (image.getClippedImage ({ 102, 0, 17, 20 }), probes::isAccentShade);
    // Coordinates are relative to the clipped image, so canvas x 104 becomes 2. A circle of
    // diameter 10 with a 2-pixel stroke reaches one pixel further on each side, hence 12 x 12.
    EXPECT_EQ (ring, juce::Rectangle<int> (2, 4, 12, 12)) << ring.toString();
}

TEST (LinearSlider, ThumbAtTheEndsLeavesTheValueTrackOrTheTrackBeyondEmpty)
{
    SliderUnderTest s (juce::Slider::LinearHorizontal);

    // The value track would end at 10 - 9 = 1, before its own start, so none may show. The ring
    // reaches x 16, and counting from 20 leaves it out.
    const auto atStart = s.linear (220, 20, horizontalArea, 10.0f);
    EXPECT_EQ (probes::count (atStart, { 20, 0, 200, 20 }, isAccent), 0);
    EXPECT_TRUE (probes::pixelIs (atStart, 60, midRow, light));

    // The track would begin at 210 + 9 = 219, past its end. Columns 12 to 201 keep clear of the
    // grey tick around x 10 and of the ring, which starts at 204.
    const auto atEnd = s.linear (220, 20, horizontalArea, 210.0f);
    EXPECT_EQ (probes::count (atEnd, { 12, 0, 190, 20 }, probes::isGreyShade), 0) << "no track before the thumb";
    EXPECT_TRUE (probes::pixelIs (atEnd, 60, midRow, accent));
}

TEST (LinearSlider, TickMarksSitAtBothEnds)
{
    SliderUnderTest s (juce::Slider::LinearHorizontal);
    const auto image = s.linear (220, 20, horizontalArea, 110.0f);

    // 1 pixel long, centred on the ends (x 9.5 to 10.5 and 209.5 to 210.5), track-wide.
    EXPECT_TRUE (probes::pixelIs (image, 9, midRow, probes::overBlack (light, 0.5f), 4));
    EXPECT_TRUE (probes::pixelIs (image, 210, midRow, probes::overBlack (light, 0.5f), 4));
    EXPECT_TRUE (probes::pixelIs (image, 9, 12, juce::Colours::black));
    EXPECT_TRUE (probes::pixelIs (image, 8, midRow, juce::Colours::black));
}

//==============================================================================
class LinearFromCentre : public ::testing::TestWithParam<const char*> {};

// The parameter is the property's spelling. The range -24 to 24 puts zero halfway along, at x 110,
// so a thumb at 110 leaves the value track no length. The tick shows through the ring's hollow
// middle.
TEST_P (LinearFromCentre, AtZeroOnlyTheMiddleTickShowsInsideTheThumb)
{
    SliderUnderTest s (juce::Slider::LinearHorizontal, -24.0, 24.0);
    s.withProperty (GetParam());
    const auto image = s.linear (220, 20, horizontalArea, 110.0f);

    EXPECT_EQ (probes::count (image, { 0, 0, 103, 20 }, isAccent), 0);
    EXPECT_EQ (probes::count (image, { 118, 0, 102, 20 }, isAccent), 0);
    EXPECT_TRUE (probes::pixelIs (image, 109, midRow, probes::overBlack (light, 0.5f), 4));
    EXPECT_TRUE (probes::pixelIs (image, 110, midRow, probes::overBlack (light, 0.5f), 4));
    EXPECT_TRUE (probes::pixelIs (image, 60, midRow, light));
    EXPECT_TRUE (probes::pixelIs (image, 160, midRow, light));
}

// The gap now lies to the right of the thumb: the value track runs from 10 + 9 = 19 to the zero
// point at 110. Pixel 17 falls between the ring's edge at 16 and that start.
TEST_P (LinearFromCentre, AtTheMinimumTheValueTrackRunsFromTheMiddleToNinePixelsRightOfTheThumb)
{
    SliderUnderTest s (juce::Slider::LinearHorizontal, -24.0, 24.0);
    s.withProperty (GetParam());
    const auto image = s.linear (220, 20, horizontalArea, 10.0f);

    EXPECT_TRUE (probes::pixelIs (image, 17, midRow, juce::Colours::black));
    EXPECT_TRUE (probes::pixelIs (image, 20, midRow, accent));      // starts at 19
    EXPECT_TRUE (probes::pixelIs (image, 108, midRow, accent));     // ends at the middle, 110
    EXPECT_TRUE (probes::pixelIs (image, 111, midRow, light));
    EXPECT_TRUE (probes::pixelIs (image, 180, midRow, light));
}

TEST_P (LinearFromCentre, RightOfTheMiddleTheValueTrackGrowsFromTheMiddle)
{
    SliderUnderTest s (juce::Slider::LinearHorizontal, -24.0, 24.0);
    s.withProperty (GetParam());
    // Plain track covers 10 to 110, the value track 110 to 160 - 9 = 151, and plain track resumes
    // at 160 + 9 = 169.
    const auto image = s.linear (220, 20, horizontalArea, 160.0f);

    EXPECT_TRUE (probes::pixelIs (image, 60, midRow, light));       // track before the thumb
    EXPECT_TRUE (probes::pixelIs (image, 108, midRow, light));
    EXPECT_TRUE (probes::pixelIs (image, 111, midRow, accent));
    EXPECT_TRUE (probes::pixelIs (image, 149, midRow, accent));     // ends at 151
    EXPECT_TRUE (probes::pixelIs (image, 152, midRow, juce::Colours::black));
    EXPECT_TRUE (probes::pixelIs (image, 170, midRow, light));      // beyond, from 169
}

TEST_P (LinearFromCentre, VerticalSliderGrowsUpOrDownFromTheZeroPoint)
{
    // Area (0, 10, 20, 200): P0 is the bottom (y 210), the zero point y 110.
    SliderUnderTest s (juce::Slider::LinearVertical, -90.0, 90.0);
    s.withProperty (GetParam());
    const juce::Rectangle<int> area (0, 10, 20, 200);

    // A thumb at y 60 stands above the zero point, as y grows downwards. The value track fills 60
    // + 9 = 69 to 110, with plain track from there to the bottom and from 51 to the top.
    const auto up = s.linear (20, 220, area, 60.0f);
    EXPECT_TRUE (probes::pixelIs (up, 10, 70, accent));             // from 69 ...
    EXPECT_TRUE (probes::pixelIs (up, 10, 108, accent));            // ... down to 110
    EXPECT_TRUE (probes::pixelIs (up, 10, 112, light));
    EXPECT_TRUE (probes::pixelIs (up, 10, 150, light));
    EXPECT_TRUE (probes::pixelIs (up, 10, 30, light));              // beyond, from 51 up
    EXPECT_TRUE (probes::pixelIs (up, 10, 67, juce::Colours::black));
    EXPECT_TRUE (probes::pixelIs (up, 12, 150, juce::Colours::black)); // track 4 wide: columns 8 to 11
    EXPECT_TRUE (probes::pixelIs (up, 11, 150, light));

    const auto down = s.linear (20, 220, area, 160.0f);
    EXPECT_TRUE (probes::pixelIs (down, 10, 112, accent));
    EXPECT_TRUE (probes::pixelIs (down, 10, 149, accent));          // ends at 151
    EXPECT_TRUE (probes::pixelIs (down, 10, 90, light));
    EXPECT_TRUE (probes::pixelIs (down, 10, 190, light));
}

// Linear sliders accept either spelling, so each LinearFromCentre test runs once per key. The dial
// differs: see OnlyTheLowerCaseKeySelectsTheRingForm.
INSTANTIATE_TEST_SUITE_P (EitherKey, LinearFromCentre, ::testing::Values ("FromCentre", "fromCentre"));

//==============================================================================
TEST (LinearSlider, DisabledShadesValueAndThumbButNotTheTrack)
{
    SliderUnderTest s (juce::Slider::LinearHorizontal);
    s.slider.setEnabled (false);
    const auto image = s.linear (220, 20, horizontalArea, 110.0f);

    EXPECT_TRUE (probes::pixelIs (image, 60, midRow, accentDisabled));
    EXPECT_TRUE (probes::pixelIs (image, 105, midRow, accentDisabled));
    EXPECT_TRUE (probes::pixelIs (image, 150, midRow, light));
}

// A bar fills the area's height from its left end to sliderPos with no gap, so row 1 is lit and x
// 111 is already black. Both properties and the disabled state are set together to show that none
// of them alters its shape or dims its accent.
TEST (LinearSlider, BarStyleFillsOnlyTheBarWhateverItsPropertiesAndState)
{
    SliderUnderTest s (juce::Slider::LinearBar);
    s.withProperty ("FromCentre").withProperty ("StandardLinear");
    s.slider.setEnabled (false);
    const auto image = s.linear (220, 20, horizontalArea, 110.0f);

    EXPECT_TRUE (probes::pixelIs (image, 12, midRow, accent));
    EXPECT_TRUE (probes::pixelIs (image, 108, 1, accent));
    EXPECT_TRUE (probes::pixelIs (image, 111, midRow, juce::Colours::black));
    EXPECT_EQ (probes::count (image, probes::isGreyShade), 0) << "no track, ticks or thumb";
}

TEST (LinearSlider, StandardFormFillsTheThumbOverRoundedTracks)
{
    SliderUnderTest s (juce::Slider::LinearHorizontal);
    s.withProperty ("StandardLinear");
    const auto image = s.linear (220, 20, horizontalArea, 110.0f);

    // In the default form this pixel lies in the ring's hollow and is black.
    EXPECT_TRUE (probes::pixelIs (image, 110, midRow, accent));     // a filled thumb
    EXPECT_TRUE (probes::pixelIs (image, 60, midRow, accent));
    EXPECT_TRUE (probes::pixelIs (image, 150, midRow, light));
    EXPECT_TRUE (probes::pixelIs (image, 209, midRow, light));      // rounded cap past the end
}

//==============================================================================
// Rotary dials on a 420 x 420 area: radius (420 - 20) / 2 = 200 about (210, 210),
// track width 4, gap atan2 (9, 200) on each side of the thumb.
namespace
{
    constexpr int dialSize = 420;
    const juce::Point<float> dialCentre (210.0f, 210.0f);
    constexpr float dialRadius = 200.0f;
    // The linear slider's 9 pixels turned into an angle at this radius, about 0.045 radian.
    const float gapAngle = std::atan2 (9.0f, dialRadius);

    // The range is symmetric about the top: it sweeps 1.6π, so a proportion of 0.5 lands on 2π,
    // twelve o'clock, and 0.4π stays open at the bottom. Angles run past 2π to keep the end
    // greater than the start.
    constexpr float defaultStart = MathConstants<float>::pi * 1.2f;
    constexpr float defaultEnd = MathConstants<float>::pi * 2.8f;
    constexpr float pi = MathConstants<float>::pi;
    constexpr float twoPi = MathConstants<float>::twoPi;
}

TEST (RotarySlider, ArcsStopTheGapAngleShortOfTheThumbOnBothSides)
{
    SliderUnderTest s (juce::Slider::RotaryVerticalDrag);
    const auto image = s.rotary (dialSize, 0.5f, defaultStart, defaultEnd);
    const auto thumbAngle = twoPi;

    // Nine o'clock (1.5π) lies on the value arc, three o'clock (2.5π) on the track and six o'clock
    // (π) in the opening.
    EXPECT_TRUE (isAccent (onCircle (image, dialCentre, dialRadius, 1.5f * pi)));
    EXPECT_TRUE (isLight (onCircle (image, dialCentre, dialRadius, 2.5f * pi)));
    EXPECT_TRUE (probes::isBlack (onCircle (image, dialCentre, dialRadius, pi))) << "outside the range";

    // Starts 0.05 radian inside the arc and moves 0.0005 x 200 = 0.1 pixel a step. The allowance
    // of 0.008 radian is 1.6 pixels, room for pixel rounding and blended edges.
    const auto valueEnd = firstAngleWhereNot (image, dialCentre, dialRadius, defaultStart + 0.05f, 0.0005f, isAccent);
    EXPECT_NEAR (valueEnd, thumbAngle - gapAngle, 0.008f);

    const auto trackStart = firstAngleWhereNot (image, dialCentre, dialRadius, defaultEnd - 0.05f, -0.0005f, isLight);
    EXPECT_NEAR (trackStart, thumbAngle + gapAngle, 0.008f);

    // The thumb: a ring of diameter 10 at the top of the dial.
    const auto thumb = dialCentre.translated (0.0f, -dialRadius);
    EXPECT_TRUE (probes::isBlack (image.getPixelAt ((int) thumb.x, (int) thumb.y)));
    // Pixel x covers x to x + 1, so the mirror image of 215 about 210 is 204. Both lie in the
    // stroke, 4 to 6 pixels from the centre.
    EXPECT_TRUE (isAccent (image.getPixelAt ((int) thumb.x + 5, (int) thumb.y)));
    EXPECT_TRUE (isAccent (image.getPixelAt ((int) thumb.x - 6, (int) thumb.y)));
}

namespace
{
    struct ArcStart
    {
        const char* what;
        juce::Slider::SliderStyle style;
        const char* property;   // nullptr: none
        float startAngle, endAngle, proportion;
        float arcStart;         // where the value arc begins
        float towardsThumb;     // +1 when the arc runs clockwise from there, -1 when back
    };

    // GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
    // ArcStart. Failures then show the case's text.
    void PrintTo (const ArcStart& c, std::ostream* os) { *os << c.what; }

    class RotaryValueArc : public ::testing::TestWithParam<ArcStart> {};
}

// A 100-pixel dial: radius 40 about (50, 50), so that the gap, atan2 (9, 40) or
// 8.9 pixels along the arc, is wide against the 1-pixel ticks. Half a gap
// after the start only an arc that starts where it should is lit; half a gap
// before it, none.
TEST_P (RotaryValueArc, StartsWhereTheFormSays)
{
    const auto& c = GetParam();
    SliderUnderTest s (c.style);

    if (c.property != nullptr)
        s.withProperty (c.property);

    const auto image = s.rotary (100, c.proportion, c.startAngle, c.endAngle);
    const juce::Point<float> centre (50.0f, 50.0f);
    const auto radius = 40.0f;
    const auto gap = std::atan2 (9.0f, radius);

    // The gap is about 0.22 radian, which puts the probes some 4.4 pixels either side of arcStart.
    // towardsThumb swaps the two sides for an arc that runs anticlockwise.
    EXPECT_TRUE (isAccent (onCircle (image, centre, radius, c.arcStart + c.towardsThumb * gap * 0.5f)));
    EXPECT_FALSE (probes::isAccentShade (onCircle (image, centre, radius, c.arcStart - c.towardsThumb * gap * 0.5f)));
}

// The fromCentre cases range from π to 3π, with 2π as the middle. A proportion of 0.25 puts the
// thumb at 1.5π, so the arc runs back from the top; 0.75 puts it at 2.5π, so the arc runs
// forwards.
INSTANTIATE_TEST_SUITE_P (Forms, RotaryValueArc, ::testing::Values (
    ArcStart { "at the start of the range", juce::Slider::RotaryVerticalDrag, nullptr, defaultStart, defaultEnd, 0.5f, defaultStart, 1.0f },
    ArcStart { "fromCentre, thumb before the middle", juce::Slider::Rotary, "fromCentre", pi, 3.0f * pi, 0.25f, twoPi, -1.0f },
    ArcStart { "fromCentre, thumb past the middle", juce::Slider::Rotary, "fromCentre", pi, 3.0f * pi, 0.75f, twoPi, 1.0f }));

TEST (RotarySlider, TickMarksOfAFiftiethRadianAtBothEndsOfTheRange)
{
    SliderUnderTest s (juce::Slider::RotaryVerticalDrag);
    const auto image = s.rotary (dialSize, 0.5f, defaultStart, defaultEnd);

    // 0.025 radian on either side of each end is 5 pixels at radius 200.
    EXPECT_TRUE (isLight (onCircle (image, dialCentre, dialRadius, defaultStart - 0.0125f)));
    EXPECT_TRUE (probes::isBlack (onCircle (image, dialCentre, dialRadius, defaultStart - 0.04f)));
    EXPECT_TRUE (isLight (onCircle (image, dialCentre, dialRadius, defaultEnd + 0.0125f)));
    EXPECT_TRUE (probes::isBlack (onCircle (image, dialCentre, dialRadius, defaultEnd + 0.04f)));
}

TEST (RotarySlider, ValueArcIsEmptyWhileTheThumbIsWithinTheGapOfTheStart)
{
    SliderUnderTest s (juce::Slider::RotaryVerticalDrag);
    // Puts the thumb 0.9 of the gap past the start, about 8 pixels. The arc would have to end a
    // tenth of a gap before its own beginning, so nothing may be drawn.
    const auto proportion = 0.9f * gapAngle / (defaultEnd - defaultStart);
    const auto image = s.rotary (dialSize, proportion, defaultStart, defaultEnd);

    const auto thumbAngle = defaultStart + proportion * (defaultEnd - defaultStart);
    const auto thumb = dialCentre + juce::Point<float> (dialRadius * std::sin (thumbAngle), -dialRadius * std::cos (thumbAngle));

    // Counts accent outside the ring. Its outer radius is 6, so a limit of 8 leaves room for
    // blended edges; adding 0.5 measures from the middle of each pixel.
    int accentAway = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (probes::isAccentShade (image.getPixelAt (x, y))
                && juce::Point<float> ((float) x + 0.5f, (float) y + 0.5f).getDistanceFrom (thumb) > 8.0f)
                ++accentAway;

    EXPECT_EQ (accentAway, 0);
}

TEST (RotarySlider, AreaOfTwentyPixelsOrLessDrawsOnlyTheThumbRing)
{
    SliderUnderTest s (juce::Slider::RotaryVerticalDrag);
    // The radius (20 - 20) / 2 = 0 puts the thumb on the centre whatever the proportion. The
    // margin of 10 would reveal anything drawn outside the area.
    const auto image = s.rotary (20, 0.3f, defaultStart, defaultEnd, 10); // centre (20, 20), radius 0

    EXPECT_EQ (probes::boundsOf (image, probes::isNotBlack), juce::Rectangle<int> (14, 14, 12, 12));
    EXPECT_TRUE (probes::pixelIs (image, 20, 20, juce::Colours::black));
    EXPECT_TRUE (probes::pixelIs (image, 25, 20, accent, 24));
}

TEST (RotarySlider, DisabledShadesTheValueArcAndThumbOnly)
{
    SliderUnderTest s (juce::Slider::RotaryVerticalDrag);
    s.slider.setEnabled (false);
    const auto image = s.rotary (dialSize, 0.5f, defaultStart, defaultEnd);

    // The value arc left of the top darkens, while the track right of it keeps its colour.
    EXPECT_TRUE (probes::near (onCircle (image, dialCentre, dialRadius, 1.5f * pi), accentDisabled));
    EXPECT_TRUE (probes::near (onCircle (image, dialCentre, dialRadius, 2.5f * pi), light));
    EXPECT_TRUE (probes::pixelIs (image, 215, 10, accentDisabled, 24)); // thumb ring
}

//==============================================================================
// The azimuth dial: angles π to 3π, "fromCentre".
TEST (RotaryFromCentre, TrackIsAFullRingBrokenOnlyAtTheThumb)
{
    SliderUnderTest s (juce::Slider::Rotary);
    s.withProperty ("fromCentre");
    const auto image = s.rotary (dialSize, 0.25f, pi, 3.0f * pi); // thumb at 1.5π, nine o'clock
    const auto thumbAngle = 1.5f * pi;

    // π and 3π are the same point, so the track's two ends meet at six o'clock without an opening.
    EXPECT_TRUE (isLight (onCircle (image, dialCentre, dialRadius, pi)));          // bottom: no gap there
    EXPECT_TRUE (isLight (onCircle (image, dialCentre, dialRadius, 1.25f * pi)));
    EXPECT_TRUE (isLight (onCircle (image, dialCentre, dialRadius, 2.5f * pi)));
    EXPECT_TRUE (isLight (onCircle (image, dialCentre, dialRadius, twoPi + 0.02f)));

    // The value arc runs from the top (2π) back towards the thumb and stops the gap short of it.
    EXPECT_TRUE (isAccent (onCircle (image, dialCentre, dialRadius, twoPi - 0.02f)));
    EXPECT_TRUE (isAccent (onCircle (image, dialCentre, dialRadius, 1.75f * pi)));
    const auto valueEnd = firstAngleWhereNot (image, dialCentre, dialRadius, twoPi - 0.02f, -0.0005f, isAccent);
    EXPECT_NEAR (valueEnd, thumbAngle + gapAngle, 0.008f);

    // Below the thumb the track, too, stops the gap short of it.
    const auto trackEnd = firstAngleWhereNot (image, dialCentre, dialRadius, pi + 0.1f, 0.0005f, isLight);
    EXPECT_NEAR (trackEnd, thumbAngle - gapAngle, 0.008f);
}

TEST (RotaryFromCentre, PastTheTopTheValueArcGrowsClockwiseFromTheTop)
{
    SliderUnderTest s (juce::Slider::Rotary);
    s.withProperty ("fromCentre");
    const auto image = s.rotary (dialSize, 0.75f, pi, 3.0f * pi); // thumb at 2.5π, three o'clock

    // The arcs have changed sides compared with a thumb before the top: the left half is plain
    // track, and the value arc ends the gap before 2.5π.
    EXPECT_TRUE (isAccent (onCircle (image, dialCentre, dialRadius, twoPi + 0.02f)));
    EXPECT_TRUE (isAccent (onCircle (image, dialCentre, dialRadius, 2.25f * pi)));
    EXPECT_TRUE (isLight (onCircle (image, dialCentre, dialRadius, 1.75f * pi)));

    const auto valueEnd = firstAngleWhereNot (image, dialCentre, dialRadius, twoPi + 0.02f, 0.0005f, isAccent);
    EXPECT_NEAR (valueEnd, 2.5f * pi - gapAngle, 0.008f);
}

TEST (RotaryFromCentre, ThumbWithinTheGapOfTheTopShowsNoValueArc)
{
    SliderUnderTest s (juce::Slider::Rotary);
    s.withProperty ("fromCentre");

    for (auto offset : { -0.8f, 0.8f })
    {
        // At 0.8 of the gap, about 7 pixels from the top, the thumb leaves no room for an arc. The
        // proportion passed below inverts the range's mapping: for +0.8 it is (π + 0.036) / 2π,
        // about 0.506.
        const auto thumbAngle = twoPi + offset * gapAngle;
        const auto image = s.rotary (dialSize, (thumbAngle - pi) / twoPi, pi, 3.0f * pi);
        const auto thumb = dialCentre + juce::Point<float> (dialRadius * std::sin (thumbAngle), -dialRadius * std::cos (thumbAngle));

        // Near the top, accent counts only when it lies clear of the ring. Below row 40 the ring
        // cannot reach, so the second expectation allows none at all.
        int accentAway = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 150; x < 270; ++x)
                if (probes::isAccentShade (image.getPixelAt (x, y))
                    && juce::Point<float> ((float) x + 0.5f, (float) y + 0.5f).getDistanceFrom (thumb) > 8.0f)
                    ++accentAway;

        EXPECT_EQ (accentAway, 0) << "offset " << offset;
        EXPECT_EQ (probes::count (image, { 0, 40, dialSize, dialSize - 40 }, probes::isAccentShade), 0) << "offset " << offset;
    }
}

TEST (RotaryFromCentre, OnlyTheLowerCaseKeySelectsTheRingForm)
{
    SliderUnderTest s (juce::Slider::Rotary);
    s.withProperty ("FromCentre");
    const auto image = s.rotary (dialSize, 0.25f, pi, 3.0f * pi);

    // The default rotary form reads only "fromCentre": here the track has ticks and
    // stops at the range's end, and the value arc starts at the range's start.
    EXPECT_TRUE (isLight (onCircle (image, dialCentre, dialRadius, 2.5f * pi)));
    // The ring form with its thumb at 1.5π would show plain track at 1.25π and the value arc at
    // 1.75π, so these two probes tell the forms apart.
    EXPECT_TRUE (isAccent (onCircle (image, dialCentre, dialRadius, 1.25f * pi)));
    EXPECT_FALSE (isAccent (onCircle (image, dialCentre, dialRadius, 1.75f * pi)));
}

TEST (RotarySlider, ForWidthSpreadsTheValueArcAboutTheMiddleOfTheRange)
{
    SliderUnderTest s (juce::Slider::RotaryVerticalDrag);
    s.withProperty ("forWidth");
    const auto image = s.rotary (dialSize, 0.5f, defaultStart, defaultEnd); // arc 2π ± π/4

    // π / 4 is about 0.785, so 0.7 falls inside the arc and 0.85 outside it.
    EXPECT_TRUE (isAccent (onCircle (image, dialCentre, dialRadius, twoPi - 0.7f)));
    EXPECT_TRUE (isAccent (onCircle (image, dialCentre, dialRadius, twoPi + 0.7f)));
    EXPECT_FALSE (isAccent (onCircle (image, dialCentre, dialRadius, twoPi - 0.85f)));
    EXPECT_FALSE (isAccent (onCircle (image, dialCentre, dialRadius, twoPi + 0.85f)));
}

TEST (RotarySlider, StandardFormDrawsItsValueArcInTheFillColourWhileEnabled)
{
    SliderUnderTest s (juce::Slider::RotaryVerticalDrag);
    s.withProperty ("StandardRotary");
    const auto fill = juce::Colour (0xff8ed6f3);

    const auto enabled = s.rotary (dialSize, 0.5f, defaultStart, defaultEnd);
    EXPECT_TRUE (probes::near (onCircle (enabled, dialCentre, dialRadius, 1.5f * pi), fill, 4));
    EXPECT_TRUE (probes::near (onCircle (enabled, dialCentre, dialRadius, 2.5f * pi), light, 4));

    s.slider.setEnabled (false);
    const auto disabled = s.rotary (dialSize, 0.5f, defaultStart, defaultEnd);
    // Disabled, this form gives its value arc the track's grey, not the darkened accent of the
    // default form.
    EXPECT_TRUE (probes::near (onCircle (disabled, dialCentre, dialRadius, 1.5f * pi), light, 4));
}
