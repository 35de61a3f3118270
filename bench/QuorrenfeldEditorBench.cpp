#include "gui/QuorrenfeldAudioProcessorEditor.h"

#include "BenchmarkBlock.h"
#include "EightPeaks.h"
#include "TestSignals.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

// The editor's share of the message thread and its cost to the audio thread:
// one editor timer tick with both analyser frames waiting (period 33 ms), and
// processBlock with the editor open (feeding both analysers) against closed,
// run alternately in one process (--benchmark_enable_random_interleaving).
namespace
{
    using namespace benchmark_block;

    constexpr double timerPeriodSeconds = 0.033;

    bool initialiseJuce()
    {
        // The first benchmark's thread becomes JUCE's message thread. Never
        // shut down: benchmark_main's exit would otherwise run JUCE's shutdown
        // after other static objects are gone.
        static const auto* juce = []
        {
            juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
            return new juce::ScopedJuceInitialiser_GUI();
        }();

        return juce != nullptr;
    }

    /** Eight peaks at work, prepared, and its editor open or not. */
    struct EqualizerAtWork
    {
        explicit EqualizerAtWork (bool editorOpen = true)
        {
            eight_peaks::set (eq);
            eq.prepare (sampleRate, blockSize);

            if (editorOpen)
                editor.reset (dynamic_cast<QuorrenfeldAudioProcessorEditor*> (eq.processor->createEditor()));
        }

        // Before the processor: its parameter state starts a timer.
        const bool juceInitialised = initialiseJuce();
        EqualizerUnderTest eq;

        // Declared after the processor: destroyed first, as a host destroys them.
        std::unique_ptr<QuorrenfeldAudioProcessorEditor> editor;
    };

    /** A sine over noise on every channel. */
    juce::AudioBuffer<float> makeInput()
    {
        juce::AudioBuffer<float> input (numChannels, blockSize);
        juce::Random random (42);

        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < blockSize; ++i)
                input.setSample (channel, i, 0.3f * std::sin (0.07f * (float) i) + 0.1f * test_signals::halfNoise (random));

        return input;
    }

    /** Adds the seconds of its lifetime to a total. */
    struct Stopwatch
    {
        explicit Stopwatch (double& totalToAddTo) : total (totalToAddTo) {}
        ~Stopwatch() { total += juce::Time::getMillisecondCounterHiRes() * 0.001 - start; }

        double& total;
        const double start = juce::Time::getMillisecondCounterHiRes() * 0.001;
    };

    /** Mean time per iteration in percent of the editor timer's period. */
    double percentOfPeriod (double seconds, const benchmark::State& state)
    {
        return state.iterations() > 0 ? 100.0 * seconds / ((double) state.iterations() * timerPeriodSeconds) : 0.0;
    }

    void processBlocks (benchmark::State& state, bool editorOpen)
    {
        EqualizerAtWork work (editorOpen);
        auto& processor = *work.eq.processor;
        BlockFeed feed (makeInput());

        for (auto _ : state)
            feed ([&] (juce::AudioBuffer<float>& buffer)
            {
                work.eq.process (buffer);

                // The editor's timer takes every frame: each full fifo is handed
                // over (copied and padded), the analysers' costliest path.
                processor.preAnalyser.frameReady.store (false, std::memory_order_release);
                processor.postAnalyser.frameReady.store (false, std::memory_order_release);
            });

        setRealtimeCounter (state);
    }
}

static void ProcessBlockEditorClosed (benchmark::State& state) { processBlocks (state, false); }
static void ProcessBlockEditorOpen (benchmark::State& state)   { processBlocks (state, true); }

/** The two analyser feeds of one block alone, with every frame taken. */
static void AnalyserFeedsOfOneBlock (benchmark::State& state)
{
    SpectrumAnalyser pre (sampleRate), post (sampleRate);
    const auto input = makeInput();

    for (auto _ : state)
    {
        pre.pushSamples (input);
        post.pushSamples (input);
        pre.frameReady.store (false, std::memory_order_release);
        post.frameReady.store (false, std::memory_order_release);
        benchmark::ClobberMemory();
    }
}

static void EditorTimerTickWithBothFramesReady (benchmark::State& state)
{
    EqualizerAtWork work;
    auto& processor = *work.eq.processor;
    const auto input = makeInput();
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    double elapsed = 0.0;

    for (auto _ : state)
    {
        state.PauseTiming();

        // Two blocks make one frame per analyser (handed over by the sample after it).
        while (! (processor.preAnalyser.frameReady.load() && processor.postAnalyser.frameReady.load()))
        {
            buffer.makeCopyOf (input, true);
            work.eq.process (buffer);
        }

        state.ResumeTiming();
        const Stopwatch stopwatch (elapsed);
        work.editor->timerCallback();
    }

    state.counters["percentOf33ms"] = percentOfPeriod (elapsed, state);
}

/** The graph's own 33 ms tick: the eight handles follow their bands. */
static void GraphHandleTick (benchmark::State& state)
{
    EqualizerAtWork work;
    double elapsed = 0.0;

    for (auto _ : state)
    {
        const Stopwatch stopwatch (elapsed);
        work.editor->graph->timerCallback();
    }

    state.counters["percentOf33ms"] = percentOfPeriod (elapsed, state);
}

/** Painting the editor with live curves: all of it (`whole`), or only the
    graph's area, which is what each tick's repaint asks for. */
static void paintEditor (benchmark::State& state, bool whole)
{
    EqualizerAtWork work;
    auto& editor = work.editor;
    const auto input = makeInput();
    juce::AudioBuffer<float> buffer (numChannels, blockSize);

    for (int i = 0; i < 40; ++i)
    {
        buffer.makeCopyOf (input, true);
        work.eq.process (buffer);
        editor->timerCallback();
    }

    juce::Image image (juce::Image::RGB, editor->getWidth(), editor->getHeight(), true);
    double elapsed = 0.0;

    for (auto _ : state)
    {
        const Stopwatch stopwatch (elapsed);
        juce::Graphics g (image);

        if (! whole)
            g.reduceClipRegion (editor->graphBounds);

        editor->paintEntireComponent (g, false);
    }

    state.counters["percentOf33ms"] = percentOfPeriod (elapsed, state);
}

static void EditorPaintWhole (benchmark::State& state)      { paintEditor (state, true); }
static void EditorPaintGraphArea (benchmark::State& state)  { paintEditor (state, false); }

BENCHMARK (ProcessBlockEditorClosed);
BENCHMARK (ProcessBlockEditorOpen);
BENCHMARK (AnalyserFeedsOfOneBlock);
BENCHMARK (EditorTimerTickWithBothFramesReady)->Unit (benchmark::kMicrosecond);
BENCHMARK (GraphHandleTick)->Unit (benchmark::kMicrosecond);
BENCHMARK (EditorPaintGraphArea)->Unit (benchmark::kMicrosecond);
BENCHMARK (EditorPaintWhole)->Unit (benchmark::kMicrosecond);
