#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

class QuorrenfeldAudioProcessorEditor;

/** One band's marker on the response graph: its centre stands at the band's
    frequency (across, logarithmic) and gain (up and down, +-responseRange dB).
    Dragging sets frequency and gain, dragging with Ctrl sets Q, a double click
    sets the gain to 0 dB, and every press selects the band's tab.

    A drag changes only what the hand moved: the new values come from the
    band's values where the drag (or its current mode, plain or Ctrl) began
    plus the pointer's movement since, in floating point. An axis the pointer
    has not moved along keeps its value exactly; the handle itself is drawn
    on whole pixels.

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

    /** The band's Q where the current Ctrl-drag began; before that, its Q when bound. */
    float dragStartQ = 1.0f;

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

    /** The band's value as the processor holds it now. */
    float currentValue (Target) const noexcept;

    /** Writes only a value that differs from the band's, so that an axis
        the pointer has not moved along opens no gesture. */
    void writeIfChanged (Target, float newValue);

    /** Starts the current mode of a drag at a pointer position (graph
        coordinates) from the band's current values. */
    void anchorAt (juce::Point<float> pointer, bool withCtrl);

    juce::Point<float> pointerInGraph (const juce::MouseEvent&) const noexcept;

    std::array<juce::RangedAudioParameter*, numTargets> parametersOfBand {};
    std::array<std::atomic<float>*, numTargets> rawValuesOfBand {};
    std::array<bool, numTargets> gestureOpen {};

    // Where the current mode of a drag began, and where the pointer was last.
    juce::Point<float> anchorPointer, lastPointer;
    float anchorFrequency = 1000.0f, anchorGain = 0.0f;
    bool anchoredWithCtrl = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DragHandle)
};
