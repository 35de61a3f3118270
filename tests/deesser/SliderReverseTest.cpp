/*
 * Checks a slider whose travel runs against its values, first alone on plain and skewed ranges,
 * then as the azimuth dial bound to a processor's parameter. AzimuthDial builds processor, dial
 * and attachment together, so a value set, dragged or typed at the dial can be read back from the
 * parameter, and the other way round. The two tables hold the expected pairs: positions on the
 * travel with their values, and typed texts with the angles they give.
 */
#include "gui/Slider_reverse.h"

#include "DeEsserUnderTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
    const juce::String degrees = juce::String::fromUTF8 ("\xc2\xb0");

    /** A reversed dial as the editor makes it, bound to the processor's azimuth. */
    struct AzimuthDial : DeEsserUnderTest
    {
        AzimuthDial()
        {
            dial.setSize (83, 75);
            // The attachment gives the dial the parameter's range, its text conversion and its
            // current value, so the mapping and text checks below go through the parameter.
            attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
                tree(), "virtualMicAzimuth", dial);
            dial.setSliderStyle (juce::Slider::Rotary);
            dial.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 55, 15);
            dial.setTextValueSuffix (degrees);
            // JUCE measures these angles clockwise from the top, so the travel is one full turn
            // from bottom to bottom. A quarter of it, 1.5 pi, points left, where the reversed
            // travel holds 90; half of it, 2 pi, points up and holds 0.
            dial.setRotaryParameters (juce::MathConstants<float>::pi, 3.0f * juce::MathConstants<float>::pi, false);
        }

        float parameterValue() const { return realValue ("virtualMicAzimuth"); }

        /** Types text into the dial's text box, as a user does, and returns the value the dial takes. */
        double type (const juce::String& text)
        {
            for (auto* child : dial.getChildren())
                if (auto* box = dynamic_cast<juce::Label*> (child))
                {
                    // The synchronous notification makes the slider take the text before the call
                    // returns, so the value read next is already the new one.
                    box->setText (text, juce::sendNotificationSync);
                    return dial.getValue();
                }

            ADD_FAILURE() << "the dial has no text box";
            return std::nan ("");
        }

        Slider_reverse dial;
        // Declared after the dial, so it is destroyed first and can still detach from it; the
        // processor in the base outlives both.
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    };

    struct Mapping
    {
        double proportion;
        double value;   // on the azimuth range: 180 at the start of the travel, -180 at its end
    };

    // The value is 360 * (1 - proportion) - 180: at 0.125 that is 315 - 180 = 135.
    const std::vector<Mapping> azimuthMappings {
        { 0.0, 180.0 }, { 0.125, 135.0 }, { 0.25, 90.0 }, { 0.5, 0.0 }, { 0.75, -90.0 }, { 0.9, -144.0 }, { 1.0, -180.0 },
    };
}

TEST (SliderReverse, TravelRunsAgainstTheValuesOfAPlainRange)
{
    Slider_reverse slider;
    slider.setRange (-180.0, 180.0, 0.1);

    for (const auto& m : azimuthMappings)
    {
        EXPECT_NEAR (slider.proportionOfLengthToValue (m.proportion), m.value, 1.0e-9) << "proportion " << m.proportion;
        EXPECT_NEAR (slider.valueToProportionOfLength (m.value), m.proportion, 1.0e-12) << "value " << m.value;
    }

    // Beyond the ends: the nearer end.
    EXPECT_DOUBLE_EQ (slider.proportionOfLengthToValue (-0.3), 180.0);
    EXPECT_DOUBLE_EQ (slider.proportionOfLengthToValue (1.7), -180.0);
    EXPECT_DOUBLE_EQ (slider.valueToProportionOfLength (400.0), 0.0);
    EXPECT_DOUBLE_EQ (slider.valueToProportionOfLength (-400.0), 1.0);
}

TEST (SliderReverse, SkewedRangeIsMirroredToo)
{
    // value = start + (end - start) * (1 - p)^(1 / skew)
    constexpr double start = 20.0, end = 20000.0, skew = 0.25;
    Slider_reverse slider;
    slider.setNormalisableRange ({ start, end, 0.0, skew });

    for (const auto p : { 0.0, 0.1, 0.3, 0.5, 0.8, 0.95, 1.0 })
    {
        // With a skew of 0.25 the exponent is 4: at p = 0.5 the value is 20 + 19980 * 0.0625 =
        // 1268.75.
        const auto expected = start + (end - start) * std::pow (1.0 - p, 1.0 / skew);
        EXPECT_NEAR (slider.proportionOfLengthToValue (p), expected, 1.0e-9 * end) << "proportion " << p;
        EXPECT_NEAR (slider.valueToProportionOfLength (expected), p, 1.0e-9) << "value " << expected;
    }
}

TEST (SliderReverse, AttachedToTheAzimuthItMapsThroughTheParameter)
{
    AzimuthDial d;

    for (const auto& m : azimuthMappings)
    {
        EXPECT_NEAR (d.dial.proportionOfLengthToValue (m.proportion), m.value, 1.0e-4) << "proportion " << m.proportion;
        EXPECT_NEAR (d.dial.valueToProportionOfLength (m.value), m.proportion, 1.0e-6) << "value " << m.value;

        // A position on the travel reaches the parameter as that value.
        d.dial.setValue (d.dial.proportionOfLengthToValue (m.proportion), juce::sendNotificationSync);
        EXPECT_NEAR (d.parameterValue(), m.value, 1.0e-4) << "proportion " << m.proportion;
    }

    // And the parameter moves the dial's pointer to the mirrored position.
    auto* parameter = d.tree().getParameter ("virtualMicAzimuth");
    // The host's side works in 0 to 1: on this range 45 is 0.625, and the dial must show the
    // mirrored 1 - 0.625 = 0.375.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (45.0f));
    EXPECT_NEAR (d.dial.getValue(), 45.0, 1.0e-4);
    EXPECT_NEAR (d.dial.valueToProportionOfLength (d.dial.getValue()), 0.375, 1.0e-6);
}

