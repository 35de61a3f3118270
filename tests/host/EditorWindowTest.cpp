/*
 * Checks the window helper's screen reading against an editor whose pixels are known in advance. A
 * stub processor creates an editor painted in four flat colours; the tests show it through
 * EditorWindow, pump the message loop until a known colour appears on the X display, and then
 * compare pixels, areas and window counts. Pumping has to come before the pixel checks, because
 * the window is mapped and painted only as messages are handled. The clipping test needs no editor
 * and reads the screen directly.
 */
#include "EditorWindow.h"

#include <gtest/gtest.h>

namespace
{
    /** An editor of four coloured quarters, for reading the screen back. */
    struct QuartersEditor : juce::AudioProcessorEditor
    {
        explicit QuartersEditor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p)
        {
            setOpaque (true);
            // Has to be set here: the window copies the editor's size when it takes it in.
            setSize (120, 80);
        }

        void paint (juce::Graphics& g) override
        {
            // 120 x 80 gives w = 60 and h = 40, so the quarters meet at (60, 40) and, both sides
            // being even, cover the whole opaque editor.
            const auto w = getWidth() / 2, h = getHeight() / 2;
            g.setColour (juce::Colour (0xff102030)); g.fillRect (0, 0, w, h);
            g.setColour (juce::Colour (0xffe04010)); g.fillRect (w, 0, w, h);
            g.setColour (juce::Colour (0xff00ff80)); g.fillRect (0, h, w, h);
            g.setColour (juce::Colour (0xfffefdfc)); g.fillRect (w, h, w, h);
        }
    };

    struct QuartersProcessor : juce::AudioProcessor
    {
        const juce::String getName() const override                        { return "Quarters"; }
        void prepareToPlay (double, int) override                           {}
        void releaseResources() override                                    {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        double getTailLengthSeconds() const override                        { return 0.0; }
        bool acceptsMidi() const override                                   { return false; }
        bool producesMidi() const override                                  { return false; }
        // The caller owns the new editor; EditorWindow holds it in a unique_ptr and deletes it in
        // close().
        juce::AudioProcessorEditor* createEditor() override                 { return new QuartersEditor (*this); }
        bool hasEditor() const override                                     { return true; }
        int getNumPrograms() override                                       { return 1; }
        int getCurrentProgram() override                                    { return 0; }
        void setCurrentProgram (int) override                               {}
        const juce::String getProgramName (int) override                    { return {}; }
        void changeProgramName (int, const juce::String&) override          {}
        void getStateInformation (juce::MemoryBlock&) override              {}
        void setStateInformation (const void*, int) override                {}
    };
}

TEST (HelperEditorWindow, ReadsBackTheEditorsPixelsFromTheScreen)
{
    QuartersProcessor processor;
    EditorWindow window (processor, { 60, 50 });
    ASSERT_NE (window.editor(), nullptr);

    // Indexed [row][column], hence [y / 40][x / 60] below.
    const juce::Colour expected[2][2] { { juce::Colour (0xff102030), juce::Colour (0xffe04010) },
                                         { juce::Colour (0xff00ff80), juce::Colour (0xfffefdfc) } };

    const auto shown = [&]
    {
        // (90, 60) is the middle of the bottom right quarter, the last one painted.
        const auto image = window.grab();
        return image.isValid() && image.getPixelAt (90, 60) == expected[1][1];
    };

    ASSERT_TRUE (EditorWindow::pumpUntil (shown, 5000)) << "the window never appeared on the screen";

    // Physical pixels equal the editor's own only at a display scale of 1, which this test
    // therefore needs.
    EXPECT_EQ (window.screenArea(), juce::Rectangle<int> (60, 50, 120, 80));

    const auto image = window.grab();
    ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (120, 80));

    // Every pixel of each quarter, not just a probe: the grab must not be shifted or scaled.
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x)
            ASSERT_EQ (image.getPixelAt (x, y), expected[y / 40][x / 60]) << x << ", " << y;

    // An area in the editor's coordinates.
    const auto corner = window.grab ({ 55, 35, 10, 10 });
    // The area spans x 55 to 64 and y 35 to 44, across the meeting point, so each of its corners
    // lies in a different quarter.
    ASSERT_EQ (corner.getBounds(), juce::Rectangle<int> (10, 10));
    EXPECT_EQ (corner.getPixelAt (0, 0), expected[0][0]);
    EXPECT_EQ (corner.getPixelAt (9, 0), expected[0][1]);
    EXPECT_EQ (corner.getPixelAt (0, 9), expected[1][0]);
    EXPECT_EQ (corner.getPixelAt (9, 9), expected[1][1]);
}

TEST (HelperEditorWindow, ClosingDeletesTheEditorAndTakesTheWindowAway)
{
    QuartersProcessor processor;
    const auto topLevelsBefore = juce::Desktop::getInstance().getNumComponents();

    EditorWindow window (processor, { 60, 50 });
    ASSERT_NE (window.editor(), nullptr);
    EXPECT_EQ (processor.getActiveEditor(), window.editor());
    // Only the window counts as a top-level component; the editor is its child.
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), topLevelsBefore + 1);

    // Without this wait the last check could pass simply because nothing had been painted yet.
    ASSERT_TRUE (EditorWindow::pumpUntil ([&] { return window.grab().getPixelAt (0, 0) == juce::Colour (0xff102030); }, 5000));

    window.close();
    EXPECT_EQ (window.editor(), nullptr);
    EXPECT_EQ (processor.getActiveEditor(), nullptr);
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), topLevelsBefore);

    EditorWindow::pump (100);
    // Reads the spot where the editor's top left pixel was; grab() returns no pixels once the
    // editor is gone.
    EXPECT_NE (EditorWindow::grabScreen ({ 60, 50, 1, 1 }).getPixelAt (0, 0), juce::Colour (0xff102030));
}

TEST (HelperEditorWindow, GrabIsClippedToTheScreen)
{
    // Only x and y from 0 to 9 are on the screen, which leaves 10 x 10; the second area ends at
    // -11, so nothing remains to read.
    const auto image = EditorWindow::grabScreen ({ -10, -10, 20, 20 });
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (10, 10));
    EXPECT_FALSE (EditorWindow::grabScreen ({ -30, -30, 20, 20 }).isValid());
}
