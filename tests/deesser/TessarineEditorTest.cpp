/*
 * Drives the plug-in's editor without a host: a fixture builds a processor and its editor, and the
 * tests set parameters or published levels, call the timer's handler by hand and then read
 * component state, repaint counts or painted pixels. New levels reach the meters and the order
 * display only through that handler, so a tick comes between setting a level and painting it. One
 * table describes the nine controls in child order and serves the layout, binding and host index
 * checks. The last tests cover two editors open at once and the screenshots saved by a key press.
 */
#include "gui/KelvraLookAndFeel.h"
#include "gui/LevelMeter.h"
#include "gui/OrderDisplay.h"
#include "gui/Slider_reverse.h"
#include "gui/TessarineAudioProcessorEditor.h"

#include "../shared/gui/PixelProbes.h"
#include "DeEsserUnderTest.h"
#include "OrderDisplayFollowsInput.h"
#include "RepaintCounter.h"
#include "SibilantSource.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
    const juce::String degrees = juce::String::fromUTF8 ("\xc2\xb0");

    /** A processor with its editor, made as the plug-in client makes them.
        The editor's children, in the order they were added: the gain meter,
        the level meter, nine slider and label pairs, the Monitor toggle and
        the order display. */
    struct EditorUnderTest : DeEsserUnderTest
    {
        // The base has already built the processor when this initialiser runs; createEditor hands
        // over ownership of the editor.
        EditorUnderTest() : editor (processor->createEditor()) {}

        // Casting to a reference throws if the type is wrong, here and in the accessors below, so
        // a changed child order fails the test instead of reading the wrong component.
        TessarineAudioProcessorEditor& tessarine() { return dynamic_cast<TessarineAudioProcessorEditor&> (*editor); }

        // The index must lie below the number of children, as JUCE gives a null pointer beyond it.
        juce::Component& child (int index)   { return *editor->getChildComponent (index); }
        LevelMeter& gainMeter()               { return dynamic_cast<LevelMeter&> (child (0)); }
        LevelMeter& levelMeter()              { return dynamic_cast<LevelMeter&> (child (1)); }
        // Two meters come first and each control takes two places: control 0 is child 2 with its
        // label at 3, and control 8 is child 18 with its label at 19, which leaves 20 and 21 for
        // the toggle and the order display.
        juce::Slider& slider (int control)    { return dynamic_cast<juce::Slider&> (child (2 + 2 * control)); }
        juce::Label& label (int control)      { return dynamic_cast<juce::Label&> (child (3 + 2 * control)); }
        juce::ToggleButton& monitor()         { return dynamic_cast<juce::ToggleButton&> (child (20)); }
        OrderDisplay& orderDisplay()          { return dynamic_cast<OrderDisplay&> (child (21)); }

        // Stands in for the running timer, so that a test decides exactly when the editor reads
        // the processor's published values.
        void tick() { tessarine().timerCallback(); }

        juce::Image paint() { return probes::paintComponent (*editor); }

        /** Plays a loud sibilant through the processor for about a second and a half. */
        void playSibilant()
        {
            constexpr double sampleRate = 48000.0;
            constexpr int blockSize = 512;
            prepare (sampleRate, blockSize);

            SibilantSource source (sampleRate);
            juce::AudioBuffer<float> buffer (16, blockSize);

            // 140 blocks of 512 samples at 48 kHz last 1.49 seconds. The source lives outside the
            // loop, so its signal carries on from block to block, and the buffer is filled again
            // before each call.
            for (int block = 0; block < 140; ++block)
            {
                source.fill (buffer);
                process (buffer);
            }
        }

        // Declared after the processor: destroyed first, as a host destroys them.
        std::unique_ptr<juce::AudioProcessorEditor> editor;
    };

    // Finds the text box by its type among the slider's children; the result is null for a slider
    // without one.
    juce::Label* textBox (juce::Slider& slider)
    {
        for (auto* child : slider.getChildren())
            if (auto* box = dynamic_cast<juce::Label*> (child))
                return box;

        return nullptr;
    }

    /** The text a slider's text box shows. */
    juce::String textBoxText (juce::Slider& slider)
    {
        const auto* box = textBox (slider);
        // The substitute text matches no expected text, so a slider without a text box fails the
        // comparison with a readable message.
        return box != nullptr ? box->getText() : "(no text box)";
    }

    // What one control should look like and show, at its default and at a second value. That
    // second value differs from the default, so that a control which is not bound to its parameter
    // cannot pass.
    struct ControlCase
    {
        const char* name;
        const char* parameterID;
        juce::Slider::SliderStyle style;
        int textBoxWidth;
        juce::String suffix;
        juce::Rectangle<int> sliderBounds, labelBounds;
        juce::String defaultText;
        float otherValue;
        juce::String otherText;
    };

    // In the order the editor adds them, which is also the host's parameter order.
    const std::vector<ControlCase> controls {
        { "Azimuth",   "virtualMicAzimuth",   juce::Slider::Rotary,             55, degrees, { 50, 270, 83, 75 }, { 50, 345, 83, 20 },
          "0.0" + degrees, -90.0f, "-90.0" + degrees },
        { "Elevation", "virtualMicElevation", juce::Slider::LinearVertical,     70, degrees, { 133, 270, 83, 75 }, { 133, 345, 83, 20 },
          "0.0" + degrees, 45.0f, "45.0" + degrees },
        { "Focus",     "virtualMicFocus",     juce::Slider::RotaryVerticalDrag, 70, "%", { 216, 270, 84, 75 }, { 216, 345, 84, 20 },
          "0%", 50.0f, "50%" },
        { "Frequency", "bandCentre",          juce::Slider::RotaryVerticalDrag, 70, " Hz", { 50, 35, 83, 77 }, { 50, 112, 83, 20 },
          "5000 Hz", 8000.0f, "8000 Hz" },
        { "Bandwidth", "bandWidth",           juce::Slider::RotaryVerticalDrag, 70, " Oct.", { 133, 35, 83, 77 }, { 133, 112, 83, 20 },
          "1.0 Oct.", 2.5f, "2.5 Oct." },
        { "Threshold", "threshold",           juce::Slider::RotaryVerticalDrag, 70, " dB", { 216, 35, 83, 77 }, { 216, 112, 83, 20 },
          "-25.0 dB", -40.0f, "-40.0 dB" },
        { "Ratio",     "ratio",               juce::Slider::RotaryVerticalDrag, 70, " : 1", { 50, 137, 83, 77 }, { 50, 214, 83, 16 },
          "4.0 : 1", 10.0f, "10.0 : 1" },
        { "Attack",    "attackTime",          juce::Slider::RotaryVerticalDrag, 70, " ms", { 133, 137, 83, 77 }, { 133, 214, 83, 16 },
          "40.0 ms", 5.0f, "5.0 ms" },
        { "Release",   "releaseTime",         juce::Slider::RotaryVerticalDrag, 70, " ms", { 216, 137, 83, 77 }, { 216, 214, 83, 16 },
          "40.0 ms", 250.0f, "250.0 ms" },
    };
}

