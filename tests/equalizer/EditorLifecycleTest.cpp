#include "EditorUnderTest.h"
#include "OrderDisplayFollowsInput.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

TEST (QuorrenfeldEditorLifecycle, OpensAndClosesTwiceWithAndWithoutAPreparedProcessor)
{
    for (auto prepared : { false, true })
    {
        EditorUnderTest t (prepared);

        for (int round = 0; round < 2; ++round)
        {
            if (round > 0)
                t.open();

            ASSERT_NE (t.editor, nullptr);
            EXPECT_TRUE (t.processor->analysersEnabled.load());

            t.playAndTick (0.5f, 440.0, 3);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

            t.close();
            EXPECT_FALSE (t.processor->analysersEnabled.load()) << prepared << " " << round;

            // Audio goes on without an editor and leaves the analysers alone.
            t.playSine (0.5f, 440.0, 4096);
            EXPECT_FALSE (t.processor->preAnalyser.frameReady.load());
        }
    }
}

TEST (QuorrenfeldEditorLifecycle, TabsShowThePagesWithoutOwningThem)
{
    EditorUnderTest t;
    juce::Component::SafePointer<EqTabPage> page (t.editor->pages[3]);

    // Removing the tabs leaves the pages to their one owner.
    t.editor->tabs.clearTabs();
    EXPECT_NE (page.getComponent(), nullptr);
    EXPECT_EQ (t.editor->pages.size(), 8);

    t.close();
    EXPECT_EQ (page.getComponent(), nullptr);
}

TEST (QuorrenfeldEditorLifecycle, ClosingWaitsForAFeedInProgress)
{
    EditorUnderTest t;
    auto& feeding = t.processor->analysersFeeding;

    // Stands in for an audio thread that saw analysersEnabled just before the
    // editor cleared it and is still pushing samples.
    feeding.store (true);
    std::atomic<bool> finished { false };

    std::thread audio ([&]
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        finished.store (true);
        feeding.store (false);
    });

    t.close();
    EXPECT_TRUE (finished.load());
    audio.join();
}

TEST (QuorrenfeldEditorLifecycle, ClosingWhileAudioRunsStaysClean)
{
    EditorUnderTest t;
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (16, 256);
        juce::MidiBuffer midi;
        juce::Random random (7);

        while (! stop.load())
        {
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (0, i, test_signals::halfNoise (random));

            t.processor->processBlock (buffer, midi);
            ++blocks;
        }
    });

    for (int round = 0; round < 20; ++round)
    {
        for (int i = 0; i < 5; ++i)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
            t.tick();
        }

        t.close();
        EXPECT_FALSE (t.processor->analysersEnabled.load());
        t.open();
    }

    stop.store (true);
    audio.join();
    EXPECT_GT (blocks.load(), 20);
}

TEST (QuorrenfeldEditorLifecycle, ANewEditorsSpectraStartSmoothingFromTheFloor)
{
    EditorUnderTest t;

    // Loud for a while, so that the smoothing memory is far from the floor.
    t.playAndTick (0.5f, 3000.0, 30);
    t.close();

    t.open();
    t.playSine (0.0f, 0.0, 1025); // one frame of silence, handed over by its 1025th sample
    t.tick();

    // Silence reads -160.206 dB; the first frame moves -100 dB towards it by
    // the weight of a 0.2 s time constant at 48 kHz.
    const auto alpha = 1.0 - std::exp (-1024.0 / (48000.0 * 0.2));
    const auto silenceDb = -100.0 - 20.0 * std::log10 (1024.0);
    const auto expected = (1.0 - alpha) * -100.0 + alpha * silenceDb;

    for (const auto bin : std::initializer_list<size_t> { 1, 64, 300, 511 })
    {
        EXPECT_NEAR (t.processor->preSpectrum[bin], expected, 0.01) << bin;

        // After the bands the silence may keep a rounding residue above the floor.
        EXPECT_LT (t.processor->postSpectrum[bin], -100.0 + 1.0e-3) << bin;
        EXPECT_GT (t.processor->postSpectrum[bin], expected - 0.01) << bin;
    }
}

TEST (QuorrenfeldEditorLifecycle, TimerPassesTheOrderAndKeepsSpectraWithoutNewFrames)
{
    EditorUnderTest t;
    t.playAndTick (0.5f, 1000.0, 4);

    std::vector<float> before (t.processor->preSpectrum.get(), t.processor->preSpectrum.get() + 1024);
    t.tick(); // no frame waits
    EXPECT_TRUE (std::equal (before.begin(), before.end(), t.processor->preSpectrum.get()));

    for (int order : { 1, 2, 3 })
    {
        t.processor->detectedOrder.store (order);
        t.tick();
        EXPECT_EQ (t.editor->orderDisplay.order, order);
    }
}

TEST (QuorrenfeldEditorLifecycle, OrderDisplayShowsANewInputOrderWithinAFewTicks)
{
    EditorUnderTest t;
    expectOrderDisplayFollowsTheInput (*t.editor, t.editor->orderDisplay, EditorUnderTest::blockSize,
                                       [&] (juce::AudioBuffer<float>& buffer) { t.process (buffer); },
                                       [&] { t.tick(); });
}
