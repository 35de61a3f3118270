#pragma once

#include <array>

/** The equalizer's filter types, in the order of the band type parameter. */
enum BandType
{
    lowShelfBand = 0,
    highPassBand,
    peakBand,
    lowPassBand,
    highShelfBand,
    bandPassBand,
    notchBand
};

/** Biquad coefficients {b0, b1, b2, a0, a1, a2} of one band, in single
    precision, ready for juce::dsp::IIR::Coefficients<float>'s array assignment.

    A bypassed band gets a flat low shelf instead of the identity: the
    coefficient glide needs b2 and a2 non-zero. A type value outside the seven
    types designs a peak. High pass, low pass, band pass and notch ignore the
    gain. The frequency is held below the Nyquist frequency (at 0.49 times the
    sample rate), where the bilinear designs turn unstable.

    Used both on the audio thread and for the response curve, so that the
    curve shows exactly what the band filters run. Does not allocate.
*/
std::array<float, 6> designBand (bool bypassed, int type, float frequency, float q,
                                 float linearGain, double sampleRate) noexcept;