//==============================================================================
TEST (TessarineEditor, ProcessorBuildsItsEditor)
{
    // Uses the processor fixture alone, because creating the editor is the step under test here.
    DeEsserUnderTest t;
    EXPECT_TRUE (t.processor->hasEditor());

    // The caller owns the new editor. It is declared after the processor's fixture and so goes
    // first, while the processor it refers to still exists.
    std::unique_ptr<juce::AudioProcessorEditor> editor (t.processor->createEditor());
    ASSERT_NE (dynamic_cast<TessarineAudioProcessorEditor*> (editor.get()), nullptr);
    EXPECT_EQ (&editor->processor, t.processor.get());
}

TEST (TessarineEditor, HasItsFixedSizeAndChildrenInOrder)
{
    EditorUnderTest e;
    EXPECT_EQ (e.editor->getBounds(), juce::Rectangle<int> (0, 0, 350, 410));
    EXPECT_FALSE (e.editor->isResizable());

    // Two meters, nine pairs, the toggle and the order display make 22. The test stops here on a
    // different count, since the accessors below rely on these positions.
    ASSERT_EQ (e.editor->getNumChildComponents(), 22);
    EXPECT_EQ (e.gainMeter().getBounds(), juce::Rectangle<int> (310, 10, 30, 360));
    EXPECT_EQ (e.levelMeter().getBounds(), juce::Rectangle<int> (10, 10, 30, 360));
    // Of the nine sliders the azimuth alone is reversed; the loop after this rules out the others.
    EXPECT_NE (dynamic_cast<Slider_reverse*> (&e.slider (0)), nullptr);

    for (int i = 1; i < (int) controls.size(); ++i)
        EXPECT_EQ (dynamic_cast<Slider_reverse*> (&e.slider (i)), nullptr) << controls[(size_t) i].name;

    EXPECT_EQ (e.monitor().getBounds(), juce::Rectangle<int> (175, 15, 125, 20));
    EXPECT_EQ (e.monitor().getButtonText(), "Monitor");
    EXPECT_EQ (e.orderDisplay().getBounds(), juce::Rectangle<int> (10, 375, 30, 30));

    for (int i = 0; i < e.editor->getNumChildComponents(); ++i)
        EXPECT_TRUE (e.child (i).isVisible()) << "child " << i;

    EXPECT_TRUE (e.tessarine().isTimerRunning());
    // An interval of 33 ms gives about 30 updates a second.
    EXPECT_EQ (e.tessarine().getTimerInterval(), 33);
}

