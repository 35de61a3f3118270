/*
 * Mixes an ambisonic block into channel 0 of the detector as a beam of fractional order in a
 * chosen direction. process() limits the order, blends the order weights, recomputes the
 * normalised channel gains if the direction or order changed, and ramps each channel from the last
 * block's weight times gain to the new one. update() puts a beam in the place of that last block.
 * Weights must be set before beamNormalisation(), which reads them.
 */
#include "VirtualMic.h"

#include "SphericalHarmonics.h"
#include "dsp/AmbisonicOrder.h"

#include <cmath>
#include <limits>

namespace
{
    size_t channelCount (int order) noexcept
    {
        return (size_t) channelsForOrder (order);
    }

    // The tolerance of JUCE's addFromWithRamp: absolutely the smallest normal
    // float, relatively one epsilon.
    bool gainsMatch (float a, float b) noexcept
    {
        if (a == b)
            return true;

        const auto difference = std::abs (a - b);

        // An infinite difference would pass the relative test below, as infinity times epsilon is
        // still infinity.
        if (! std::isfinite (difference))
            return false;

        return difference <= std::numeric_limits<float>::min()
            || difference <= std::numeric_limits<float>::epsilon() * juce::jmax (std::abs (a), std::abs (b));
    }

    // The ramp stops one step short of endGain, where the next block takes over: 0 to 1 over 4
    // samples gives 0, 0.25, 0.5, 0.75. numSamples must be above 0, since the step divides by it.
    void addWithRamp (float* destination, const float* source, int numSamples, float startGain, float endGain) noexcept
    {
        if (gainsMatch (startGain, endGain))
        {
            if (! gainsMatch (startGain, 0.0f))
                juce::FloatVectorOperations::addWithMultiply (destination, source, startGain, numSamples);

            return;
        }

        const auto increment = (endGain - startGain) / (float) numSamples;

        for (int s = 0; s < numSamples; ++s)
        {
            destination[s] += startGain * source[s];
            startGain += increment;
        }
    }
}

VirtualMic::VirtualMic (int maximumOrder)
    : maxOrder (juce::jmax (0, maximumOrder))
{
    // Every vector at its largest size now: later resizes stay within capacity.
    const auto channels = channelCount (maxOrder);
    const auto orders = (size_t) maxOrder + 1;

    weights.resize (orders);
    previousGains.resize (channels);
    previousWeights.resize (orders);
    frontHarmonics.resize (channels);
    gains.resize (channels);
    channelWeights.resize (channels);
    channelFrontHarmonics.resize (channels);
    upperWeights.resize (orders);
    lowerWeights.resize (orders);

    computeSphericalHarmonics (0.0f, 0.0f, maxOrder, frontHarmonics);
    convertSn3dToN3d (frontHarmonics, maxOrder);
}

float VirtualMic::limitOrder (float fractionalOrder) const noexcept
{
    // Beyond [0, maxOrder] ceil (x) would index past the sized vectors.
    if (! std::isfinite (fractionalOrder))
        return 0.0f;

    return juce::jlimit (0.0f, (float) maxOrder, fractionalOrder);
}

// Blends the in-phase weights of the two whole orders around x. At x = 0.5, {1} of order 0 and {1,
// 1/3} of order 1 give {1, 1/6}. x must come from limitOrder().
void VirtualMic::setFractionalOrder (float x) noexcept
{
    // Before the early return: with an unchanged order the fade must start at the current weights,
    // not at those of an earlier block.
    previousWeights = weights;

    if (x == lastFractionalOrder)
        return;

    const auto whole = (int) std::floor (x);
    // At the maximum order there is none above to blend with, so the pair moves down by one: x = 3
    // of 3 gives orders 2 and 3 with fraction 1.
    const auto lowerOrder = whole == maxOrder ? maxOrder - 1 : whole;
    const auto fraction = whole == maxOrder ? 1.0f : x - (float) whole;
    const auto size = (size_t) (lowerOrder + 2);

    inPhaseWeights (lowerOrder + 1, upperWeights);
    inPhaseWeights (lowerOrder, lowerWeights);
    // Pads a zero weight for the top order, which the lower beam lacks.
    lowerWeights.resize (size);

    weights.resize (size);

    for (size_t k = 0; k < size; ++k)
        weights[k] = (1.0f - fraction) * lowerWeights[k] + fraction * upperWeights[k];

    previousWeights.resize (size);
    lastFractionalOrder = x;
}

