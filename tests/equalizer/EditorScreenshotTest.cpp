// The editor pictured through its own Alt+S shortcut with a few band settings
// and a sine (over quiet noise) playing. With KELVRA_EQ_SCREENSHOTS set to a
// folder, the double-size pictures are kept there for looking at.

#include "EditorUnderTest.h"

#include "TemporaryHome.h"
#include "TestSignals.h"
#include "gui/Palette.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace
{
    // One test case: the settings to apply, the tab to show and the tone to play. `tab` also
    // decides which band's handle is expected to be white.
    struct Scenario
    {
        // Serves as test name suffix and as file name, so it must be unique and made of letters
        // and digits, as GoogleTest requires.
        const char* name;
        std::function<void (EditorUnderTest&)> setUp;
        int tab;
        double sineFrequency;
    };

    // Plays `frames` analyser frames of 1024 samples, as two blocks of 512, and ticks the editor
    // after each so the spectra follow. The noise is seeded, so runs get the same input.
    void playWithNoise (EditorUnderTest& t, double frequency, int frames)
    {
        juce::Random random (99);
        juce::AudioBuffer<float> buffer (16, 512);

        for (int frame = 0; frame < frames; ++frame)
        {
            for (int half = 0; half < 2; ++half)
            {
                // Only channel 0 is written below; clearing keeps the other 15 silent whatever the
                // previous process call left in the buffer.
                buffer.clear();

                for (int i = 0; i < 512; ++i)
                {
                    // Counting from samplesPlayed keeps the sine's phase continuous across blocks.
                    // The 48000 in the formula must equal EditorUnderTest::sampleRate, or the tone
                    // lands on another frequency.
                    const auto n = (double) (t.samplesPlayed + i);
                    buffer.setSample (0, i, 0.3f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * n / 48000.0)
                                                + 0.01f * test_signals::halfNoise (random));
                }

                t.process (buffer);
                t.samplesPlayed += 512;
            }

            t.tick();
        }
    }

    class EditorScreenshots : public ::testing::TestWithParam<Scenario>
    {
    protected:
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so no picture is
        // taken without the temporary home.
        void SetUp() override { ASSERT_TRUE (home.exists()); }

        juce::File screenshot (int scale) const
        {
            return home.folder().getChildFile ("Desktop/PluginScreenshots/Quorrenfeld_" + juce::String (scale) + ".png");
        }

        // GoogleTest constructs a fixture per test, so `home` exists before the body opens its
        // editor and outlives it.
        TemporaryHome home { "quorrenfeld-home-" };
    };

    std::string scenarioName (const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; }

    void setType (EditorUnderTest& t, int band, int type) { t.set (EditorUnderTest::bandId (band, "_type"), (float) type); }
}