TEST (TessarineEditor, ControlsAreSetUpAndBoundToTheirParameters)
{
    EditorUnderTest e;
    // A separate instance that serves as the reference for the label font; fonts compare by their
    // properties, not by identity.
    const KelvraLookAndFeel look;

    for (int i = 0; i < (int) controls.size(); ++i)
    {
        const auto& c = controls[(size_t) i];
        // Adds the control's name to the failures inside this pass of the loop.
        SCOPED_TRACE (c.name);

        auto& slider = e.slider (i);
        auto& label = e.label (i);

        EXPECT_EQ (slider.getBounds(), c.sliderBounds);
        EXPECT_EQ (label.getBounds(), c.labelBounds);

        EXPECT_EQ (label.getText(), c.name);
        EXPECT_EQ (label.getName(), "");
        EXPECT_EQ (label.getFont(), look.labelFont);
        EXPECT_EQ (label.getJustificationType(), juce::Justification (juce::Justification::centred));

        EXPECT_EQ (slider.getSliderStyle(), c.style);
        EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::TextBoxBelow);
        EXPECT_TRUE (slider.isTextBoxEditable());
        EXPECT_EQ (slider.getTextBoxWidth(), c.textBoxWidth);
        EXPECT_EQ (slider.getTextBoxHeight(), 15);

        // Non-ASCII suffixes as the characters they are, not their UTF-8 bytes.
        EXPECT_EQ (slider.getTextValueSuffix(), c.suffix);
        // Read before anything is changed, so this covers the starting value, the number of
        // decimals and the suffix in one string.
        EXPECT_EQ (textBoxText (slider), c.defaultText);

        // The attachment binds the control to its parameter both ways.
        e.set (c.parameterID, c.otherValue);
        // First direction: the parameter was set, and the slider must have followed by the time
        // the call returned.
        EXPECT_NEAR (slider.getValue(), c.otherValue, 1.0e-4);
        EXPECT_EQ (textBoxText (slider), c.otherText);

        auto* parameter = e.processor->valueTreeState.getParameter (c.parameterID);
        // Second direction: the slider is set and the parameter must follow. Using the
        // double-click value also shows that a double click leads back to the default; for the
        // azimuth the step goes from -90 to 0.
        slider.setValue (slider.getDoubleClickReturnValue(), juce::sendNotificationSync);
        // Both sides are normalised values between 0 and 1, so the same check fits parameters of
        // any range.
        EXPECT_FLOAT_EQ (parameter->getValue(), parameter->getDefaultValue());
        EXPECT_EQ (textBoxText (slider), c.defaultText);

        // The text box took the look's colours (no stock outline).
        auto* box = textBox (slider);
        // The lines below dereference the box, so the test has to end here without one.
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->findColour (juce::Label::textColourId), paletteLighter());
        EXPECT_EQ (box->findColour (juce::Label::outlineColourId).getAlpha(), 0);
        EXPECT_EQ (box->findColour (juce::Label::backgroundColourId).getAlpha(), 0);
    }

    // The suffix is written as two UTF-8 bytes and must decode to the one character 0xb0.
    // Otherwise the table would hold the same wrong text as the editor might, and the comparisons
    // above would prove nothing.
    EXPECT_EQ (degrees.length(), 1);
    EXPECT_EQ (degrees[0], (juce::juce_wchar) 0xb0);
}

TEST (TessarineEditor, DialsHaveTheirAnglesAndDrawingForms)
{
    EditorUnderTest e;
    constexpr auto pi = juce::MathConstants<float>::pi;

    const auto azimuth = e.slider (0).getRotaryParameters();
    EXPECT_FLOAT_EQ (azimuth.startAngleRadians, pi);
    EXPECT_FLOAT_EQ (azimuth.endAngleRadians, 3.0f * pi);
    EXPECT_FALSE (azimuth.stopAtEnd);

    // An untouched slider supplies JUCE's own default angles, so none of them are written out
    // here.
    const juce::Slider stock;
    const auto stockAngles = stock.getRotaryParameters();

    for (int i = 1; i < (int) controls.size(); ++i)
    {
        const auto angles = e.slider (i).getRotaryParameters();
        EXPECT_EQ (angles.startAngleRadians, stockAngles.startAngleRadians) << controls[(size_t) i].name;
        EXPECT_EQ (angles.endAngleRadians, stockAngles.endAngleRadians) << controls[(size_t) i].name;
        EXPECT_EQ (angles.stopAtEnd, stockAngles.stopAtEnd) << controls[(size_t) i].name;
    }

    // The two spellings select different drawing forms: the dial's arc, the elevation's track.
    for (int i = 0; i < (int) controls.size(); ++i)
    {
        const auto& properties = e.slider (i).getProperties();
        // Property names are case-sensitive: a slider carrying the other spelling does not count
        // as having this one.
        EXPECT_EQ (properties.contains ("fromCentre"), i == 0) << controls[(size_t) i].name;
        EXPECT_EQ (properties.contains ("FromCentre"), i == 1) << controls[(size_t) i].name;
    }

    // Being present is not enough, as the property must also hold true.
    EXPECT_TRUE ((bool) e.slider (0).getProperties()["fromCentre"]);
    EXPECT_TRUE ((bool) e.slider (1).getProperties()["FromCentre"]);
}

