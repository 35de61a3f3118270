/*
 * Drives the draggable band handles of an equalizer graph with synthetic mouse events and checks
 * what follows: the parameter values, the handle's place, the selected tab and the notifications a
 * host receives. Expected values come from the `scale` functions or from worked numbers, not from
 * the handle under test. Tests usually write parameters through the tree and then call `tick()`,
 * since the handle takes up new values on the graph's timer, and only then aim the mouse at it. A
 * gesture is a press, moves measured from the press point, and a release. `Gestures` listens as a
 * host would, while `dragAlong` plays a whole path of pointer offsets for the parameterised tests.
 */
#include "EditorUnderTest.h"

#include "../shared/gui/PixelProbes.h"

#include "gui/Palette.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <ostream>
#include <vector>

namespace
{
    /** The handle's top-left corner for a band value, from the scale alone:
        the centre on the value, kept on the graph. */
    double expectedLeft (double frequency)  { return juce::jlimit (-5.0, 425.0, scale::xOf (frequency) - 5.0); }
    // The vertical axis points down, so more gain means a smaller coordinate: 0 dB has its centre
    // at 110 and its corner at 105. The limits let half of the 10-pixel handle hang over the edge,
    // which keeps the centre within 0 to 220.
    double expectedTop (double gainDb)      { return juce::jlimit (-5.0, 215.0, scale::yOf (gainDb) - 5.0); }

    /** Truncated toward zero, as the handle places itself. */
    int truncated (double v) { return (int) v; }

    // Records parameter notifications in order of arrival, so that a test can check their nesting
    // afterwards. Clear `events` between actions, because the nesting check reads the whole list
    // from its start.
    struct Gestures : juce::AudioProcessorListener
    {
        struct Event { int index; char kind; }; // 'b'egin, 'c'hange, 'e'nd

        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override          { events.push_back ({ index, 'c' }); }
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override      { events.push_back ({ index, 'b' }); }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override        { events.push_back ({ index, 'e' }); }
        // Required by the listener interface. Changes that concern no single parameter are not
        // part of a gesture, so they are not recorded.
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        /** Parameters that changed, each checked to have changed only inside its
            one gesture; false when a change fell outside. */
        bool changesInsideGestures (std::map<int, int>& changesPerIndex) const
        {
            // Holds the gesture depth for each parameter index; an index seen for the first time
            // starts at 0. Counts are added to what the caller's map already holds, so it has to
            // be cleared between checks. An empty event list also returns true, which is why
            // callers check the counts as well.
            std::map<int, int> open;

            for (const auto& e : events)
            {
                // A begin is accepted only at depth 0, so a second begin before the end fails. An
                // end has to bring the depth back to exactly 0, so one without a begin gives -1
                // and fails.
                if (e.kind == 'b' && open[e.index]++ != 0) return false;
                if (e.kind == 'e' && --open[e.index] != 0) return false;
                if (e.kind == 'c')
                {
                    if (open[e.index] != 1) return false;
                    ++changesPerIndex[e.index];
                }
            }

            // A gesture still open when the events run out is a failure too, as a host would go on
            // treating the parameter as held.
            for (const auto& [index, depth] : open)
                if (depth != 0)
                    return false;

            return true;
        }

        std::vector<Event> events;
    };

    int indexOf (int band, const char* suffix)
    {
        // Each band takes five consecutive indices, starting after index 0. Band 1 gives 6 for the
        // frequency, 7 for the gain and 8 for Q; a suffix other than the first two falls through
        // to the Q index.
        const auto first = 5 * band + 1;
        return juce::String (suffix) == "_freq" ? first : juce::String (suffix) == "_dBgain" ? first + 1 : first + 2;
    }
}

