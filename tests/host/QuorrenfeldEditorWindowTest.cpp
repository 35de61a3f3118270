/*
 * These tests open the equalizer's editor in a real window and check it by the colours of its
 * pixels, once at rest and once while a second thread keeps processing audio. The test's own
 * thread pumps the message loop and grabs the window; AudioThread calls processBlock on the same
 * instance and counts its blocks in atomics, which the test reads to see that audio keeps flowing.
 * The audio thread has to stop before the instance's resources are released.
 */
#include "../shared/gui/PixelProbes.h"
#include "EditorWindowChecks.h"
#include "PluginHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace
{
    PluginBundle quorrenfeldVst3() { return builtBundle ("Quorrenfeld", "VST3"); }

    const juce::Colour windowColour (0xff323232), panelColour (0xff424242), postSpectrumRed (0xffb60000);

    /** The graph's area in the editor. */
    const juce::Rectangle<int> graphArea (10, 10, 430, 220);

    /** The window's colour in the margin, the graph's black field and the band panel. */
    const EditorLook editorLook { 450, 500, { { { 5, 5 }, windowColour }, { { 100, 60 }, juce::Colours::black },
                                              { { 13, 300 }, panelColour } } };

    /** A host's audio thread: blocks of a 1 kHz sine on channel 0, about in
        real time, until stopped. */
    struct AudioThread
    {
        explicit AudioThread (juce::AudioPluginInstance& p) : processor (p), thread ([this] { run(); }) {}

        ~AudioThread() { stop(); }

        // Can be called more than once: the joinable check makes the destructor's call harmless
        // after an explicit stop. It returns only when the last processBlock has finished.
        void stop()
        {
            running = false;

            if (thread.joinable())
                thread.join();
        }

        void run()
        {
            juce::AudioBuffer<float> buffer (16, 512);
            juce::MidiBuffer midi;
            std::int64_t position = 0;

            while (running)
            {
                buffer.clear();

                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (0, i, 0.3f * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0
                                                                      * (double) (position + i) / 48000.0));

                processor.processBlock (buffer, midi);
                position += buffer.getNumSamples();

                // The sine peaks at 0.3 and each block holds more than ten of its periods, so a
                // block passed at about unity gain measures near 0.3, well over the 0.1 limit.
                const auto level = buffer.getMagnitude (0, 0, buffer.getNumSamples());

                if (std::isfinite (level) && level > 0.1f)
                    ++blocksWithSignal;
                else
                    ++blocksWithoutSignal;

                // A block lasts 512 / 48000 s, about 10.7 ms, so this pause keeps the thread near
                // real time.
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            }
        }

        juce::AudioPluginInstance& processor;
        std::atomic<bool> running { true };
        std::atomic<int> blocksWithSignal { 0 }, blocksWithoutSignal { 0 };
        // Declared last because members are initialised in this order: the thread starts running
        // at once and uses the processor, the flag and the counters.
        std::thread thread;
    };
}

TEST (QuorrenfeldEditorWindow, OpensAtItsSizeAndClosesCleanly)
{
    const auto instance = loadPreparedPlugin (quorrenfeldVst3());
    ASSERT_NE (instance, nullptr);
    ASSERT_NO_FATAL_FAILURE (expectEditorOpensAtItsSizeAndClosesCleanly (*instance, editorLook));

    instance->releaseResources();
}

TEST (QuorrenfeldEditorWindow, AudioFlowsWhileTheEditorShowsItsSpectrum)
{
    const auto instance = loadPreparedPlugin (quorrenfeldVst3());
    ASSERT_NE (instance, nullptr);

    // Declared after the instance and so destroyed before it: even when an assertion leaves the
    // test early, the thread is joined while the plug-in still exists.
    AudioThread audio (*instance);

    {
        EditorWindow window (*instance);
        ASSERT_NE (window.editor(), nullptr);
        ASSERT_TRUE (EditorWindow::pumpUntil ([&] { return editorLook.isShownBy (window); }, 10000));

        // The sine after the equalizer rises out of the floor: its spectrum's
        // red peak appears on the graph.
        EXPECT_TRUE (EditorWindow::pumpUntil ([&] { return probes::countOf (window.grab (graphArea), postSpectrumRed) > 60; }, 5000))
            << "no spectrum appeared while audio played";

        // Only growth of the counter matters here; 300 ms leaves time for more than twenty blocks.
        const auto whileOpen = audio.blocksWithSignal.load();
        EditorWindow::pump (300);
        EXPECT_GT (audio.blocksWithSignal.load(), whileOpen) << "audio stopped while the editor was open";

        // Closed while the audio thread runs on.
        window.close();
    }

    const auto afterClose = audio.blocksWithSignal.load();
    EditorWindow::pump (300);
    EXPECT_GT (audio.blocksWithSignal.load(), afterClose) << "audio stopped when the editor closed";

    // Joining first makes the counters final and ends all processing before releaseResources.
    audio.stop();
    // Not a single block may have dropped out, including those processed while the window opened
    // and closed.
    EXPECT_EQ (audio.blocksWithoutSignal.load(), 0);
    instance->releaseResources();
}