TEST (TessarineEditor, MonitorToggleFollowsItsParameter)
{
    EditorUnderTest e;
    EXPECT_FALSE (e.monitor().getToggleState());

    e.set ("monitorBand", 1.0f);
    EXPECT_TRUE (e.monitor().getToggleState());

    // Switches the toggle from the control's side; the synchronous notification lets the
    // attachment write the parameter before the next line reads it.
    e.monitor().setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (e.processor->valueTreeState.getParameter ("monitorBand")->getValue(), 0.0f);
}

TEST (TessarineEditor, ControlParameterIndexFollowsTheHostsParameterOrder)
{
    EditorUnderTest e;
    const auto parameters = e.processor->getParameters();

    for (int i = 0; i < (int) controls.size(); ++i)
    {
        // The index must be the parameter's position in the processor's list, as the host uses it
        // to tell which parameter a component controls.
        EXPECT_EQ (e.editor->getControlParameterIndex (e.slider (i)), i) << controls[(size_t) i].name;

        // The cast is needed to reach the parameter's ID, which ties the position to a name as
        // well as to a number.
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterID(), controls[(size_t) i].parameterID);

        // Labels and text boxes belong to a control but are not one themselves, so they must
        // answer -1 and not the index of their slider.
        EXPECT_EQ (e.editor->getControlParameterIndex (e.label (i)), -1) << controls[(size_t) i].name;
        EXPECT_EQ (e.editor->getControlParameterIndex (*textBox (e.slider (i))), -1) << controls[(size_t) i].name;
    }

    for (auto* other : std::initializer_list<juce::Component*> { &e.monitor(), &e.gainMeter(), &e.levelMeter(),
                                                                 &e.orderDisplay(), e.editor.get() })
        EXPECT_EQ (e.editor->getControlParameterIndex (*other), -1);
}

//==============================================================================
TEST (TessarineEditor, FirstTickShowsThePublishedOrderAndLevels)
{
    EditorUnderTest e;
    // The counters are attached after the editor is built, so repaints caused by its construction
    // are not counted.
    auto& orderRepaints = RepaintCounter::attachTo (e.orderDisplay());
    auto& levelRepaints = RepaintCounter::attachTo (e.levelMeter());
    auto& gainRepaints = RepaintCounter::attachTo (e.gainMeter());

    // Before any audio: order 3, detector level 0, gain 1.
    EXPECT_EQ (e.orderDisplay().order, 1);
    e.tick();
    // The display started at 1, so the published 3 is a change and costs one repaint.
    EXPECT_EQ (e.orderDisplay().order, 3);
    EXPECT_EQ (orderRepaints.count, 1);
    EXPECT_EQ (levelRepaints.count, 1);   // to -100 dB
    EXPECT_EQ (gainRepaints.count, 0);    // 0 dB, as the editor set it

    // A steady state causes no repaints at all.
    for (int i = 0; i < 5; ++i)
        e.tick();

    EXPECT_EQ (orderRepaints.count, 1);
    EXPECT_EQ (levelRepaints.count, 1);
    EXPECT_EQ (gainRepaints.count, 0);

    // No audio runs in this test, so values written straight into the published fields stay until
    // the tick reads them.
    e.processor->detectedOrder = 2;
    e.processor->detectorLevel = 0.25f;
    e.tick();
    // The second tick finds the same values and must add no repaint to the counts below.
    e.tick();
    EXPECT_EQ (e.orderDisplay().order, 2);
    EXPECT_EQ (orderRepaints.count, 2);
    EXPECT_EQ (levelRepaints.count, 2);
    // The gain was left alone, so its meter stays still while the other two displays change.
    EXPECT_EQ (gainRepaints.count, 0);

    // Half the gain is about -6 dB, a new level for this meter.
    e.processor->gainLevel = 0.5f;
    e.tick();
    EXPECT_EQ (gainRepaints.count, 1);
}

TEST (TessarineEditor, OrderDisplayShowsANewInputOrderWithinAFewTicks)
{
    EditorUnderTest e;
    constexpr int blockSize = 512;
    e.prepare (48000.0, blockSize);
    // The shared check gets the two steps as callbacks, one that processes a block and one that
    // ticks, and so needs to know nothing of this processor. The processor has to be prepared with
    // the same block size beforehand.
    expectOrderDisplayFollowsTheInput (*e.editor, e.orderDisplay(), blockSize,
                                       [&] (juce::AudioBuffer<float>& buffer) { e.process (buffer); },
                                       [&] { e.tick(); });
}