TEST (DragHandle, StandsOnItsBandsFrequencyAndGainWithinTheGraph)
{
    EditorUnderTest t;

    struct Case { float frequency, gainDb; };
    const Case cases[] { { 1000.0f, 0.0f }, { 20.0f, 0.0f }, { 20000.0f, 0.0f }, { 1000.0f, 24.0f },
                         { 1000.0f, -24.0f }, { 63.0f, 7.5f }, { 7321.0f, -13.25f } };

    for (const auto& c : cases)
    {
        t.setThroughTree (4, "_freq", c.frequency);
        t.setThroughTree (4, "_dBgain", c.gainDb);
        // The handle moves on the tick, not on the parameter write, so its position has to be read
        // after this.
        t.tick();

        const auto& h = t.handle (4);
        EXPECT_NEAR (h.positionX, expectedLeft (c.frequency), 0.01) << c.frequency;
        EXPECT_NEAR (h.positionY, expectedTop (c.gainDb), 0.01) << c.gainDb;
        // The exact position keeps its fraction while the component sits on whole pixels. At 63 Hz
        // the exact left edge is about 66.42 and the component stands at 66.
        EXPECT_EQ (h.getBounds(), juce::Rectangle<int> (truncated (h.positionX), truncated (h.positionY), 10, 10));
    }

    // The worked example: 1 kHz at 0 dB.
    t.setThroughTree (4, "_freq", 1000.0f);
    t.setThroughTree (4, "_dBgain", 0.0f);
    t.tick();
    // On a logarithmic axis from 20 Hz to 20 kHz over 430 pixels, 1 kHz lies at 430 * log10 (50) /
    // 3 = 243.52; less half the handle's width, that is 238.52.
    EXPECT_NEAR (t.handle (4).positionX, 238.52, 0.01);
    EXPECT_EQ (t.handle (4).getBounds(), juce::Rectangle<int> (238, 105, 10, 10));

    // Levels beyond the scale stay on the edge.
    EXPECT_FLOAT_EQ (t.handle (4).gainToY (30.0f), -5.0f);
    EXPECT_FLOAT_EQ (t.handle (4).gainToY (-30.0f), 215.0f);
    EXPECT_FLOAT_EQ (t.handle (4).frequencyToX (10.0f), -5.0f);
}

TEST (DragHandle, EveryHandleIsPlacedByTheLayoutBeforeAnyPaint)
{
    // Default bands: 50, 125, 250, 500, 1000, 2000, 5000 and 10000 Hz at 0 dB.
    EditorUnderTest t;
    // No tick runs in this test, so a handle that waited for the timer to find its first position
    // would fail here.
    const double defaults[] { 50, 125, 250, 500, 1000, 2000, 5000, 10000 };

    for (int band = 0; band < 8; ++band)
        EXPECT_EQ (t.handle (band).getBounds(),
                   juce::Rectangle<int> (truncated (expectedLeft (defaults[band])), 105, 10, 10)) << band;
}

TEST (DragHandle, PlainDragSetsFrequencyAndGainFromTheCentre)
{
    struct Case { int band; float frequency, gainDb; float dx, dy; };
    const Case cases[] { { 4, 1000.0f, 0.0f, 40.0f, -30.0f }, { 0, 50.0f, 0.0f, 17.0f, 55.0f },
                         { 6, 5000.0f, 6.0f, -123.0f, 12.0f }, { 2, 250.0f, -3.0f, 1.0f, 1.0f } };

    for (const auto& c : cases)
    {
        EditorUnderTest t;
        t.setThroughTree (c.band, "_freq", c.frequency);
        t.setThroughTree (c.band, "_dBgain", c.gainDb);
        t.tick();

        auto& h = t.handle (c.band);
        // The press point comes from the whole-pixel bounds, so it can lie up to a pixel away from
        // the band's exact point. Only the movement from here may count, not the absolute pointer
        // position.
        const auto start = mouse::centreOf (h);
        mouse::drag (h, start, start + juce::Point<float> (c.dx, c.dy));

        // The band's own point moved by the drag, not the handle's whole pixels.
        const auto centreX = scale::xOf (c.frequency) + c.dx;
        const auto centreY = scale::yOf (c.gainDb) + c.dy;

        // The tolerance is tight enough to notice a drag that starts from the drawn pixel. For 1
        // kHz that would be 243 instead of 243.52, which shifts the frequency by about 0.8
        // percent, against the 0.01 percent allowed.
        EXPECT_NEAR (t.raw (EditorUnderTest::bandId (c.band, "_freq")).load(), scale::frequencyAt (centreX),
                     scale::frequencyAt (centreX) * 1.0e-4) << c.band;
        // The gain is stored in steps of 0.01 dB, so rounding accounts for up to 0.005 dB of the
        // difference.
        EXPECT_NEAR (t.raw (EditorUnderTest::bandId (c.band, "_dBgain")).load(), scale::gainAt (centreY), 0.006) << c.band;
        EXPECT_FLOAT_EQ (t.raw (EditorUnderTest::bandId (c.band, "_Q")).load(), 1.0f);
        EXPECT_EQ (t.editor->tabs.getCurrentTabIndex(), c.band);
    }
}

