#pragma once

#include "EqualizerUnderTest.h"

#include "gui/QuorrenfeldAudioProcessorEditor.h"

#include <cmath>
#include <cstdint>
#include <memory>

/** A Quorrenfeld processor with its editor, made through createEditor, and
    the synthetic input a headless test drives it with. */
struct EditorUnderTest : EqualizerUnderTest
{
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;

    explicit EditorUnderTest (bool prepared = true)
    {
        if (prepared)
            processor->prepareToPlay (sampleRate, blockSize);

        open();
    }

    ~EditorUnderTest() { close(); }

    void open()   { editor.reset (dynamic_cast<QuorrenfeldAudioProcessorEditor*> (processor->createEditor())); }
    void close()  { editor.reset(); }

    EqGraph& graph()                 { return *editor->graph; }
    DragHandle& handle (int band)    { return *editor->graph->handles[band]; }
    EqTabPage& page (int band)       { return *editor->pages[band]; }

    /** Both timers once, as the message loop would run them. */
    void tick()
    {
        editor->timerCallback();
        editor->graph->timerCallback();
    }

    /** Sets a band's value through the processor's Value, as the handles write:
        the tree and the parameter change at once. */
    void setThroughTree (int band, const char* suffix, float value)
    {
        const juce::ScopedLock lock (processor->parameterTreeLock);
        processor->parameters.getParameterAsValue (bandId (band, suffix)) = value;
    }

    /** Prepares the processor at another rate; the sines then play at it. */
    void prepareAt (double rate)
    {
        playRate = rate;
        processor->prepareToPlay (rate, blockSize);
    }

    /** Blocks of a sine on channel 0 (the other channels silent) through processBlock. */
    void playSine (float amplitude, double frequency, int numSamples)
    {
        juce::AudioBuffer<float> buffer (16, blockSize);

        for (int done = 0; done < numSamples; done += blockSize)
        {
            buffer.clear();
            const auto n = juce::jmin (blockSize, numSamples - done);
            buffer.setSize (16, n, false, false, true);

            for (int i = 0; i < n; ++i)
                buffer.setSample (0, i, amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency
                                                                      * (double) (samplesPlayed + i) / playRate));

            process (buffer);
            samplesPlayed += n;
        }
    }

    /** Plays the sine for the given number of analyser frames, ticking after each. */
    void playAndTick (float amplitude, double frequency, int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            playSine (amplitude, frequency, 1024);
            tick();
        }
    }

    std::int64_t samplesPlayed = 0;
    double playRate = sampleRate;

    // Declared after the processor: destroyed first, as a host destroys them.
    std::unique_ptr<QuorrenfeldAudioProcessorEditor> editor;
};

/** Mouse events as JUCE's mouse source delivers them: positions relative to
    the component where it stands at that moment. Points are given in the
    parent's coordinates (for a handle, the graph's). */
namespace mouse
{
    inline juce::MouseEvent at (juce::Component& target, juce::Point<float> point, juce::Point<float> pressPoint,
                                juce::ModifierKeys mods, int clicks = 1)
    {
        const auto origin = target.getPosition().toFloat();
        const auto now = juce::Time::getCurrentTime();

        return { juce::Desktop::getInstance().getMainMouseSource(), point - origin, mods,
                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                 &target, &target, now, pressPoint - origin, now, clicks, point != pressPoint };
    }

    inline juce::ModifierKeys pressed (juce::ModifierKeys mods)
    {
        return mods.withFlags (juce::ModifierKeys::leftButtonModifier);
    }

    /** The centre of a component, in its parent's coordinates. */
    inline juce::Point<float> centreOf (const juce::Component& c)
    {
        return c.getBounds().toFloat().getCentre();
    }

    /** A press at `from`, drag events in even steps to `to`, and the release. */
    inline void drag (juce::Component& target, juce::Point<float> from, juce::Point<float> to,
                      juce::ModifierKeys mods = {}, int steps = 4)
    {
        target.mouseDown (at (target, from, from, pressed (mods)));

        for (int i = 1; i <= steps; ++i)
            target.mouseDrag (at (target, from + (to - from) * ((float) i / (float) steps), from, pressed (mods)));

        target.mouseUp (at (target, to, from, mods));
    }

    /** Two clicks in place, delivered as JUCE does: the double click after the second release. */
    inline void doubleClick (juce::Component& target, juce::Point<float> point)
    {
        target.mouseDown (at (target, point, point, pressed ({})));
        target.mouseUp (at (target, point, point, {}));
        target.mouseDown (at (target, point, point, pressed ({}), 2));
        target.mouseUp (at (target, point, point, {}, 2));
        target.mouseDoubleClick (at (target, point, point, {}, 2));
    }
}

/** Where the graph puts a frequency and a level, from the scale alone:
    20 Hz to 20 kHz across `width`, +-24 dB over `height`. */
namespace scale
{
    inline double xOf (double frequency, double width = 430.0)  { return std::log (frequency / 20.0) / std::log (1000.0) * width; }
    inline double yOf (double gainDb, double height = 220.0)    { return height / 2.0 - height / 2.0 * gainDb / 24.0; }
    inline double frequencyAt (double x, double width = 430.0)  { return 20.0 * std::pow (1000.0, x / width); }
    inline double gainAt (double y, double height = 220.0)      { return (1.0 - 2.0 * y / height) * 24.0; }
}