// The beam's gain on its axis. The front can stand for each direction, since the squared harmonics
// of one order add up to the same value everywhere. For x = 1 the weights 1 and 1/3 give 1 + 3 / 3
// = 2.
float VirtualMic::beamNormalisation() noexcept
{
    const auto orders = (int) weights.size();
    const auto channels = (size_t) (orders * orders);

    for (size_t i = 0; i < channels; ++i)
    {
        channelWeights[i] = weights[(size_t) channelOrder ((int) i)];
        channelFrontHarmonics[i] = frontHarmonics[i];
    }

    auto norm = 0.0f;

    for (size_t i = 0; i < channels; ++i)
        norm += channelWeights[i] * channelFrontHarmonics[i] * channelFrontHarmonics[i];

    return norm;
}

void VirtualMic::process (const juce::AudioBuffer<float>& input, float azimuthDegrees, float elevationDegrees,
                          float fractionalOrder, juce::AudioBuffer<float>& detector) noexcept
{
    const auto x = limitOrder (fractionalOrder);
    const auto order = (int) std::ceil (x);
    const auto channels = channelCount (order);

    setFractionalOrder (x);
    previousGains.resize (channels);

    // The harmonics cost more than the mix: a beam that has not moved since
    // the last block keeps its gains.
    if (! (gainsAreCurrent && azimuthDegrees == gainsAzimuth && elevationDegrees == gainsElevation && x == gainsOrder))
    {
        computeSphericalHarmonics (azimuthDegrees, elevationDegrees, order, gains);
        convertSn3dToN3d (gains, order);

        const auto norm = beamNormalisation();

        for (size_t i = 0; i < channels; ++i)
            gains[i] /= norm;

        // The second conversion is on behalf of the input, whose SN3D channels need the same
        // factor. For a front beam at x = 1 the front channel gets 3 / 2, or 1/2 after its weight
        // of 1/3.
        convertSn3dToN3d (gains, order);

        gainsAreCurrent = true;
        gainsAzimuth = azimuthDegrees;
        gainsElevation = elevationDegrees;
        gainsOrder = x;
    }

    const auto numSamples = juce::jmin (input.getNumSamples(), detector.getNumSamples());
    const auto mixedChannels = juce::jmin ((int) channels, input.getNumChannels());

    if (detector.getNumChannels() > 0 && numSamples > 0)
    {
        auto* destination = detector.getWritePointer (0);

        for (int i = 0; i < mixedChannels; ++i)
        {
            const auto n = (size_t) channelOrder (i);
            const auto startGain = previousWeights[n] * previousGains[(size_t) i];
            const auto endGain = weights[n] * gains[(size_t) i];

            addWithRamp (destination, input.getReadPointer (i), numSamples, startGain, endGain);
        }
    }

    previousGains = gains;
}

// Fills previousGains and leaves the weights at this order; the next process() copies them to
// previousWeights, so both ends of its ramp agree.
void VirtualMic::update (float fractionalOrder, float azimuthDegrees, float elevationDegrees) noexcept
{
    gainsAreCurrent = false;

    const auto x = limitOrder (fractionalOrder);
    const auto order = (int) std::ceil (x);
    const auto channels = channelCount (order);

    computeSphericalHarmonics (azimuthDegrees, elevationDegrees, order, previousGains);
    convertSn3dToN3d (previousGains, order);
    convertSn3dToN3d (previousGains, order);

    setFractionalOrder (x);

    const auto norm = beamNormalisation();

    for (size_t i = 0; i < channels; ++i)
        previousGains[i] /= norm;
}