TEST (DragHandle, DragsStopAtTheGraphsEdges)
{
    struct Case { juce::Point<float> offset; float frequency, gainDb; juce::Point<int> corner; };
    const Case cases[] {
        { { -800.0f, 0.0f }, 20.0f, 0.0f, { -5, 105 } },
        { { 800.0f, 0.0f }, 20000.0f, 0.0f, { 425, 105 } },
        { { 0.0f, -500.0f }, 1000.0f, 24.0f, { 238, -5 } },
        { { 0.0f, 500.0f }, 1000.0f, -24.0f, { 238, 215 } },
    };

    for (const auto& c : cases)
    {
        EditorUnderTest t;
        t.setThroughTree (4, "_freq", 1000.0f);
        t.tick();

        auto& h = t.handle (4);
        const auto start = mouse::centreOf (h);
        mouse::drag (h, start, start + c.offset, {}, 10);

        EXPECT_EQ (h.getPosition(), c.corner);

        // The centre on the edge; the frequency of the unmoved axis within a pixel's worth.
        const auto f = t.raw (EditorUnderTest::bandId (4, "_freq")).load();
        const auto g = t.raw (EditorUnderTest::bandId (4, "_dBgain")).load();
        // One pixel is worth about 1.6 percent in frequency and 0.22 dB in gain, which these two
        // tolerances just cover.
        EXPECT_NEAR (f, c.frequency, c.frequency * 0.02f);
        EXPECT_NEAR (g, c.gainDb, 0.25f);

        if (c.offset.x != 0.0f)
        {
            // The axis that ran into the edge has to land exactly on the end of its range, not
            // merely near it.
            EXPECT_FLOAT_EQ (f, c.frequency);
        }

        if (c.offset.y != 0.0f)
        {
            EXPECT_FLOAT_EQ (g, c.gainDb);
        }
    }
}

TEST (DragHandle, CtrlDragSetsQWithinItsRange)
{
    struct Case { float startQ, dy, q; };
    // The full height of 220 pixels is worth 24 in Q, and upwards raises it. From 1.0, 110 pixels
    // up add 12 and give 13; from 5.0, 22 pixels down take off 2.4 and give 2.6. From 20.0 the sum
    // would be 32 and stops at 24, and 1.0 - 2.4 stops at 0.1.
    const Case cases[] { { 1.0f, -110.0f, 13.0f }, { 1.0f, 22.0f, 0.1f }, { 5.0f, 22.0f, 2.6f },
                         { 20.0f, -110.0f, 24.0f }, { 0.5f, -11.0f, 1.7f } };

    for (const auto& c : cases)
    {
        EditorUnderTest t;
        t.setThroughTree (3, "_Q", c.startQ);
        t.tick();

        auto& h = t.handle (3);
        const auto corner = h.getPosition();
        const auto start = mouse::centreOf (h);
        // The 30 pixels sideways are there to be ignored: with Ctrl held, frequency, gain and the
        // handle's place must all stay as they were.
        mouse::drag (h, start, start + juce::Point<float> (30.0f, c.dy), juce::ModifierKeys::ctrlModifier);

        EXPECT_NEAR (t.raw (EditorUnderTest::bandId (3, "_Q")).load(), c.q, 1.0e-4f) << c.startQ << " " << c.dy;
        EXPECT_FLOAT_EQ (t.raw (EditorUnderTest::bandId (3, "_freq")).load(), 500.0f);
        EXPECT_FLOAT_EQ (t.raw (EditorUnderTest::bandId (3, "_dBgain")).load(), 0.0f);
        EXPECT_EQ (h.getPosition(), corner);
    }
}