namespace
{
    // Levels are linear factors as the processor publishes them, while the expected bars are given
    // in pixel rows counted from the top of a meter.
    struct MeterCase
    {
        float detectorLevel, gainLevel;
        // The first row the bar fills, so 360 means an empty meter: -40 dB lies 20 dB above the
        // floor, 20 * 6 = 120 rows, and the bar starts at 360 - 120 = 240.
        int levelBarTop;        // rows of the 360-pixel meters
        // The first row below the hanging bar, so 0 means no bar: -10 dB gives 10 * 18 = 180.
        int gainBarBottom;
    };

    std::ostream& operator<< (std::ostream& os, const MeterCase& c)
    {
        return os << "detector " << c.detectorLevel << ", gain " << c.gainLevel;
    }

    // Detector meter: 6 pixels per dB above -60 dB; gain meter: 18 pixels per dB
    // of reduction. Zero and tiny levels reach the meters as -100 dB.
    const std::vector<MeterCase> meterCases {
        { 0.0f,     1.0f,    360,   0 },
        { 1.0e-9f,  0.0f,    360, 360 },
        { 0.001f,   0.1f,    360, 360 },
        { 0.0005f,  0.05f,   360, 360 },
        { 0.01f,    0.316228f, 240, 180 },   // -40 dB and -10 dB
        { 0.501187f, 0.501187f, 36, 108 },   // -6 dB
        { 1.0f,     1.0f,      0,   0 },
        { 2.0f,     1.5f,      0,   0 },     // above 0 dB: the upright bar stops at the top, the hanging one vanishes
    };

    class TessarineEditorMeters : public testing::TestWithParam<MeterCase> {};
}

TEST_P (TessarineEditorMeters, ShowThePublishedLevelsInTheirColours)
{
    const auto& c = GetParam();
    EditorUnderTest e;
    // Both levels must be in place before the tick, which is when the editor passes them to its
    // meters.
    e.processor->detectorLevel = c.detectorLevel;
    e.processor->gainLevel = c.gainLevel;
    e.tick();

    const auto image = e.paint();
    const juce::Colour green (0xff005b00), red (0xffb60000), empty (0xff171717);

    // The meters' outer columns: clear of the centred tick labels.
    for (const auto x : { 10, 39 })
        for (int row = 0; row < 360; ++row)
        {
            // Skips the rows on both sides of the edge. For a bar from 240 these are 239 and 240;
            // for an empty meter row 359 drops out and 360 lies outside anyway.
            if (row == c.levelBarTop - 1 || row == c.levelBarTop)
                continue;   // the bar's edge may blend

            // The meter starts at y = 10 in the editor, hence the offset. Ending at the first
            // wrong row avoids hundreds of messages for one misplaced bar.
            ASSERT_TRUE (probes::pixelIs (image, x, 10 + row, row >= c.levelBarTop ? green : empty, 2)) << "level meter row " << row;
        }

    for (const auto x : { 310, 339 })
        for (int row = 0; row < 360; ++row)
        {
            if (row == c.gainBarBottom - 1 || row == c.gainBarBottom)
                continue;

            // The comparison is turned round here because this bar hangs from the top and fills
            // the rows above its edge.
            ASSERT_TRUE (probes::pixelIs (image, x, 10 + row, row < c.gainBarBottom ? red : empty, 2)) << "gain meter row " << row;
        }
}

INSTANTIATE_TEST_SUITE_P (Levels, TessarineEditorMeters, testing::ValuesIn (meterCases));

TEST (TessarineEditor, MeterScalesAreLabelledInTheLightColour)
{
    EditorUnderTest e;
    e.tick();
    const auto image = e.paint();
    const auto light = paletteLight();

    // Label text only in the rows of the labels: 36 pixels apart on the
    // detector meter, 108 on the gain meter.
    const auto labelRows = [&] (juce::Rectangle<int> meter, int spacing)
    {
        // Collects the rows holding at least one pixel in the label colour, going through the
        // meter in strips one pixel high. The wide tolerance lets in the softened edges of the
        // characters, and the lower limit on red keeps out the dark background.
        std::vector<int> rows;

        for (int row = 0; row < meter.getHeight(); ++row)
            if (probes::count (image, { meter.getX(), meter.getY() + row, meter.getWidth(), 1 },
                               [&] (juce::Colour colour) { return probes::near (colour, light, 40) && colour.getRed() > 0x40; }) > 0)
                rows.push_back (row);

        // Without this, a meter that drew no labels would pass, as the loop below would have
        // nothing to check.
        EXPECT_FALSE (rows.empty());

        for (const auto row : rows)
        {
            // Rounds to the closest multiple of the spacing: row 75 at a spacing of 36 belongs to
            // the tick at 72 and lies 3 away. A row nearer to 0 or to the full height would mean a
            // label at the meter's edge, which the next two checks rule out.
            const auto nearestTick = juce::roundToInt ((float) row / (float) spacing) * spacing;
            EXPECT_GT (nearestTick, 0) << "row " << row;
            EXPECT_LT (nearestTick, meter.getHeight()) << "row " << row;
            EXPECT_LE (std::abs (row - nearestTick), 7) << "row " << row;
        }
    };

    // Labels stand 6 dB apart, which makes 6 * 6 = 36 pixels here and 6 * 18 = 108 on the gain
    // meter below.
    labelRows ({ 10, 10, 30, 360 }, 36);
    labelRows ({ 310, 10, 30, 360 }, 108);
}

