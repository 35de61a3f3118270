#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

/** A processor's editor shown as a host shows it: in a top-level window of its
    own on the X display, so that a hosted plug-in's editor maps its own
    embedded window and paints it. Needs a display (run under xvfb-run).

    The X server's pixels are read back with XGetImage on the root window: a
    hosted editor's pixels live in the plug-in's own window, which no snapshot
    of the host's components shows.

    Windows of concurrent test processes would overlap on the one display, so
    the tests that use this helper belong to a suite whose name ends in
    "EditorWindow"; CMake runs those one at a time.
*/
class EditorWindow
{
public:
    /** Creates the editor (createEditorIfNeeded) and shows it with its top left
        corner at the given screen position. editor() is null when the
        processor has none. */
    explicit EditorWindow (juce::AudioProcessor& processor, juce::Point<int> topLeft = { 40, 40 });

    /** Closes the window when it is still open. */
    ~EditorWindow();

    juce::AudioProcessorEditor* editor() const noexcept  { return editorComponent.get(); }

    /** The editor's area on the screen in physical pixels, as XGetImage reads them. */
    juce::Rectangle<int> screenArea() const;

    /** The screen's pixels of an area of the editor, in the editor's coordinates
        (the whole editor when no area is given); an invalid image when there
        is no editor or the screen cannot be read. */
    juce::Image grab (juce::Rectangle<int> editorArea = {}) const;

    /** Deletes the editor and takes the window off the screen, as a host does
        when the user closes the plug-in window. */
    void close();

    //==============================================================================
    /** Runs the message loop for the given time: the hosted plug-in's events,
        timers and repaints arrive through it. */
    static void pump (int milliseconds);

    /** Pumps until the condition holds or the time is up; returns the
        condition's last result. */
    static bool pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds);

    /** The pixels of a screen area (physical pixels, clipped to the screen) as
        the X server shows them, as an RGB image; an invalid image when no
        display can be opened or its visual is not true colour. */
    static juce::Image grabScreen (juce::Rectangle<int> screenArea);

private:
    struct Window;

    std::unique_ptr<Window> window;
    std::unique_ptr<juce::AudioProcessorEditor> editorComponent;

    JUCE_DECLARE_NON_COPYABLE (EditorWindow)
};