TEST (DragHandle, CtrlPressedMidDragStartsFromTheBandsQ)
{
    // No Ctrl press yet: the Q a Ctrl-drag starts from is the band's own.
    EditorUnderTest t;
    // Reopening the editor after this write gives handles that have seen no mouse event, so a
    // starting Q remembered from an earlier press cannot hide a mistake. The handle is fetched
    // after the reopening for the same reason.
    t.set (EditorUnderTest::bandId (2, "_Q"), 4.0f);
    t.close();
    t.open();

    auto& h = t.handle (2);
    const auto start = mouse::centreOf (h);
    h.mouseDown (mouse::at (h, start, start, mouse::pressed ({})));
    h.mouseDrag (mouse::at (h, start + juce::Point<float> (0.0f, -22.0f), start,
                            mouse::pressed (juce::ModifierKeys::ctrlModifier)));
    h.mouseUp (mouse::at (h, start + juce::Point<float> (0.0f, -22.0f), start, juce::ModifierKeys::ctrlModifier));

    // 22 pixels up add 22 * 24 / 220 = 2.4 to the band's 4.0.
    EXPECT_NEAR (t.raw (EditorUnderTest::bandId (2, "_Q")).load(), 6.4f, 1.0e-4f);
}

TEST (DragHandle, DoubleClickResetsTheGainAlone)
{
    EditorUnderTest t;
    t.setThroughTree (5, "_freq", 800.0f);
    t.setThroughTree (5, "_dBgain", 9.0f);
    t.setThroughTree (5, "_Q", 3.0f);
    t.tick();

    auto& h = t.handle (5);
    mouse::doubleClick (h, mouse::centreOf (h));

    EXPECT_FLOAT_EQ (t.raw (EditorUnderTest::bandId (5, "_dBgain")).load(), 0.0f);
    EXPECT_FLOAT_EQ (t.raw (EditorUnderTest::bandId (5, "_freq")).load(), 800.0f);
    EXPECT_FLOAT_EQ (t.raw (EditorUnderTest::bandId (5, "_Q")).load(), 3.0f);
    EXPECT_EQ (t.editor->tabs.getCurrentTabIndex(), 5);
}

TEST (DragHandle, PressSelectsTheTabAndTheCurrentBandsHandleIsWhite)
{
    EditorUnderTest t;

    // Spread the handles vertically so that none overlaps another.
    for (int band = 0; band < 8; ++band)
        t.setThroughTree (band, "_dBgain", -20.0f + 5.0f * (float) band);

    t.tick();

    auto& pressed = t.handle (6);
    const auto point = mouse::centreOf (pressed);
    pressed.mouseDown (mouse::at (pressed, point, point, mouse::pressed ({})));
    pressed.mouseUp (mouse::at (pressed, point, point, {}));
    EXPECT_EQ (t.editor->tabs.getCurrentTabIndex(), 6);

    const auto image = probes::paintComponent (t.graph());

    for (int band = 0; band < 8; ++band)
    {
        const auto centre = t.handle (band).getBounds().getCentre();
        // Checking all eight handles shows both that the pressed band turned white and that no
        // other band is drawn as current.
        EXPECT_TRUE (probes::pixelIs (image, centre.x, centre.y, band == 6 ? juce::Colours::white : accentColour(), 0)) << band;
    }
}

TEST (DragHandle, DragsAreRecordedAsGesturesByTheHost)
{
    EditorUnderTest t;
    Gestures host;
    // The listener is declared after the editor fixture and so is destroyed before it. It has to
    // be removed at the end of the test, or the processor would keep a pointer to a dead object.
    t.processor->addListener (&host);

    auto& h = t.handle (1);
    const auto start = mouse::centreOf (h);

    // A press without movement changes nothing and opens no gesture.
    h.mouseDown (mouse::at (h, start, start, mouse::pressed ({})));
    h.mouseUp (mouse::at (h, start, start, {}));
    EXPECT_TRUE (host.events.empty());

    std::map<int, int> changes;
    mouse::drag (h, start, start + juce::Point<float> (25.0f, -15.0f));
    EXPECT_TRUE (host.changesInsideGestures (changes));
    EXPECT_GT (changes[indexOf (1, "_freq")], 0);
    EXPECT_GT (changes[indexOf (1, "_dBgain")], 0);
    // `count` looks the index up without adding it, whereas `[]` would insert a zero entry and
    // spoil later checks of the map's size.
    EXPECT_EQ (changes.count (indexOf (1, "_Q")), 0u);

    host.events.clear();
    changes.clear();
    // The first drag moved the handle, so the press point has to be taken again.
    const auto next = mouse::centreOf (h);
    mouse::drag (h, next, next + juce::Point<float> (0.0f, -30.0f), juce::ModifierKeys::ctrlModifier);
    EXPECT_TRUE (host.changesInsideGestures (changes));
    EXPECT_GT (changes[indexOf (1, "_Q")], 0);
    EXPECT_EQ (changes.size(), 1u);

    host.events.clear();
    changes.clear();
    mouse::doubleClick (h, mouse::centreOf (h));
    EXPECT_TRUE (host.changesInsideGestures (changes));
    // Resetting the gain has to reach the host as a single change in its own gesture; the presses
    // that make up the double click may add none.
    EXPECT_EQ (changes[indexOf (1, "_dBgain")], 1);
    EXPECT_EQ (changes.size(), 1u);

    // A handle that goes while its gesture is open closes it.
    host.events.clear();
    changes.clear();
    auto& other = t.handle (7);
    const auto from = mouse::centreOf (other);
    other.mouseDown (mouse::at (other, from, from, mouse::pressed ({})));
    other.mouseDrag (mouse::at (other, from + juce::Point<float> (-20.0f, 0.0f), from, mouse::pressed ({})));
    // No `mouseUp` is sent, so the end of the gesture can come only from closing the editor.
    // `other` refers to a handle of that editor and must not be used after this.
    t.close();
    EXPECT_TRUE (host.changesInsideGestures (changes));
    EXPECT_GT (changes[indexOf (7, "_freq")], 0);

    t.processor->removeListener (&host);
}

