/*
 * Turns frequencies and dB levels into pixels and keeps the curves as three paths, so that
 * painting only strokes what is already computed. updateCurves refills the paths and asks for a
 * repaint; paint lays them over the grid. The constructor binds one handle to each band, and
 * resized and the timer then put the handles in place. Curves and grid share one logarithmic
 * frequency axis, but the response and the spectra have separate dB scales.
 */
#include "EqGraph.h"

#include "QuorrenfeldAudioProcessorEditor.h"

#include "dsp/SpectrumAnalyser.h"
#include "gui/Palette.h"

#include <cmath>

// Members initialise in declaration order, so both logarithms exist before their difference, ln
// (20000 / 20) or about 6.91, is taken.
EqGraph::EqGraph (QuorrenfeldAudioProcessorEditor& ownerEditor)
    : logMinFrequency (std::log (20.0f)),
      logMaxFrequency (std::log (20000.0f)),
      logFrequencyRange (logMaxFrequency - logMinFrequency),
      responseRange (ownerEditor.eqProcessor.graphRange),
      editor (ownerEditor)
{
    for (int band = 0; band < editor.eqProcessor.numBands; ++band)
    {
        auto* handle = handles.add (new DragHandle (editor));
        addAndMakeVisible (handle);
        // The index has to be set before bindToBand, which picks the band by it; otherwise each
        // handle would bind to the default band 0.
        handle->bandIndex = band;
        handle->bindToBand();
    }

    // One line point per bin takes three path values.
    preSpectrumPath.preallocateSpace (3 * SpectrumAnalyser::frameSize);
    postSpectrumPath.preallocateSpace (3 * SpectrumAnalyser::frameSize);

    startTimer (33);
}

EqGraph::~EqGraph() = default;

//==============================================================================
float EqGraph::frequencyToX (float frequency) const noexcept
{
    // Needs a frequency above 0 and clamps nothing. 200 Hz is one of the three decades above 20
    // Hz, so at width 450 it lands at x = 150.
    return (std::log (frequency) - logMinFrequency) / logFrequencyRange * (float) getWidth();
}

float EqGraph::gainToY (float gainDb) const noexcept
{
    // With height 200 and a range of 20 dB, +5 dB gives 100 - 100 * 5 / 20 = 75.
    const auto halfHeight = (float) getHeight() * 0.5f;
    return halfHeight - halfHeight * gainDb / responseRange;
}

void EqGraph::updateCurves (std::vector<double> magnitudes, std::vector<float> logFrequencies,
                            const float* preSpectrum, const float* postSpectrum, double sampleRate)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    responsePath.clear();
    preSpectrumPath.clear();
    postSpectrumPath.clear();

    // The first point of each path starts it; every further point adds a line.
    auto addPoint = [] (juce::Path& path, bool first, float x, float y)
    {
        if (first)
            path.startNewSubPath (x, y);
        else
            path.lineTo (x, y);
    };

    for (size_t i = 0; i < magnitudes.size() && i < logFrequencies.size(); ++i)
    {
        const auto m = (float) magnitudes[i];
        // Zero, negative and NaN magnitudes fail the test and take the -100 dB floor, which keeps
        // their non-finite logarithms out of the path.
        const auto level = m > 0.0f ? juce::jmax (20.0f * std::log10 (m), -100.0f) : -100.0f;
        addPoint (responsePath, i == 0, (logFrequencies[i] - logMinFrequency) / logFrequencyRange * w, gainToY (level));
    }

    const auto binWidth = 1.0f / (float) SpectrumAnalyser::frameSize;

    // Bins 0 to 512, up to half the rate: the bins above mirror those below
    // and would show a sine a second time, at the rate minus its frequency.
    for (int bin = 0; bin <= SpectrumAnalyser::frameSize / 2; ++bin)
    {
        // Bin 0 counts as 1 Hz.
        const auto logFrequency = bin == 0 ? 0.0f : std::log ((float) bin * binWidth * (float) sampleRate);
        // Bin 0 lands about 0.43 widths left of the graph, so the curve enters from beyond the
        // edge.
        const auto x = (logFrequency - logMinFrequency) / logFrequencyRange * w;

        // At height 200, -20 dB gives y = 50 and -80 dB the bottom edge.
        addPoint (preSpectrumPath, bin == 0, x, -h * preSpectrum[bin] / spectrumRange);
        addPoint (postSpectrumPath, bin == 0, x, -h * postSpectrum[bin] / spectrumRange);
    }

    repaint();
}

//==============================================================================
void EqGraph::drawGrid (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto lineColour = juce::Colours::grey;
    const auto labelColour = juce::Colours::grey.brighter (0.8f);

    for (size_t i = 0; i < gridFrequencies.size(); ++i)
    {
        const auto x = frequencyToX (gridFrequencies[i]);
        g.setColour (lineColour);
        g.drawLine (x, 0.0f, x, h, 1.0f);
        g.setColour (labelColour);
        g.drawText (gridLabels[i], (int) x - 12, (int) h - 25, 25, 25, juce::Justification::centred, false);
    }

    for (const auto level : responseGridLevels)
    {
        const auto y = gainToY (level);
        g.setColour (lineColour);
        g.drawLine (0.0f, y, w, y, 1.0f);
        g.setColour (labelColour);
        g.drawText (juce::String (level), 0, (int) y - 12, 25, 25, juce::Justification::centred, false);
    }

    // No colour is set here: the text keeps the labelColour left by the loop above.
    for (const auto level : spectrumLabelLevels)
    {
        const auto y = -level * h / spectrumRange;
        g.drawText (juce::String (level), (int) w - 25, (int) y - 12, 25, 25, juce::Justification::centred, false);
    }
}

void EqGraph::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
    drawGrid (g);

    auto stroke = [&g] (const juce::Path& path, juce::Colour colour, float thickness, juce::PathStrokeType::JointStyle joint)
    {
        if (path.isEmpty())
            return;

        g.setColour (colour);
        g.strokePath (path, juce::PathStrokeType (thickness, joint, juce::PathStrokeType::butt));
    };

    // Later strokes cover earlier ones, so the response stays visible over both spectra.
    stroke (preSpectrumPath, juce::Colours::green.darker (0.4f), 1.25f, juce::PathStrokeType::curved);
    stroke (postSpectrumPath, juce::Colours::red.darker (0.4f), 2.0f, juce::PathStrokeType::curved);
    stroke (responsePath, accentColour(), 2.0f, juce::PathStrokeType::mitered);

    g.setColour (accentColour().brighter (0.75f));
    g.drawRect (getLocalBounds().toFloat(), 1.0f);
}

void EqGraph::resized()
{
    for (auto* handle : handles)
    {
        handle->setSize ((int) handleSize, (int) handleSize);
        handle->updatePosition();
    }
}

void EqGraph::timerCallback()
{
    for (auto* handle : handles)
    {
        // Re-binding comes first, so that updatePosition already reads the restored tree's values.
        handle->refreshValueBindings();
        handle->updatePosition();
        handle->repaint();
    }
}
