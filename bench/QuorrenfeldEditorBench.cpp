#include "QuorrenfeldAudioProcessor.h"
#include "WrapperTypeScope.h"
#include "gui/QuorrenfeldAudioProcessorEditor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

// The editor's share of the message thread and its cost to the audio thread:
// one editor timer tick with both analyser frames waiting (period 33 ms), and
// processBlock with the editor open (feeding both analysers) against closed,
// run alternately in one process (--benchmark_enable_random_interleaving).
namespace
{
    constexpr int numChannels = 16;
    constexpr int blockSize = 512;
    constexpr double sampleRate = 48000.0;
    constexpr double timerPeriodSeconds = 0.033;

    void initialiseJuce()
    {
        // The first benchmark's thread becomes JUCE's message thread. Never
        // shut down: benchmark_main's exit would otherwise run JUCE's shutdown
        // after other static objects are gone.
        static const auto* juce = []
        {
            juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
            return new juce::ScopedJuceInitialiser_GUI();
        }();

        juce::ignoreUnused (juce);
    }

    /** Eight peaks at work and the output gain, as a mix would use them. */
    std::unique_ptr<QuorrenfeldAudioProcessor> makeProcessor()
    {
        auto processor = [] { const WrapperTypeScope wrapper; return std::make_unique<QuorrenfeldAudioProcessor>(); }();

        auto set = [&] (const juce::String& id, float value)
        {
            auto* parameter = processor->parameters.getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        };

        const float frequencies[] { 60.0f, 150.0f, 400.0f, 900.0f, 2000.0f, 4500.0f, 9000.0f, 15000.0f };

        for (int band = 0; band < 8; ++band)
        {
            const auto prefix = "EQ" + juce::String (band);
            set (prefix + "_freq", frequencies[band]);
            set (prefix + "_Q", 1.2f);
            set (prefix + "_dBgain", band % 2 == 0 ? 6.0f : -4.5f);
        }

        set ("outputGain", -3.0f);
        processor->prepareToPlay (sampleRate, blockSize);
        return processor;
    }

    /** A sine over noise on every channel. */
    juce::AudioBuffer<float> makeInput()
    {
        juce::AudioBuffer<float> input (numChannels, blockSize);
        juce::Random random (42);

        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < blockSize; ++i)
                input.setSample (channel, i, 0.3f * std::sin (0.07f * (float) i) + 0.1f * (random.nextFloat() - 0.5f));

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

    std::unique_ptr<QuorrenfeldAudioProcessorEditor> openEditor (QuorrenfeldAudioProcessor& processor)
    {
        return std::unique_ptr<QuorrenfeldAudioProcessorEditor> (
            dynamic_cast<QuorrenfeldAudioProcessorEditor*> (processor.createEditor()));
    }

    void processBlocks (benchmark::State& state, bool editorOpen)
    {
        initialiseJuce();
        auto processor = makeProcessor();
        auto editor = editorOpen ? openEditor (*processor) : nullptr;

        const auto input = makeInput();
        juce::AudioBuffer<float> buffer (numChannels, blockSize);
        juce::MidiBuffer midi;

        for (auto _ : state)
        {
            buffer.makeCopyOf (input, true);
            processor->processBlock (buffer, midi);

            // The editor's timer takes every frame: each full fifo is handed
            // over (copied and padded), the analysers' costliest path.
            processor->preAnalyser.frameReady.store (false, std::memory_order_release);
            processor->postAnalyser.frameReady.store (false, std::memory_order_release);

            benchmark::DoNotOptimize (buffer.getReadPointer (numChannels - 1));
            benchmark::ClobberMemory();
        }

        state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                         benchmark::Counter::kIsRate);
        editor.reset();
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
    initialiseJuce();
    auto processor = makeProcessor();
    auto editor = openEditor (*processor);

    const auto input = makeInput();
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;
    double elapsed = 0.0;

    for (auto _ : state)
    {
        state.PauseTiming();

        // Two blocks make one frame per analyser (handed over by the sample after it).
        while (! (processor->preAnalyser.frameReady.load() && processor->postAnalyser.frameReady.load()))
        {
            buffer.makeCopyOf (input, true);
            processor->processBlock (buffer, midi);
        }

        state.ResumeTiming();
        const Stopwatch stopwatch (elapsed);
        editor->timerCallback();
    }

    state.counters["percentOf33ms"] = percentOfPeriod (elapsed, state);
    editor.reset();
}

/** The graph's own 33 ms tick: the eight handles follow their bands. */
static void GraphHandleTick (benchmark::State& state)
{
    initialiseJuce();
    auto processor = makeProcessor();
    auto editor = openEditor (*processor);

    double elapsed = 0.0;

    for (auto _ : state)
    {
        const Stopwatch stopwatch (elapsed);
        editor->graph->timerCallback();
    }

    state.counters["percentOf33ms"] = percentOfPeriod (elapsed, state);
    editor.reset();
}

/** Painting the editor with live curves: all of it (`whole`), or only the
    graph's area, which is what each tick's repaint asks for. */
static void paintEditor (benchmark::State& state, bool whole)
{
    initialiseJuce();
    auto processor = makeProcessor();
    auto editor = openEditor (*processor);

    const auto input = makeInput();
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;

    for (int i = 0; i < 40; ++i)
    {
        buffer.makeCopyOf (input, true);
        processor->processBlock (buffer, midi);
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
    editor.reset();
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