TEST (DragHandle, DragsStillMoveTheParametersAfterAStateRestore)
{
    EditorUnderTest t;

    t.set (EditorUnderTest::bandId (3, "_freq"), 2000.0f);
    t.set (EditorUnderTest::bandId (3, "_dBgain"), 6.0f);
    juce::MemoryBlock saved;
    t.processor->getStateInformation (saved);

    t.set (EditorUnderTest::bandId (3, "_freq"), 100.0f);
    t.set (EditorUnderTest::bandId (3, "_dBgain"), -9.0f);
    // The values written just before differ from the saved ones, so a handle still bound to the
    // old values would show up both in its position and in where the drag lands.
    t.processor->setStateInformation (saved.getData(), (int) saved.getSize());

    // The graph's timer re-binds the handle and moves it to the restored values.
    t.tick();
    auto& h = t.handle (3);
    EXPECT_EQ (h.getPosition(), juce::Point<int> (truncated (expectedLeft (2000.0)), truncated (expectedTop (6.0))));

    const auto start = mouse::centreOf (h);
    mouse::drag (h, start, start + juce::Point<float> (-30.0f, 20.0f));

    const auto centreX = scale::xOf (2000.0) - 30.0;
    const auto centreY = scale::yOf (6.0) + 20.0;
    EXPECT_NEAR (t.raw (EditorUnderTest::bandId (3, "_freq")).load(), scale::frequencyAt (centreX), scale::frequencyAt (centreX) * 1.0e-4);
    EXPECT_NEAR (t.raw (EditorUnderTest::bandId (3, "_dBgain")).load(), scale::gainAt (centreY), 0.006);

    // The restored tree holds what the drag wrote.
    juce::MemoryBlock after;
    t.processor->getStateInformation (after);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (after.getData(), (int) after.getSize());
    ASSERT_NE (xml, nullptr);
    // The element belongs to `xml` and is valid only as long as that lives. The null checks are
    // assertions because the lines after them dereference the pointers.
    auto* gain = xml->getChildByAttribute ("id", "EQ3_dBgain");
    ASSERT_NE (gain, nullptr);
    EXPECT_NEAR (gain->getDoubleAttribute ("value"), scale::gainAt (centreY), 0.006);
}

TEST (DragHandle, APressRightAfterARestoreWritesTheRestoredTree)
{
    // No timer tick between the restore and the press: the press re-binds.
    EditorUnderTest t;
    juce::MemoryBlock saved;
    t.processor->getStateInformation (saved);
    t.processor->setStateInformation (saved.getData(), (int) saved.getSize());

    auto& h = t.handle (0);
    const auto start = mouse::centreOf (h);
    mouse::drag (h, start, start + juce::Point<float> (0.0f, -44.0f));

    // The band is at 0 dB, so its corner is at 105 and its centre at 110; 44 pixels up puts the
    // centre at 66.
    EXPECT_NEAR (t.raw (EditorUnderTest::bandId (0, "_dBgain")).load(), scale::gainAt (105.0 + 5.0 - 44.0), 0.006);
    // Equal numbers would not prove the re-binding. This checks that the handle and the processor
    // share one underlying value, so that later writes reach the restored tree.
    EXPECT_TRUE (h.gainValue.refersToSameSourceAs (t.processor->gainValues[0]));
}