TEST (TessarineEditor, PaintsPanelsCaptionsAndStrip)
{
    EditorUnderTest e;
    e.tick();
    const auto image = e.paint();

    const juce::Colour window (0xff323232), panel (0xff424242);
    // Flat areas are compared without tolerance, since nothing blends there.
    EXPECT_TRUE (probes::pixelIs (image, 5, 5, window, 0));
    EXPECT_TRUE (probes::pixelIs (image, 345, 380, window, 0));

    // Inside the panels, where no control draws: between the de-esser rows,
    // under the beam labels; outside their rounded corners the window shows.
    EXPECT_TRUE (probes::pixelIs (image, 100, 134, panel, 0));
    EXPECT_TRUE (probes::pixelIs (image, 300, 134, panel, 0));
    EXPECT_TRUE (probes::pixelIs (image, 100, 367, panel, 0));
    // These two points are corner pixels of the panels' rectangles, so a panel drawn with square
    // corners would cover them.
    EXPECT_FALSE (probes::near (image.getPixelAt (45, 10), panel, 4));
    EXPECT_FALSE (probes::near (image.getPixelAt (304, 369), panel, 4));

    // The drop shadow darkens the window below each panel.
    const auto belowPanel = image.getPixelAt (175, 238);
    // The point lies in the gap between the two panels, just under the upper one.
    EXPECT_LT (belowPanel.getBrightness(), window.getBrightness());

    // The captions are the only white text over the panels (beside the Monitor
    // toggle's box): "De-esser" at the top left of its panel, "Virtual
    // Microphone" across the beam panel's top.
    const auto isWhite = [] (juce::Colour c) { return c.getRed() > 0xf0 && c.getGreen() > 0xf0 && c.getBlue() > 0xf0; };
    const auto whiteIn = [&] (juce::Rectangle<int> area)
    {
        // A clipped image counts from its own corner, so the area's position is added to get
        // editor coordinates: a find at x = 7 in an area from 45 lies at 52.
        return probes::boundsOf (image.getClippedImage (area), isWhite) + area.getPosition();
    };

    // The area ends at x = 175, where the Monitor toggle begins, so the toggle's white parts stay
    // out of the search.
    const auto deEsser = whiteIn ({ 45, 10, 130, 225 });
    EXPECT_FALSE (deEsser.isEmpty());
    EXPECT_TRUE (juce::Rectangle<int> (50, 10, 125, 20).contains (deEsser)) << deEsser.toString();
    // A caption set to the left of its box at 50 begins within its first few pixels; a centred one
    // would start further right.
    EXPECT_LE (deEsser.getX(), 53);

    const auto virtualMic = whiteIn ({ 45, 245, 260, 125 });
    EXPECT_FALSE (virtualMic.isEmpty());
    EXPECT_TRUE (juce::Rectangle<int> (50, 245, 260, 20).contains (virtualMic)) << virtualMic.toString();
    // This caption must come out wider than the 125 pixels that the other caption's box offers, so
    // a box of that width would cut it short.
    EXPECT_GT (virtualMic.getWidth(), 125);

    // The strip: the maker's name in the accent colour, left of the middle.
    const auto accent = probes::boundsOf (image.getClippedImage ({ 0, 370, 350, 40 }), probes::isAccentShade);
    // The clipped strip begins at x = 0, so its horizontal positions are editor positions already,
    // and 175 is half the editor's width.
    EXPECT_FALSE (accent.isEmpty());
    EXPECT_LE (accent.getRight(), 175);
}

TEST (TessarineEditor, PaintsTheSameWhereverItsParentPlacesIt)
{
    EditorUnderTest e;
    e.tick();
    const auto atOrigin = e.paint();

    juce::Component hostWindow;
    hostWindow.setSize (500, 500);
    hostWindow.addAndMakeVisible (*e.editor);

    // One position moves the editor along both axes and the others along one each, so a drawing
    // step that took the place in the parent for its own origin would show up in either direction.
    for (const auto position : { juce::Point<int> { 37, 23 }, juce::Point<int> { 120, 0 }, juce::Point<int> { 0, 75 } })
    {
        e.editor->setTopLeftPosition (position);
        EXPECT_TRUE (probes::identical (e.paint(), atOrigin)) << position.toString();
    }

    // The window does not own the editor, which leaves it here and ends without a parent, as it
    // began.
    hostWindow.removeChildComponent (e.editor.get());
}

