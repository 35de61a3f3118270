#include "../shared/gui/PixelProbes.h"
#include "EditorWindowChecks.h"
#include "PluginHost.h"
#include "SibilantSource.h"

#include <gtest/gtest.h>

namespace
{
    PluginBundle tessarineVst3() { return builtBundle ("Tessarine", "VST3"); }

    const juce::Colour windowColour (0xff323232), panelColour (0xff424242);
    const juce::Colour levelGreen (0xff005b00), gainRed (0xffb60000);

    const juce::Rectangle<int> levelMeterArea (10, 10, 30, 360), gainMeterArea (310, 10, 30, 360);

    /** The window's colour beside the level meter and the panel's inside the de-esser panel. */
    const EditorLook editorLook { 350, 410, { { { 5, 5 }, windowColour }, { { 100, 134 }, panelColour } } };

    using probes::countOf;
    using probes::identical;
}

TEST (TessarineEditorWindow, OpensAtItsSizeAndClosesCleanly)
{
    const auto instance = loadPreparedPlugin (tessarineVst3());
    ASSERT_NE (instance, nullptr);
    ASSERT_NO_FATAL_FAILURE (expectEditorOpensAtItsSizeAndClosesCleanly (*instance, editorLook));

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
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    const auto instance = loadPreparedPlugin (tessarineVst3(), sampleRate, blockSize);
    ASSERT_NE (instance, nullptr);

    EditorWindow window (*instance);
    ASSERT_NE (window.editor(), nullptr);
    ASSERT_TRUE (EditorWindow::pumpUntil ([&] { return editorLook.isShownBy (window); }, 10000));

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