TEST (DragHandle, PaintingOnlyDraws)
{
    EditorUnderTest t;
    t.set (EditorUnderTest::bandId (2, "_freq"), 3000.0f);
    juce::MemoryBlock saved;
    t.processor->getStateInformation (saved);

    t.set (EditorUnderTest::bandId (2, "_freq"), 200.0f);
    t.tick();
    const auto before = t.handle (2).getBounds();

    Gestures host;
    t.processor->addListener (&host);

    // Right after a restore the handle is not yet re-bound: a paint neither
    // moves it nor writes anything.
    t.processor->setStateInformation (saved.getData(), (int) saved.getSize());
    // Whatever the restore itself reported is dropped here, so that an event found afterwards can
    // come only from the paint.
    host.events.clear();
    probes::paintComponent (*t.editor);

    EXPECT_TRUE (host.events.empty());
    EXPECT_EQ (t.handle (2).getBounds(), before);

    // The graph's timer moves it.
    t.tick();
    EXPECT_EQ (t.handle (2).getX(), truncated (expectedLeft (3000.0)));

    t.processor->removeListener (&host);
}

//==============================================================================
namespace
{
    /** A drag as a path of pointer offsets from the press point, in pixels. */
    struct DragCase
    {
        const char* name;
        // Offsets are measured from the press point and do not add up: { 13, 0 } followed by { 40,
        // 0 } ends 40 pixels to the right, not 53. The path needs at least one entry, because its
        // first and last are read without a check.
        std::vector<juce::Point<float>> path;
        // Whether the value differs once the drag is over, not whether it moved on the way. The
        // path that goes away and comes back has both false.
        bool movesFrequency, movesGain;
    };

    // GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
    // `DragCase`. It makes a failure show the case's name.
    void PrintTo (const DragCase& c, std::ostream* os) { *os << c.name; }

    /** Presses the handle at its centre, drags through `path` and lets go. */
    void dragAlong (DragHandle& h, const std::vector<juce::Point<float>>& path, juce::ModifierKeys mods = {})
    {
        const auto start = mouse::centreOf (h);
        h.mouseDown (mouse::at (h, start, start, mouse::pressed (mods)));

        for (const auto& offset : path)
            h.mouseDrag (mouse::at (h, start + offset, start, mouse::pressed (mods)));

        // The release repeats the last offset, so it brings no movement of its own.
        h.mouseUp (mouse::at (h, start + path.back(), start, mods));
    }

    // Stricter than `==`, which takes 0.0 and -0.0 as equal. A value that was converted to pixels
    // and back usually differs in its last bits, and this notices it where a tolerance would not.
    bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; }
}

class DragHandleMoves : public ::testing::TestWithParam<DragCase> {};