TEST (TessarineEditor, AzimuthDialShowsTheDirectionSeenFromAbove)
{
    // +90 (to the left) draws the dial's value on its left, -90 on its right.
    EditorUnderTest e;
    const juce::Rectangle<int> dial (50, 270, 83, 60);   // above its text box

    // Gives the mean column of the dial's bright accent pixels, measured from the dial's middle:
    // negative when the drawn value lies to the left, positive when it lies to the right.
    const auto accentCentreX = [&] (float azimuth)
    {
        e.set ("virtualMicAzimuth", azimuth);
        const auto image = e.paint().getClippedImage (dial);
        // Pixels count only with green above 0x80, so that darker accent shades do not pull the
        // mean towards them.
        double sum = 0.0;
        int n = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (probes::isAccentShade (image.getPixelAt (x, y)) && image.getPixelAt (x, y).getGreen() > 0x80)
                {
                    sum += x;
                    ++n;
                }

        // Has to be checked on its own, as the 0 returned for an empty dial would pass for a
        // centred pointer at azimuth 0.
        EXPECT_GT (n, 0) << "azimuth " << azimuth;
        return n > 0 ? sum / n - dial.getWidth() / 2.0 : 0.0;
    };

    EXPECT_NEAR (accentCentreX (0.0f), 0.0, 2.0);
    // A quarter turn puts the value fully to one side, while the 45 degrees below reach less far,
    // hence the smaller limit there.
    EXPECT_LT (accentCentreX (90.0f), -10.0);
    EXPECT_GT (accentCentreX (-90.0f), 10.0);
    EXPECT_LT (accentCentreX (45.0f), -5.0);
}

//==============================================================================
TEST (TessarineEditors, ClosingOneLeavesTheOtherInTheSuitesLook)
{
    // Noted before the first editor exists, so that later comparisons show whether opening or
    // closing one has replaced the application-wide default.
    auto& defaultBefore = juce::LookAndFeel::getDefaultLookAndFeel();

    {
        EditorUnderTest first;
        first.tick();
        const auto before = first.paint();

        EXPECT_NE (dynamic_cast<KelvraLookAndFeel*> (&first.editor->getLookAndFeel()), nullptr);
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &defaultBefore);

        {
            // Lives only in this inner block: its destruction at the closing brace is the event
            // whose effects are checked afterwards.
            EditorUnderTest second;
            // Each editor has a look-and-feel of its own, so closing one cannot take away what the
            // other draws with.
            EXPECT_NE (&second.editor->getLookAndFeel(), &first.editor->getLookAndFeel());
            EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &defaultBefore);
        }

        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &defaultBefore);

        // A component without its own look asks its parents, so each child must arrive at the
        // first editor's look and not at the default or the one that has gone.
        for (int i = 0; i < first.editor->getNumChildComponents(); ++i)
            EXPECT_EQ (&first.child (i).getLookAndFeel(), &first.editor->getLookAndFeel()) << "child " << i;

        // The picture taken before the second editor opened must come back pixel for pixel.
        EXPECT_TRUE (probes::identical (first.paint(), before));
    }

    // Nothing is left pointing at a look-and-feel that has gone.
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &defaultBefore);
}

//==============================================================================
namespace
{
    /** Points HOME, where JUCE finds the desktop, at a fresh folder. */
    struct ScopedHome
    {
        // The old value is copied before HOME is overwritten, because the pointer from getenv may
        // not survive setenv.
        ScopedHome()
        {
            if (const auto* previous = std::getenv ("HOME"))
                previousHome = previous;

            home.createDirectory();
            setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        }

        // Puts HOME back before deleting the folder, so that it does not name a missing one. A
        // variable that was not set is removed again instead of being left empty.
        ~ScopedHome()
        {
            if (previousHome)
                setenv ("HOME", previousHome->c_str(), 1);
            else
                unsetenv ("HOME");

            home.deleteRecursively();
        }

        // Looks up the desktop on each call and so follows HOME as it stands; the path lies in the
        // fresh folder only while this object lives.
        juce::File screenshot (const char* suffix) const
        {
            return juce::File::getSpecialLocation (juce::File::userDesktopDirectory)
                       .getChildFile ("PluginScreenshots").getChildFile (juce::String ("Tessarine") + suffix);
        }

        // Initialised before the constructor's body, so the temporary folder is looked up while
        // HOME still has its old value. This picks an unused name only; the body creates the
        // folder.
        juce::File home { juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getNonexistentChildFile ("tessarine-editor-home", "", false) };
        // Empty when HOME was not set at all, which differs from being set to an empty text.
        std::optional<std::string> previousHome;
    };

