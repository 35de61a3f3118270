#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Alt+S (key code 's' or 'S', the Alt modifier alone). */
juce::KeyPress screenshotKeyPress();

/** For an editor's keyPressed: on Alt+S saves the screenshots and returns true
    (the key is consumed); any other key returns false and travels on. */
bool handleScreenshotKey (const juce::KeyPress& key, juce::Component& editor, const juce::String& productName);

/** Saves the editor at two, four and eight times its size as PNG files in
    "PluginScreenshots" on the desktop: productName + "_2.png", "_4.png" and
    "_8.png". Reports only through juce::Logger, one line per file.

    Nothing is written unless the folder exists (a missing one is created) and
    all three files can be opened. Each image goes to a temporary sibling that
    replaces its file only when it was encoded, written and flushed in full,
    so a failed save leaves earlier screenshots as they were.
*/
void saveScreenshots (juce::Component& editor, const juce::String& productName);