TEST_P (DragHandleMoves, ChangeOnlyWhatTheHandMovedByThePointersMovement)
{
    const auto& c = GetParam();

    struct Band { float frequency, gainDb; };

    for (const auto band : { Band { 1000.0f, 0.0f }, Band { 63.7f, 6.0f }, Band { 15100.0f, -11.3f } })
    {
        SCOPED_TRACE (juce::String (band.frequency) + " Hz, " + juce::String (band.gainDb) + " dB");

        EditorUnderTest t;
        t.setThroughTree (5, "_freq", band.frequency);
        t.setThroughTree (5, "_dBgain", band.gainDb);
        t.tick();

        auto& frequency = t.raw (EditorUnderTest::bandId (5, "_freq"));
        auto& gain = t.raw (EditorUnderTest::bandId (5, "_dBgain"));
        // Read back from the parameters rather than taken from the table, so that rounding to the
        // parameters' steps on the way in is not mistaken for an effect of the drag.
        const auto f0 = frequency.load(), g0 = gain.load();

        dragAlong (t.handle (5), c.path);

        const auto total = c.path.back();
        // The graph converts to the centre of a handle, from 0 to 430 across and 0 to 220 down,
        // while the handle's own functions give its corner, 5 pixels less. The limits matter for
        // the 15100 Hz band: it stands near 412.5, so 40 pixels to the right stop at 430.
        auto& graph = t.graph();

        // The untouched axis bit for bit; the moved one by the pointer's
        // movement on the graph's own scale (to the parameters' steps:
        // 0.001 Hz and 0.01 dB).
        if (c.movesFrequency)
        {
            // Within the graph: the centre stops at its edges.
            EXPECT_NEAR (graph.frequencyToX (frequency.load()), juce::jlimit (0.0f, 430.0f, graph.frequencyToX (f0) + total.x), 0.01);
        }
        else
        {
            // This also holds for the path that goes away and comes back: once the pointer is over
            // the press point again, the frequency has to be the starting one to the last bit.
            EXPECT_TRUE (sameBits (frequency.load(), f0)) << frequency.load() << " from " << f0;
        }

        if (c.movesGain)
        {
            // Rounding to 0.01 dB can shift the gain by 0.005 dB, which is about 0.023 pixels at
            // 220 pixels for 48 dB, hence the wider tolerance than for the frequency.
            EXPECT_NEAR (graph.gainToY (gain.load()), juce::jlimit (0.0f, 220.0f, graph.gainToY (g0) + total.y), 0.025);
        }
        else if (total.y == 0.0f && c.path.size() > 1 && c.path.front().y != 0.0f)
        {
            // Away and back: within 1e-4 of where it was.
            EXPECT_NEAR (gain.load(), g0, 1.0e-4f * juce::jmax (1.0f, std::abs (g0)));
        }
        else
        {
            EXPECT_TRUE (sameBits (gain.load(), g0)) << gain.load() << " from " << g0;
        }

        if (! c.movesFrequency && total.x == 0.0f && c.path.front().x != 0.0f)
        {
            EXPECT_NEAR (frequency.load(), f0, 1.0e-4f * f0);
        }

        // The handle stands on the band's new values, on whole pixels (the
        // parameters' steps may put a value on the other side of one).
        const auto corner = t.handle (5).getPosition().toFloat();
        EXPECT_NEAR (corner.x, t.handle (5).frequencyToX (frequency.load()), 1.0f);
        EXPECT_NEAR (corner.y, t.handle (5).gainToY (gain.load()), 1.0f);
    }
}

INSTANTIATE_TEST_SUITE_P (Drags, DragHandleMoves, ::testing::Values (
    DragCase { "straight up",        { { 0, -10 }, { 0, -20 }, { 0, -30 } },                false, true },
    DragCase { "straight down",      { { 0, 7 }, { 0, 19 } },                               false, true },
    DragCase { "sideways right",     { { 13, 0 }, { 40, 0 } },                              true, false },
    DragCase { "sideways left",      { { -3, 0 }, { -55, 0 } },                             true, false },
    DragCase { "diagonal",           { { -10, 7 }, { -25, 17 } },                           true, true },
    DragCase { "one pixel up",       { { 0, -1 } },                                         false, true },
    DragCase { "away and back",      { { 50, -40 }, { 90, -70 }, { 20, -10 }, { 0, 0 } },   false, false }));

TEST (DragHandle, APressAndReleaseInPlaceWritesNothing)
{
    EditorUnderTest t;
    // This frequency lies between two pixels, with its centre near 175.12, so a handle that wrote
    // back its drawn position would change the value.
    t.setThroughTree (2, "_freq", 333.3f);
    t.tick();

    Gestures host;
    t.processor->addListener (&host);
    const auto f0 = t.raw (EditorUnderTest::bandId (2, "_freq")).load();

    // A drag event that stays on the press point, as some systems send.
    dragAlong (t.handle (2), { { 0, 0 } });

    EXPECT_TRUE (host.events.empty());
    EXPECT_TRUE (sameBits (t.raw (EditorUnderTest::bandId (2, "_freq")).load(), f0));
    t.processor->removeListener (&host);
}

