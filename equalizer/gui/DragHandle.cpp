#include "DragHandle.h"

#include "QuorrenfeldAudioProcessorEditor.h"

#include "gui/Palette.h"

#include <cmath>
#include <utility>

namespace
{
    constexpr float minQ = 0.1f;
    constexpr float maxQ = 24.0f;

    /** The Q change of a Ctrl-drag over the graph's whole height. */
    constexpr float qPerGraphHeight = 24.0f;

    // Indexed by Target, so the order must match that enum; band 0 with the first suffix gives
    // "EQ0_freq".
    constexpr const char* parameterSuffixes[] { "_freq", "_dBgain", "_Q" };
}

DragHandle::DragHandle (QuorrenfeldAudioProcessorEditor& ownerEditor)
    : logMinFrequency (std::log (20.0f)),
      logMaxFrequency (std::log (20000.0f)),
      logFrequencyRange (logMaxFrequency - logMinFrequency),
      responseRange (ownerEditor.eqProcessor.graphRange),
      editor (ownerEditor)
{
    // Q has no listener because it does not affect the marker's position. The listeners stay
    // registered when bindToBand re-points the Values.
    frequencyValue.addListener (this);
    gainValue.addListener (this);
}

DragHandle::~DragHandle()
{
    // A handle deleted in the middle of a drag would otherwise leave the host with an open
    // gesture.
    endGestures();

    // Dropping the last reference to a tree's value source unregisters it from
    // the tree: done here, under the lock, rather than by the members' destructors.
    const juce::ScopedLock lock (editor.eqProcessor.parameterTreeLock);
    // Listeners go before the re-pointing below: referTo notifies them at once, which would move
    // and repaint a handle that is being destroyed.
    frequencyValue.removeListener (this);
    gainValue.removeListener (this);

    for (auto* value : { &frequencyValue, &gainValue, &qValue })
        value->referTo (juce::Value());
}

//==============================================================================
float DragHandle::frequencyToX (float frequency) const noexcept
{
    const auto gw = (float) editor.graphBounds.getWidth();
    // On a graph 600 pixels wide, 200 Hz is a third of the way from 20 Hz to 20 kHz in logarithm:
    // centre at 200, left edge at 195 with a radius of 5.
    const auto x = (std::log (frequency) - logMinFrequency) / logFrequencyRange * gw - handleRadius;
    return juce::jmax (-handleRadius, juce::jmin (gw - handleRadius, x));
}

float DragHandle::gainToY (float gainDb) const noexcept
{
    const auto gh = (float) editor.graphBounds.getHeight();
    const auto y = gh * 0.5f - gh * 0.5f * gainDb / responseRange - handleRadius;
    return juce::jmax (-handleRadius, juce::jmin (gh - handleRadius, y));
}

float DragHandle::xToFrequency (float x) const noexcept
{
    // x is the centre here, not the left edge that frequencyToX returns, so callers add
    // handleRadius first.
    return std::exp (x * logFrequencyRange / (float) editor.graphBounds.getWidth() + logMinFrequency);
}

float DragHandle::yToGain (float y) const noexcept
{
    // Also takes the centre: the top edge gives +responseRange, the middle 0 dB and the bottom
    // edge -responseRange.
    return (1.0f - 2.0f * y / (float) editor.graphBounds.getHeight()) * responseRange;
}

void DragHandle::updatePosition()
{
    {
        // One lock spans both reads, so a thread that takes it to replace the tree cannot come
        // between frequency and gain.
        const juce::ScopedLock lock (editor.eqProcessor.parameterTreeLock);
        positionX = frequencyToX ((float) frequencyValue.getValue());
        positionY = gainToY ((float) gainValue.getValue());
    }

    // Truncated, not rounded: a centre on a half pixel stays left of it.
    setBounds ((int) positionX, (int) positionY, (int) handleSize, (int) handleSize);
}

void DragHandle::bindToBand()
{
    auto& processor = editor.eqProcessor;
    const auto band = (size_t) bandIndex;

    const juce::ScopedLock lock (processor.parameterTreeLock);

    // The tree may lag behind the parameters until the value-tree state's
    // timer flushes them: give it their current values before reading it.
    for (size_t i = 0; i < (size_t) numTargets; ++i)
    {
        const auto id = "EQ" + juce::String (bandIndex) + parameterSuffixes[i];
        rawValuesOfBand[i] = processor.parameters.getRawParameterValue (id);
        processor.parameters.getParameterAsValue (id) = rawValuesOfBand[i]->load();
        parametersOfBand[i] = processor.parameters.getParameter (id);
    }

    frequencyValue.referTo (processor.frequencyValues[band]);
    gainValue.referTo (processor.gainValues[band]);
    qValue.referTo (processor.qValues[band]);

    dragStartQ = (float) qValue.getValue();
}

void DragHandle::refreshValueBindings()
{
    auto& processor = editor.eqProcessor;
    const auto band = (size_t) bandIndex;

    const juce::ScopedLock lock (processor.parameterTreeLock);

    // Compares the sources, not the numbers they hold. Returning early also keeps the graph's
    // timer from writing the parameters into the tree on each tick.
    if (frequencyValue.refersToSameSourceAs (processor.frequencyValues[band])
        && gainValue.refersToSameSourceAs (processor.gainValues[band])
        && qValue.refersToSameSourceAs (processor.qValues[band]))
        return;

    bindToBand();
}

