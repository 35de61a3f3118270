#include "EditorWindow.h"
#include "PluginHost.h"
#include "SibilantSource.h"

#include <gtest/gtest.h>

namespace
{
    PluginBundle tessarineVst3()
    {
        for (const auto& bundle : builtBundles())
            if (bundle.product == "Tessarine" && bundle.format == "VST3")
                return bundle;

        return {};
    }

    const juce::Colour windowColour (0xff323232), panelColour (0xff424242);
    const juce::Colour levelGreen (0xff005b00), gainRed (0xffb60000);

    const juce::Rectangle<int> levelMeterArea (10, 10, 30, 360), gainMeterArea (310, 10, 30, 360);

    /** True once the plug-in's own window shows the editor: the window's
        colour beside the level meter and the panel's inside the de-esser panel. */
    bool showsTheEditor (const EditorWindow& window)
    {
        const auto image = window.grab();
        return image.isValid() && image.getWidth() == 350 && image.getHeight() == 410
            && image.getPixelAt (5, 5) == windowColour && image.getPixelAt (100, 134) == panelColour;
    }

    int countOf (const juce::Image& image, juce::Colour colour)
    {
        int n = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y) == colour)
                    ++n;

        return n;
    }

    bool identical (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return false;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    }
}

TEST (TessarineEditorWindow, OpensAtItsSizeAndClosesCleanly)
{
    const auto instance = loadPlugin (tessarineVst3());
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->hasEditor());
    instance->prepareToPlay (48000.0, 512);

    const auto topLevelsBefore = juce::Desktop::getInstance().getNumComponents();

    // Twice: a closed editor leaves the plug-in ready to open another.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round == 0 ? "first opening" : "second opening");

        EditorWindow window (*instance);
        ASSERT_NE (window.editor(), nullptr);

        ASSERT_TRUE (EditorWindow::pumpUntil ([&] { return showsTheEditor (window); }, 10000))
            << "the editor never showed in its window";

        EXPECT_EQ (window.editor()->getWidth(), 350);
        EXPECT_EQ (window.editor()->getHeight(), 410);
        EXPECT_EQ (window.screenArea().getWidth(), 350);
        EXPECT_EQ (window.screenArea().getHeight(), 410);
        EXPECT_EQ (instance->getActiveEditor(), window.editor());

        window.close();
        EXPECT_EQ (instance->getActiveEditor(), nullptr);
        EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), topLevelsBefore);
        EditorWindow::pump (200);
    }

    // The processor carries on after its editors are gone.
    juce::AudioBuffer<float> buffer (16, 512);
    SibilantSource (48000.0).fill (buffer);
    juce::MidiBuffer midi;
    instance->processBlock (buffer, midi);

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        EXPECT_TRUE (std::isfinite (buffer.getMagnitude (channel, 0, buffer.getNumSamples())));

    instance->releaseResources();
}

TEST (TessarineEditorWindow, MetersMoveWhileASibilantPlays)
{
    const auto instance = loadPlugin (tessarineVst3());
    ASSERT_NE (instance, nullptr);

    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    instance->prepareToPlay (sampleRate, blockSize);

    EditorWindow window (*instance);
    ASSERT_NE (window.editor(), nullptr);
    ASSERT_TRUE (EditorWindow::pumpUntil ([&] { return showsTheEditor (window); }, 10000));

    // At rest (nothing played yet) both bars are empty; a few ticks settle them.
    EditorWindow::pump (300);
    const auto levelAtRest = window.grab (levelMeterArea);
    const auto gainAtRest = window.grab (gainMeterArea);
    ASSERT_TRUE (levelAtRest.isValid());
    EXPECT_EQ (countOf (levelAtRest, levelGreen), 0);
    EXPECT_EQ (countOf (gainAtRest, gainRed), 0);

    // About a second and a half of sibilance, played in real time between the
    // message loop's turns, so that the editor's timer sees the levels rise.
    SibilantSource source (sampleRate);
    juce::AudioBuffer<float> buffer (16, blockSize);
    juce::MidiBuffer midi;

    for (int block = 0; block < 140; ++block)
    {
        source.fill (buffer);
        instance->processBlock (buffer, midi);
        EditorWindow::pump (10);
    }

    const auto meterShows = [&] (juce::Rectangle<int> area, juce::Colour bar, int minimumPixels)
    {
        return EditorWindow::pumpUntil ([&] { return countOf (window.grab (area), bar) >= minimumPixels; }, 3000);
    };

    // The detector level well above -40 dB, the gain more than 2 dB down.
    EXPECT_TRUE (meterShows (levelMeterArea, levelGreen, 30 * 120)) << "the detector-level bar did not rise";
    EXPECT_TRUE (meterShows (gainMeterArea, gainRed, 30 * 36)) << "the gain-reduction bar did not appear";
    EXPECT_FALSE (identical (window.grab (levelMeterArea), levelAtRest));
    EXPECT_FALSE (identical (window.grab (gainMeterArea), gainAtRest));

    window.close();
    instance->releaseResources();
}