TEST (DragHandle, CtrlDragsStartFromTheQTheTabPageSet)
{
    // Q from the tab page's slider while the editor stays open, then a drag:
    // Ctrl held from the press, or pressed during the drag, Q starting from
    // the band's Q where Ctrl went down.
    struct Case
    {
        const char* name;
        double pageQ;
        bool ctrlAtPress;
        float plainDy, ctrlDy; // pointer movement without Ctrl, then with it
        float q;
    };

    // Only movement made with Ctrl down counts, at 24 / 220 per pixel. In the third case the 30
    // plain pixels leave Q at 8.0 and the 11 pixels up then add 1.2. In the last two, 20 + 12 and
    // 1.5 - 2.4 leave the range and stop at its ends.
    const Case cases[] {
        { "Ctrl from the press, up",         8.0,  true,   0.0f,  -22.0f,  8.0f + 2.4f },
        { "Ctrl after the press, one pixel", 8.0,  false,  0.0f,    1.0f,  8.0f - 24.0f / 220.0f },
        { "Ctrl after a plain drag",         8.0,  false, 30.0f,  -11.0f,  8.0f + 1.2f },
        { "up to the top of the range",     20.0,  true,   0.0f, -110.0f, 24.0f },
        { "down to the bottom of the range", 1.5,  false,  5.0f,   22.0f,  0.1f },
    };

    EditorUnderTest t;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // One editor serves all the cases, and a plain part of a drag moves the gain, so the band
        // is put back to 0 dB and the handle moved there before the next press.
        t.setThroughTree (1, "_dBgain", 0.0f);
        t.tick();
        // The synchronous notification runs the slider's listeners before the call returns, so the
        // parameter can be checked on the next line.
        t.page (1).qSlider.setValue (c.pageQ, juce::sendNotificationSync);
        ASSERT_NEAR (t.raw (EditorUnderTest::bandId (1, "_Q")).load(), c.pageQ, 1.0e-4);

        auto& h = t.handle (1);
        const auto start = mouse::centreOf (h);
        const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
        h.mouseDown (mouse::at (h, start, start, mouse::pressed (c.ctrlAtPress ? ctrl : juce::ModifierKeys())));

        auto pointer = start;

        if (c.plainDy != 0.0f)
        {
            pointer += juce::Point<float> (0.0f, c.plainDy);
            h.mouseDrag (mouse::at (h, pointer, start, mouse::pressed ({})));
        }

        // Taken after the plain part, which may move the gain, and before the first event with
        // Ctrl, which may not.
        const auto gainBeforeCtrl = t.raw (EditorUnderTest::bandId (1, "_dBgain")).load();

        pointer += juce::Point<float> (0.0f, c.ctrlDy);
        h.mouseDrag (mouse::at (h, pointer, start, mouse::pressed (ctrl)));
        h.mouseUp (mouse::at (h, pointer, start, ctrl));

        EXPECT_NEAR (t.raw (EditorUnderTest::bandId (1, "_Q")).load(), c.q, 1.0e-3f);
        EXPECT_TRUE (sameBits (t.raw (EditorUnderTest::bandId (1, "_dBgain")).load(), gainBeforeCtrl)) << "the Ctrl drag moved the gain";
    }
}

TEST (DragHandle, LettingGoOfCtrlMidDragMovesOnFromWhereTheHandleIs)
{
    EditorUnderTest t;
    t.setThroughTree (4, "_freq", 1000.0f);
    t.tick();

    auto& h = t.handle (4);
    const auto start = mouse::centreOf (h);
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);

    h.mouseDown (mouse::at (h, start, start, mouse::pressed (ctrl)));
    h.mouseDrag (mouse::at (h, start + juce::Point<float> (0.0f, -40.0f), start, mouse::pressed (ctrl)));
    // Ctrl is released at the height the pointer had reached. Had the plain part been measured
    // from the press point, the 40 pixels already spent on Q would now raise the gain as well.
    h.mouseDrag (mouse::at (h, start + juce::Point<float> (12.0f, -40.0f), start, mouse::pressed ({})));
    h.mouseUp (mouse::at (h, start + juce::Point<float> (12.0f, -40.0f), start, {}));

    // The plain part moved 12 pixels across and none up: the 40 pixels of the
    // Ctrl part went into Q, not into the gain.
    EXPECT_TRUE (sameBits (t.raw (EditorUnderTest::bandId (4, "_dBgain")).load(), 0.0f));
    EXPECT_NEAR (t.graph().frequencyToX (t.raw (EditorUnderTest::bandId (4, "_freq")).load()),
                 t.graph().frequencyToX (1000.0f) + 12.0f, 0.01);
    // 40 pixels up are worth 40 * 24 / 220 = 4.364, so Q ends at about 5.364 and the plain part
    // leaves it there.
    EXPECT_NEAR (t.raw (EditorUnderTest::bandId (4, "_Q")).load(), 1.0f + 40.0f / 220.0f * 24.0f, 1.0e-3f);
}
