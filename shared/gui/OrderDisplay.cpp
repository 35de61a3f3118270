/*
 * Decodes the logo and builds the number's font once, at construction, so that painting only draws
 * the two, the number last and so on top.
 */
#include "OrderDisplay.h"

#include "JuceCompat.h"

#include <BinaryData.h>

OrderDisplay::OrderDisplay()
    : OrderDisplay (BinaryData::QRVPluginslogo40x40_png, (size_t) BinaryData::QRVPluginslogo40x40_pngSize)
{
}

OrderDisplay::OrderDisplay (const void* logoData, size_t logoDataSize)
    : numberFont (compat::defaultFont (14.0f))
{
    // The stream reads the caller's memory without copying it (false), so the data must stay valid
    // until the decode below is done.
    juce::MemoryInputStream stream (logoData, logoDataSize, false);
    logo = juce::ImageFileFormat::loadFrom (stream);

    if (logo.isValid())
        logo.multiplyAllAlphas (0.8f);

    // A typeface of its own: nothing is shared with the look-and-feel.
    numberFont = compat::fontWithTypeface (juce::Typeface::createSystemTypefaceFor (BinaryData::boldFont_ttf,
                                                                                    (size_t) BinaryData::boldFont_ttfSize));
    // Set after the assignment, which replaces the whole font, its initial height of 14 included.
    numberFont.setHeight (25.0f);
}

OrderDisplay::~OrderDisplay() = default;

void OrderDisplay::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();

    // Stretched to the whole component; the aspect ratio is not kept.
    if (logo.isValid())
        g.drawImage (logo, bounds, juce::RectanglePlacement::stretchToFit, false);

    g.setFont (numberFont);
    g.setColour (juce::Colours::white);
    // With false, a number too wide for the bounds is not shortened to an ellipsis.
    g.drawText (juce::String (order), bounds, juce::Justification::centred, false);
}
