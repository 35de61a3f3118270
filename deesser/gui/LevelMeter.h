#pragma once

#include "gui/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A vertical bar meter for a level in dB against a scale with a tick every
    6 dB: 0 dB at the top edge, the floor at the bottom. The bar grows from the
    bottom, or hangs from the top when inverted (for gain reduction).

    Configured once after construction (the flags have no way back) and then
    fed through setLevels, which repaints only when the level changes.
*/
class LevelMeter : public juce::Component
{
public:
    LevelMeter();
    ~LevelMeter() override;

    void paint (juce::Graphics&) override;

    /** The level shown at the bottom edge; it takes effect with the next new
        level. A floor must lie below 0 dB: others would leave the meter without
        a range, and are ignored. */
    void setFloor (float newFloorDb);

    /** The bar hangs from the top edge. */
    void setInverted();

    /** The scale is drawn as dB labels instead of lines. */
    void setShowTickLabels();

    void setBarColour (juce::Colour newColour);
    void setTickColour (juce::Colour newColour);

    /** Shows a new level in dB; the same level again changes nothing. */
    void setLevels (float newLevelDb);

private:
    void drawScale (juce::Graphics&, float stepDb);

    juce::Colour tickColour = paletteBase();
    juce::Colour barColour = accentColour();
    float tickStepDb = 6.0f;
    float levelDb = -60.0f;
    float floorDb = -60.0f;

    /** 0 at or below the floor, 1 at 0 dB, above 1 for positive levels. */
    float levelProportion = 0.0f;

    bool showTickLabels = false;
    bool inverted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeter)
};
