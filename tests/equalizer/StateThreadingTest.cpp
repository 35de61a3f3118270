// Saves and restores on host threads while the message thread re-points and
// writes the band Values, as JUCE's LV2 client does, also with an editor whose
// handle is being dragged and audio flowing. Run under ThreadSanitizer
// (scripts/sanitize.sh) these tests must report nothing; in a plain build they
// check that every saved block stays whole and that the Values end up bound.

#include "QuorrenfeldAudioProcessor.h"

#include "EditorUnderTest.h"
#include "WrapperTypeScope.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>

namespace
{
    juce::MemoryBlock stateWithGain (QuorrenfeldAudioProcessor& p, int band, float gainDb)
    {
        auto* parameter = p.parameters.getParameter ("EQ" + juce::String (band) + "_dBgain");
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (gainDb));

        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    /** The band-3 gain a saved block holds, or NaN when the block is not a
        whole state of this plug-in. */
    float savedGain (const juce::MemoryBlock& block)
    {
        const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());

        if (xml == nullptr || ! xml->hasTagName ("QuorrenfeldParams") || xml->getNumChildElements() != 41)
            return std::numeric_limits<float>::quiet_NaN();

        for (auto* child : xml->getChildIterator())
            if (child->getStringAttribute ("id") == "EQ3_dBgain")
                return (float) child->getDoubleAttribute ("value");

        return std::numeric_limits<float>::quiet_NaN();
    }

    /** Two host threads, as JUCE's LV2 client has them: one restores the two
        states in turn (the last restore is `second`'s, `rounds` being even),
        the other saves as often and hands every saved block to `checkSave`.
        `done` is raised once both are through. */
    class SaveAndRestoreThreads
    {
    public:
        SaveAndRestoreThreads (QuorrenfeldAudioProcessor& p, const juce::MemoryBlock& first, const juce::MemoryBlock& second,
                               int rounds, std::function<void (const juce::MemoryBlock&)> checkSave)
            : restorer ([this, &p, &first, &second, rounds]
              {
                  for (int i = 0; i < rounds; ++i)
                  {
                      const auto& block = (i % 2 == 0) ? first : second;
                      p.setStateInformation (block.getData(), (int) block.getSize());
                  }

                  finishOne();
              }),
              saver ([this, &p, rounds, check = std::move (checkSave)]
              {
                  for (int i = 0; i < rounds; ++i)
                  {
                      juce::MemoryBlock block;
                      p.getStateInformation (block);
                      check (block);
                  }

                  finishOne();
              })
        {
        }

        ~SaveAndRestoreThreads() { join(); }

        void join()
        {
            for (auto* thread : { &restorer, &saver })
                if (thread->joinable())
                    thread->join();
        }

        std::atomic<bool> done { false };

    private:
        void finishOne()
        {
            if (--running == 0)
                done = true;
        }

        // Before the threads, which use them from their first instruction.
        std::atomic<int> running { 2 };
        std::thread restorer, saver;
    };

    /** Runs the message loop until the flag is set. */
    void dispatchUntil (const std::atomic<bool>& done)
    {
        while (! done.load())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
}

TEST (QuorrenfeldStateThreads, SavesStayWholeWhileAnotherThreadRestoresAndTheEditorSideWrites)
{
    const WrapperTypeScope wrapper { juce::AudioProcessor::wrapperType_LV2 };
    QuorrenfeldAudioProcessor processor;

    const auto low = stateWithGain (processor, 3, -6.0f);
    const auto high = stateWithGain (processor, 3, 6.0f);

    std::atomic<int> brokenSaves { 0 }, foreignGains { 0 };

    SaveAndRestoreThreads host (processor, low, high, 300, [&] (const juce::MemoryBlock& block)
    {
        const auto gain = savedGain (block);

        if (std::isnan (gain))
            ++brokenSaves;
        else if (std::abs (std::abs (gain) - 6.0f) > 1.0e-3f)
            ++foreignGains;
    });

    // The message thread meanwhile re-points the Values (queued by the
    // restores) and, as a dragging handle would, reads and writes them.
    while (! host.done.load())
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

        const juce::ScopedLock lock (processor.parameterTreeLock);
        processor.frequencyValues[1] = (float) processor.frequencyValues[1].getValue() == 200.0f ? 300.0f : 200.0f;
    }

    host.join();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    EXPECT_EQ (brokenSaves.load(), 0);
    EXPECT_EQ (foreignGains.load(), 0);

    // The last restore set band 3 to +6 dB; the Values now follow that tree.
    const juce::ScopedLock lock (processor.parameterTreeLock);
    EXPECT_NEAR ((float) processor.gainValues[3].getValue(), 6.0f, 1.0e-4f);
    processor.gainValues[3] = -2.5f;
    EXPECT_NEAR (processor.parameters.getRawParameterValue ("EQ3_dBgain")->load(), -2.5f, 1.0e-4f);
}

