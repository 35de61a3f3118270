#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

class QuorrenfeldAudioProcessorEditor;

/** One band's marker on the response graph: its centre stands at the band's
    frequency (across, logarithmic) and gain (up and down, +-responseRange dB).
    Dragging sets frequency and gain, dragging with Ctrl sets Q, a double click
    sets the gain to 0 dB, and every press selects the band's tab.

    The handle reaches its band through three Values that share their sources
    with the processor's per-band Values, and so with the parameter tree. The
    tree is not thread-safe and the host may save or restore it from another
    thread: every read, write and re-pointing of these Values takes the
    processor's parameterTreeLock. Painting only draws; the position follows
    the Values in updatePosition. */
class DragHandle : public juce::Component,
                   private juce::Value::Listener
{
public:
    explicit DragHandle (QuorrenfeldAudioProcessorEditor&);
    ~DragHandle() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    void paint (juce::Graphics&) override;
    void resized() override;

    //==============================================================================
    /** Mappings between band values and the handle's top-left corner in graph
        coordinates; the positions are limited so that the centre stays on the graph. */
    float frequencyToX (float frequency) const noexcept;
    float gainToY (float gainDb) const noexcept;
    float xToFrequency (float x) const noexcept;
    float yToGain (float y) const noexcept;

    /** Writes the frequency (limited to minFrequency..maxFrequency), then the
        gain, that a centre at this point stands for. */
    void setValuesFromPosition (float centreX, float centreY);

    /** Moves the handle to its band's frequency and gain (the top-left corner
        truncated to whole pixels). */
    void updatePosition();

    /** Binds the Values to band bandIndex: the tree first takes the parameters'
        current values, then the Values refer to the processor's. */
    void bindToBand();

    /** Re-binds when the processor's Values have been re-pointed at a restored
        tree; otherwise does nothing. */
    void refreshValueBindings();

    //==============================================================================
    float positionX = 0.0f, positionY = 0.0f;

    juce::Value frequencyValue, gainValue, qValue;

    /** The band's Q when the last Ctrl-drag started; before that, its Q when bound. */
    float dragStartQ = 1.0f;

    juce::ComponentBoundsConstrainer constrainer;

    int bandIndex = 0;

    const float logMinFrequency, logMaxFrequency, logFrequencyRange;
    const float responseRange;

    float handleSize = 10.0f;
    float handleRadius = 5.0f;

    float minFrequency = 20.0f;
    float maxFrequency = 20000.0f;

    QuorrenfeldAudioProcessorEditor& editor;

private:
    void valueChanged (juce::Value&) override;

    /** The three parameters a handle writes, in the order of gestures and Values. */
    enum Target { frequencyTarget, gainTarget, qTarget, numTargets };

    /** Writes through the Value, opening the parameter's change gesture at the
        first write of a press, so that hosts record the drag as automation. */
    void write (Target, float newValue);
    void endGestures();

    juce::Value& valueFor (Target) noexcept;

    std::array<juce::RangedAudioParameter*, numTargets> parametersOfBand {};
    std::array<bool, numTargets> gestureOpen {};

    juce::ComponentDragger dragger;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DragHandle)
};
