/*
 * Maps a band's type and settings to the matching JUCE biquad design, after replacing bypassed
 * bands and limiting the frequency.
 */
#include "BandDesign.h"

#include <juce_dsp/juce_dsp.h>

std::array<float, 6> designBand (bool bypassed, int type, float frequency, float q,
                                 float linearGain, double sampleRate) noexcept
{
    using Design = juce::dsp::IIR::ArrayCoefficients<float>;

    // Gain 1 makes the shelf's numerator and denominator equal, so the signal passes unchanged
    // whatever the band's own settings are.
    if (bypassed)
        return Design::makeLowShelf (sampleRate, 1000.0f, 1.0f, 1.0f);

    // Below 40 kHz the top of the frequency range lies beyond Nyquist.
    const auto f = juce::jmin (frequency, 0.49f * (float) sampleRate);

    // f may now be lower than the requested frequency: at a 32 kHz sample rate, 20 kHz becomes
    // 15.68 kHz.
    switch (type)
    {
        case lowShelfBand:  return Design::makeLowShelf (sampleRate, f, q, linearGain);
        case highPassBand:  return Design::makeHighPass (sampleRate, f, q);
        case lowPassBand:   return Design::makeLowPass (sampleRate, f, q);
        case highShelfBand: return Design::makeHighShelf (sampleRate, f, q, linearGain);
        case bandPassBand:  return Design::makeBandPass (sampleRate, f, q);
        case notchBand:     return Design::makeNotch (sampleRate, f, q);
        case peakBand:
        default:            return Design::makePeakFilter (sampleRate, f, q, linearGain);
    }
}