    /** Alt+S on the editor, as a focused control passes it up; returns the ×2 picture. */
    juce::Image pressAltS (EditorUnderTest& e, const ScopedHome& home, const char* keepAs)
    {
        // A result of true tells JUCE that the key was used and need not be passed on.
        EXPECT_TRUE (e.editor->keyPressed (juce::KeyPress ('s', juce::ModifierKeys::altModifier, 0)));

        // Each file's suffix with its scale; the first should measure 700 by 820 pixels.
        const std::pair<const char*, int> files[] { { "_2.png", 2 }, { "_4.png", 4 }, { "_8.png", 8 } };

        for (const auto& [suffix, scale] : files)
        {
            const auto file = home.screenshot (suffix);
            const auto image = juce::ImageFileFormat::loadFrom (file);
            // A file that is missing or cannot be decoded loads as a null image with empty bounds,
            // so this one check covers existence, format and size.
            EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (350 * scale, 410 * scale)) << file.getFullPathName();

            // For looking at: KELVRA_EDITOR_SCREENSHOTS names a folder to keep them in.
            if (const auto* keep = std::getenv ("KELVRA_EDITOR_SCREENSHOTS"))
            {
                const juce::File folder (juce::String::fromUTF8 (keep));
                folder.createDirectory();
                // Each key press saves under the same names, so the caller's word goes into the
                // copy's name to keep the states apart.
                file.copyFileTo (folder.getChildFile (juce::String ("Tessarine_") + keepAs + suffix));
            }
        }

        // The picture is decoded into memory here, so a later press that replaces the file leaves
        // it as it is.
        return juce::ImageFileFormat::loadFrom (home.screenshot ("_2.png"));
    }
}

TEST (TessarineEditor, AltSSavesScreenshotsAtRestAndUnderReduction)
{
    // Declared before the editor, so HOME is redirected before the editor is built and stays so
    // until it has gone.
    const ScopedHome home;
    EditorUnderTest e;

    // The same letter with another modifier or with none must be left for others, and must not
    // write a file.
    EXPECT_FALSE (e.editor->keyPressed (juce::KeyPress ('s', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_FALSE (e.editor->keyPressed (juce::KeyPress ('s')));
    EXPECT_FALSE (home.screenshot ("_2.png").exists());

    e.tick();
    const auto atRest = pressAltS (e, home, "rest");

    e.playSibilant();
    // Brings the levels from the last block to the meters, which would otherwise still show the
    // state at rest.
    e.tick();

    // The sibilant is well above the threshold: reduction is under way.
    EXPECT_GT (juce::Decibels::gainToDecibels (e.processor->detectorLevel.load()), -20.0f);
    // The detector is above -20 dB and the default threshold is -25 dB, so the gain computer has
    // something to reduce.
    EXPECT_LT (juce::Decibels::gainToDecibels (e.processor->gainLevel.load()), -3.0f);

    const auto reducing = pressAltS (e, home, "reduction");

    // At twice the size: the level meter's bar rose, the gain meter's bar hangs.
    const auto barPixels = [] (const juce::Image& image, juce::Rectangle<int> meter, juce::Colour bar)
    {
        // Multiplying the rectangle scales position and size alike: the level meter at 10, 10 with
        // 30 by 360 pixels becomes 20, 20 with 60 by 720.
        return probes::count (image, meter * 2, [&] (juce::Colour c) { return probes::near (c, bar, 2); });
    };

    const juce::Rectangle<int> levelMeter (10, 10, 30, 360), gainMeter (310, 10, 30, 360);
    // At rest the detector's level of 0 lies below the meter's floor and the gain of 1 is 0 dB, so
    // neither meter has a bar.
    EXPECT_EQ (barPixels (atRest, levelMeter, juce::Colour (0xff005b00)), 0);
    EXPECT_EQ (barPixels (atRest, gainMeter, juce::Colour (0xffb60000)), 0);
    // The bars are 60 pixels wide here. A level above -20 dB fills more than 40 * 12 = 480 rows
    // and over 3 dB of reduction more than 3 * 36 = 108, so asking for 100 and 30 leaves room for
    // the labels drawn over them.
    EXPECT_GT (barPixels (reducing, levelMeter, juce::Colour (0xff005b00)), 60 * 100);
    EXPECT_GT (barPixels (reducing, gainMeter, juce::Colour (0xffb60000)), 60 * 30);

    // Controls away from their defaults, for looking at the dials and the toggle.
    e.set ("virtualMicAzimuth", 90.0f);
    e.set ("virtualMicElevation", 45.0f);
    e.set ("virtualMicFocus", 60.0f);
    e.set ("monitorBand", 1.0f);
    const auto turned = pressAltS (e, home, "turned");
    // Also shows that the last key press replaced the files, as a stale picture would equal the
    // one before.
    EXPECT_FALSE (probes::identical (turned, reducing));
}