TEST_P (EditorScreenshots, AltSSavesThePicturedEditor)
{
    const auto& scenario = GetParam();

    EditorUnderTest t;
    scenario.setUp (t);

    // 80 frames are 81920 samples, about 1.7 s at 48 kHz, which gives the smoothed spectra time to
    // settle.
    playWithNoise (t, scenario.sineFrequency, 80);
    t.editor->tabs.setCurrentTabIndex (scenario.tab);

    // Let the value-tree state bring host-side changes into the tree, as its
    // timer does, then one more tick for the handles.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (120);
    t.tick();

    // Calling keyPressed directly needs no keyboard focus; true means the editor consumed the
    // shortcut.
    ASSERT_TRUE (t.editor->keyPressed (juce::KeyPress ('s', juce::ModifierKeys::altModifier, 0)));

    for (int scale : { 2, 4, 8 })
    {
        const auto image = juce::ImageFileFormat::loadFrom (screenshot (scale));
        // A missing or unreadable file loads as an invalid image, so this also proves that the
        // picture was written. Scale 2 must give 900 by 1000 pixels.
        ASSERT_TRUE (image.isValid()) << scale;
        EXPECT_EQ (image.getWidth(), 450 * scale);
        EXPECT_EQ (image.getHeight(), 500 * scale);
    }

    // The current band's handle shows white in the picture, the others in the
    // accent colour. A handle on a corner shows only its quarter inside the graph.
    const auto picture = juce::ImageFileFormat::loadFrom (screenshot (2));
    const auto inside = t.editor->graphBounds.reduced (2);

    for (int band = 0; band < 8; ++band)
    {
        // Handle bounds are relative to the graph, so its position is added before clamping to the
        // inside and doubling for the scale. In EdgesAndCuts band 7 sits near (430, 220) in the
        // graph, thus (440, 230) in the editor; clamped to (438, 228), it is probed at (876, 456).
        const auto centre = inside.getConstrainedPoint (t.handle (band).getBounds().getCentre()
                                                        + t.editor->graphBounds.getPosition()) * 2;
        // Bypass makes no difference here: band 3, bypassed in two scenarios, must still show the
        // accent colour.
        const auto expected = band == scenario.tab ? juce::Colours::white : accentColour();
        EXPECT_EQ (picture.getPixelAt (centre.x, centre.y), expected) << band;
    }

    if (const auto* keep = std::getenv ("KELVRA_EQ_SCREENSHOTS"))
    {
        // juce::File expects an absolute path, so the variable should hold one.
        const juce::File folder (juce::String::fromUTF8 (keep));
        folder.createDirectory();
        EXPECT_TRUE (screenshot (2).copyFileTo (folder.getChildFile (juce::String (scenario.name) + "_2.png")));
    }
}

INSTANTIATE_TEST_SUITE_P (Bands, EditorScreenshots, ::testing::Values (
    Scenario { "DefaultBands", [] (EditorUnderTest&) {}, 0, 1000.0 },

    Scenario { "ShapedBands", [] (EditorUnderTest& editor)
    {
        setType (editor, 0, 0);
        editor.set (EditorUnderTest::bandId (0, "_freq"), 80.0f);
        editor.set (EditorUnderTest::bandId (0, "_dBgain"), 6.0f);
        editor.set (EditorUnderTest::bandId (2, "_freq"), 400.0f);
        editor.set (EditorUnderTest::bandId (2, "_dBgain"), -8.0f);
        editor.set (EditorUnderTest::bandId (2, "_Q"), 2.0f);
        // Band 4 is this scenario's current tab and the sine plays at the same 2500 Hz, so the
        // tone lies on the selected band.
        editor.set (EditorUnderTest::bandId (4, "_freq"), 2500.0f);
        editor.set (EditorUnderTest::bandId (4, "_dBgain"), 9.0f);
        editor.set (EditorUnderTest::bandId (4, "_Q"), 1.5f);
        setType (editor, 6, 4);
        editor.set (EditorUnderTest::bandId (6, "_freq"), 8000.0f);
        editor.set (EditorUnderTest::bandId (6, "_dBgain"), -4.5f);
        editor.bypass (3);
    }, 4, 2500.0 },

    Scenario { "EdgesAndCuts", [] (EditorUnderTest& editor)
    {
        // Bands 0 and 7 go to the ends of both scales, which puts their handles on the graph's
        // top-left and bottom-right corners and exercises the clamping in the pixel check.
        editor.set (EditorUnderTest::bandId (0, "_freq"), 20.0f);
        editor.set (EditorUnderTest::bandId (0, "_dBgain"), 24.0f);
        editor.set (EditorUnderTest::bandId (7, "_freq"), 20000.0f);
        editor.set (EditorUnderTest::bandId (7, "_dBgain"), -24.0f);
        setType (editor, 5, 6);
        editor.set (EditorUnderTest::bandId (5, "_freq"), 440.0f);
        editor.set (EditorUnderTest::bandId (5, "_Q"), 6.0f);
        setType (editor, 1, 1);
        editor.set (EditorUnderTest::bandId (1, "_freq"), 60.0f);
        editor.set ("outputGain", -6.0f);
        editor.bypass (3);
    }, 7, 440.0 }), scenarioName);
