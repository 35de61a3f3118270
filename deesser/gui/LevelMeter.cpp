#include "LevelMeter.h"

LevelMeter::LevelMeter()
{
    setOpaque (true);
}

LevelMeter::~LevelMeter() = default;

void LevelMeter::setFloor (float newFloorDb)
{
    // Also refuses NaN. The proportion and the tick spacing divide by the floor.
    if (! (newFloorDb < 0.0f))
        return;

    floorDb = newFloorDb;
}

void LevelMeter::setInverted()
{
    levelDb = floorDb;
    inverted = true;
}

void LevelMeter::setShowTickLabels()
{
    showTickLabels = true;
}

void LevelMeter::setBarColour (juce::Colour newColour)
{
    barColour = newColour;
}

void LevelMeter::setTickColour (juce::Colour newColour)
{
    if (newColour == tickColour)
        return;

    tickColour = newColour;
    repaint();
}

void LevelMeter::setLevels (float newLevelDb)
{
    if (newLevelDb == levelDb)
        return;

    levelDb = newLevelDb;
    levelProportion = juce::jmax (0.0f, (levelDb - floorDb) / std::abs (floorDb));
    repaint();
}

void LevelMeter::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.brighter (0.1f));

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    // Above 0 dB the upright bar would start above the top edge and the hanging
    // one would get a negative height: both stop at the component's edges.
    const auto shown = juce::jmin (levelProportion, 1.0f);

    g.setColour (barColour);

    if (inverted)
        g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, w, (1.0f - shown) * h));
    else
        g.fillRect (juce::Rectangle<float> (0.0f, h - h * shown, w, h * shown));

    drawScale (g, tickStepDb);
}

void LevelMeter::drawScale (juce::Graphics& g, float stepDb)
{
    g.setColour (tickColour);

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto spacing = h / std::abs (floorDb) * stepDb;

    auto value = stepDb;

    // Accumulated, as the ticks are spaced; no tick at either edge.
    for (auto y = spacing; y < h; y += spacing)
    {
        if (showTickLabels)
        {
            g.setFont (11.0f);
            g.drawText ("- " + juce::String ((double) value, 0) + " -",
                        juce::Rectangle<float> (0.0f, (float) ((int) y - 7), w, 15.0f),
                        juce::Justification::centred, true);
            value += stepDb;
        }
        else
        {
            g.drawLine (0.0f, y, w, y, 1.0f);
        }
    }
}