TEST (SliderReverse, DialPointsWhereTheAzimuthLies)
{
    // Dragging the pointer around the dial: seen from above, front at the top,
    // +90 to the left, -90 to the right; clockwise lowers the value.
    AzimuthDial d;
    // No drag below is expected to end at 30, so the first reading of 0 shows that the mouse moved
    // the value.
    d.dial.setValue (30.0);

    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto centre = juce::Point<float> (41.0f, 30.0f); // of the dial's area above its 15-pixel text box
    const auto now = juce::Time::getCurrentTime();

    const auto drag = [&] (juce::Point<float> to)
    {
        const auto event = [&] (juce::Point<float> at, bool dragged)
        {
            return juce::MouseEvent (source, at, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                     &d.dial, &d.dial, now, centre + juce::Point<float> (0.0f, -20.0f), now, 1, dragged);
        };

        // Each gesture starts with a press straight above the centre, as a drag needs the state
        // that the press sets up.
        d.dial.mouseDown (event (centre + juce::Point<float> (0.0f, -20.0f), false));
        d.dial.mouseDrag (event (to, true));
        d.dial.mouseUp (event (to, true));
        return d.dial.getValue();
    };

    EXPECT_NEAR (drag (centre + juce::Point<float> (0.0f, -20.0f)), 0.0, 0.05) << "up";
    EXPECT_NEAR (drag (centre + juce::Point<float> (-20.0f, 0.0f)), 90.0, 0.05) << "left";
    EXPECT_NEAR (drag (centre + juce::Point<float> (20.0f, 0.0f)), -90.0, 0.05) << "right";
    // 14.142 is 20 * sin (45 degrees), which keeps the pointer 20 pixels from the centre as in the
    // other directions.
    EXPECT_NEAR (drag (centre + juce::Point<float> (14.142f, -14.142f)), -45.0, 0.05) << "up and right";
    // Both ends of the travel meet at the bottom, so 180 and -180 are equally right here.
    EXPECT_NEAR (std::abs (drag (centre + juce::Point<float> (0.0f, 20.0f))), 180.0, 0.05) << "down";
    EXPECT_NEAR (d.parameterValue(), d.dial.getValue(), 1.0e-4);
}

//==============================================================================
namespace
{
    struct TypedCase
    {
        juce::String text;
        double parsed;   // what the override returns
        double taken;    // what the dial then holds, snapped and limited
    };

    std::ostream& operator<< (std::ostream& os, const TypedCase& c) { return os << '"' << c.text << '"'; }

    // Angles wrap into -180 up to but not including 180: 190 - 360 = -170, -190 + 360 = 170, and
    // 180 itself becomes -180. Leading blanks and plus signs are skipped, text after the number is
    // ignored, and text without a number gives 0. The two columns differ at 12.34, which the dial
    // snaps to its 0.1 step.
    const std::vector<TypedCase> typedCases {
        { "45" + degrees,  45.0,   45.0 },
        { "+90",           90.0,   90.0 },
        { "  + +30" + degrees, 30.0, 30.0 },
        { "179.9",        179.9,  179.9 },
        { "180",         -180.0, -180.0 },
        { "190",         -170.0, -170.0 },
        { "270",          -90.0,  -90.0 },
        { "540",         -180.0, -180.0 },
        { "-180",        -180.0, -180.0 },
        { "-90" + degrees, -90.0, -90.0 },
        { "-190",         170.0,  170.0 },
        { "-270",          90.0,   90.0 },
        { "370",           10.0,   10.0 },
        { "-370",         -10.0,  -10.0 },
        { "-540",        -180.0, -180.0 },
        { "0",              0.0,    0.0 },
        { "12.34",        12.34,   12.3 },
        { "45 deg",       45.0,    45.0 },
        { "north",         0.0,     0.0 },
        { degrees,         0.0,     0.0 },
        { "",              0.0,     0.0 },
    };

    class SliderReverseText : public testing::TestWithParam<TypedCase> {};
}

TEST_P (SliderReverseText, TypedAnglesAreWrappedByWholeTurnsBothWays)
{
    const auto& c = GetParam();
    AzimuthDial d;

    // Asks for the parsed angle directly, before the dial snaps it.
    EXPECT_NEAR (d.dial.getValueFromText (c.text), c.parsed, 1.0e-9);

    // Typed into the box from a value of its own, so that every text moves the dial.
    d.dial.setValue (-33.3);
    EXPECT_NEAR (d.type (c.text), c.taken, 1.0e-4);
    EXPECT_NEAR (d.parameterValue(), c.taken, 1.0e-4);
}

INSTANTIATE_TEST_SUITE_P (Texts, SliderReverseText, testing::ValuesIn (typedCases));

TEST (SliderReverse, ShowsTheParametersTextWithItsSuffix)
{
    AzimuthDial d;
    d.dial.setValue (-90.0);
    // The attachment's text function supplies the number with one decimal, and the slider appends
    // its own suffix.
    EXPECT_EQ (d.dial.getTextFromValue (d.dial.getValue()), "-90.0" + degrees);
}