TEST (QuorrenfeldStateThreads, ProcessorDestroyedRightAfterARestoreOffTheMessageThread)
{
    const WrapperTypeScope wrapper { juce::AudioProcessor::wrapperType_LV2 };

    juce::MemoryBlock state;
    {
        QuorrenfeldAudioProcessor source;
        state = stateWithGain (source, 5, 3.0f);
    }

    std::atomic<bool> done { false };

    // The host thread builds, restores and destroys at once, so that the
    // message thread's rebinding is queued, running or not yet started when
    // the processor goes.
    std::thread host ([&]
    {
        for (int i = 0; i < 60; ++i)
        {
            auto processor = std::make_unique<QuorrenfeldAudioProcessor>();

            for (int j = 0; j <= i % 3; ++j)
                processor->setStateInformation (state.getData(), (int) state.getSize());

            if (i % 2 == 1)
                std::this_thread::yield();

            processor.reset();
        }

        done = true;
    });

    dispatchUntil (done);
    host.join();
    SUCCEED();
}

TEST (QuorrenfeldStateThreads, EditorHandleDragsWhileOtherThreadsSaveRestoreAndProcess)
{
    const WrapperTypeScope wrapper { juce::AudioProcessor::wrapperType_LV2 };
    QuorrenfeldAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);

    const auto low = stateWithGain (processor, 3, -6.0f);
    const auto high = stateWithGain (processor, 3, 6.0f);

    std::unique_ptr<QuorrenfeldAudioProcessorEditor> editor (
        dynamic_cast<QuorrenfeldAudioProcessorEditor*> (processor.createEditor()));
    ASSERT_NE (editor, nullptr);

    std::atomic<int> brokenSaves { 0 };

    SaveAndRestoreThreads host (processor, low, high, 200, [&] (const juce::MemoryBlock& block)
    {
        if (std::isnan (savedGain (block)))
            ++brokenSaves;
    });
    const auto& done = host.done;

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (16, 256);
        juce::MidiBuffer midi;

        for (int block = 0; ! done.load(); ++block)
        {
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (0, i, 0.25f * (float) std::sin (0.05 * (block * 256 + i)));

            processor.processBlock (buffer, midi);
        }
    });

    // The message thread runs the queued re-bindings and both editor timers,
    // and drags band 3's handle back and forth, with and without Ctrl.
    auto& handle = *editor->graph->handles[3];
    int drags = 0;

    while (! done.load())
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        editor->timerCallback();
        editor->graph->timerCallback();

        const auto start = mouse::centreOf (handle);
        const auto up = (drags % 2 == 0) ? -1.0f : 1.0f;
        const auto mods = (drags % 3 == 0) ? juce::ModifierKeys (juce::ModifierKeys::ctrlModifier) : juce::ModifierKeys();
        mouse::drag (handle, start, start + juce::Point<float> (up * 7.0f, up * 9.0f), mods, 3);
        ++drags;
    }

    host.join();
    audio.join();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    EXPECT_EQ (brokenSaves.load(), 0);
    EXPECT_GT (drags, 0);

    // After the last restore the handle still moves its band, by 30 pixels' worth.
    editor->graph->timerCallback();
    const auto& gain = *processor.parameters.getRawParameterValue ("EQ3_dBgain");
    const auto before = gain.load();
    const auto down = before > 0.0f;
    const auto start = mouse::centreOf (handle);
    mouse::drag (handle, start, start + juce::Point<float> (0.0f, down ? 30.0f : -30.0f));
    EXPECT_NEAR (gain.load(), before + (down ? -1.0f : 1.0f) * 30.0f / 220.0f * 48.0f, 0.006f);

    editor.reset();
    EXPECT_FALSE (processor.analysersEnabled.load());
}
