#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Alt+S (key code 's' or 'S', the Alt modifier alone). */
juce::KeyPress screenshotKeyPress();

/** For an editor's keyPressed: on Alt+S saves the screenshots and returns true
    (the key is consumed); any other key returns false and travels on. */
bool handleScreenshotKey (const juce::KeyPress& key, juce::Component& editor, const juce::String& productName);

/** Saves the editor at two, four and eight times its size as PNG files in
    "PluginScreenshots" on the desktop: productName + "_2.png", "_4.png" and
    "_8.png". Reports only through juce::Logger: the three saved paths, or one
    "Failed to save screenshot." line naming the file or folder at fault.

    All three are saved or none: the images are encoded and written to hidden
    temporary siblings, and every existing target is checked to be replaceable,
    before any target changes. A move that fails while the files are replaced
    puts back the ones already replaced. Returns true when all three were saved.
*/
bool saveScreenshots (juce::Component& editor, const juce::String& productName);

/** Moves a file onto a path, replacing a file there, as juce::File::moveFileTo does. */
using ScreenshotFileMove = std::function<bool (const juce::File& from, const juce::File& to)>;

/** The same, with every move of a target, backup or temporary file made by `move`. */
bool saveScreenshots (juce::Component& editor, const juce::String& productName, const ScreenshotFileMove& move);