//==============================================================================
void DragHandle::mouseDown (const juce::MouseEvent& e)
{
    endGestures(); // a press whose release never arrived

    refreshValueBindings();
    anchorAt (pointerInGraph (e), e.mods.isCtrlDown());

    editor.tabs.setCurrentTabIndex (bandIndex);
}

void DragHandle::mouseDrag (const juce::MouseEvent& e)
{
    const auto pointer = pointerInGraph (e);
    const auto withCtrl = e.mods.isCtrlDown();

    // Ctrl pressed or let go: the other mode starts where the pointer last was,
    // from the values as they stand, so that neither value jumps.
    if (withCtrl != anchoredWithCtrl)
        anchorAt (lastPointer, withCtrl);

    lastPointer = pointer;
    const auto movement = pointer - anchorPointer;

    if (withCtrl)
    {
        const auto q = dragStartQ - movement.y / (float) editor.graphBounds.getHeight() * qPerGraphHeight;
        writeIfChanged (qTarget, juce::jmax (minQ, juce::jmin (maxQ, q)));
        return;
    }

    // The centre follows the pointer within the graph, so a drag sets 20 Hz to
    // 20 kHz and -responseRange to +responseRange dB.
    const auto gw = (float) editor.graphBounds.getWidth();
    const auto gh = (float) editor.graphBounds.getHeight();
    const auto x = juce::jlimit (0.0f, gw, frequencyToX (anchorFrequency) + handleRadius + movement.x);
    const auto y = juce::jlimit (0.0f, gh, gainToY (anchorGain) + handleRadius + movement.y);

    writeIfChanged (frequencyTarget, movement.x == 0.0f ? anchorFrequency
                                                        : juce::jlimit (minFrequency, maxFrequency, xToFrequency (x)));
    writeIfChanged (gainTarget, movement.y == 0.0f ? anchorGain : yToGain (y));

    updatePosition();
}

void DragHandle::mouseUp (const juce::MouseEvent&)
{
    endGestures();
}

void DragHandle::mouseDoubleClick (const juce::MouseEvent&)
{
    // JUCE delivers the double click after the second release: a gesture of its own.
    write (gainTarget, 0.0f);
    // No further release follows to close the gesture that the write has just opened.
    endGestures();
}

void DragHandle::paint (juce::Graphics& g)
{
    g.setColour (bandIndex == editor.tabs.getCurrentTabIndex() ? juce::Colours::white : accentColour());
    g.fillEllipse (0.0f, 0.0f, handleSize, handleSize);
}

void DragHandle::resized()
{
    handleSize = (float) getWidth();
    handleRadius = handleSize * 0.5f;
}

void DragHandle::valueChanged (juce::Value&)
{
    updatePosition();
    repaint();
}

//==============================================================================
juce::Value& DragHandle::valueFor (Target target) noexcept
{
    return target == frequencyTarget ? frequencyValue : target == gainTarget ? gainValue : qValue;
}

float DragHandle::currentValue (Target target) const noexcept
{
    // The parameter, not the tree: the tree lags behind it until the
    // value-tree state's timer flushes, for one after a tab page's slider moved.
    const auto* raw = rawValuesOfBand[(size_t) target];
    return raw != nullptr ? raw->load() : 0.0f;
}

void DragHandle::writeIfChanged (Target target, float newValue)
{
    if (newValue != currentValue (target))
        write (target, newValue);
}

void DragHandle::anchorAt (juce::Point<float> pointer, bool withCtrl)
{
    anchorPointer = lastPointer = pointer;
    anchoredWithCtrl = withCtrl;
    anchorFrequency = currentValue (frequencyTarget);
    anchorGain = currentValue (gainTarget);
    dragStartQ = currentValue (qTarget);
}

juce::Point<float> DragHandle::pointerInGraph (const juce::MouseEvent& e) const noexcept
{
    // Events come relative to the handle where it stands now; the graph's
    // coordinates stay put while the handle moves.
    return e.position + getPosition().toFloat();
}

void DragHandle::write (Target target, float newValue)
{
    const auto i = (size_t) target;

    // The flag allows one gesture per parameter until endGestures, however many drag events
    // arrive; a press without a drag opens none. The pointers are null until bindToBand has run.
    if (! gestureOpen[i] && parametersOfBand[i] != nullptr)
    {
        parametersOfBand[i]->beginChangeGesture();
        gestureOpen[i] = true;
    }

    const juce::ScopedLock lock (editor.eqProcessor.parameterTreeLock);
    valueFor (target) = newValue;
}

void DragHandle::endGestures()
{
    // The flag is cleared as it is read, so a repeated call does nothing. A set flag implies a
    // non-null pointer, because write checks it first.
    for (size_t i = 0; i < (size_t) numTargets; ++i)
        if (std::exchange (gestureOpen[i], false))
            parametersOfBand[i]->endChangeGesture();
}
