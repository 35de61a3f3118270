#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** The steerable in-phase beam that mixes an ambisonic input (ACN, SN3D) into
    one detector channel. The fractional order x runs from 0 (channel 0 alone)
    to the maximum order; every beam has unit gain on its axis. */
class VirtualMic
{
public:
    explicit VirtualMic (int maximumOrder);

    /** Adds the beam of the input's channels 0 .. (ceil(x) + 1)^2 - 1 into
        channel 0 of `detector`, fading each channel's gain from the previous
        block's. Audio thread. */
    void process (const juce::AudioBuffer<float>& input, float azimuthDegrees, float elevationDegrees,
                  float fractionalOrder, juce::AudioBuffer<float>& detector) noexcept;

    /** Sets the gains for these parameters as the previous block's, so that the
        next process() with the same values mixes without a fade. */
    void update (float fractionalOrder, float azimuthDegrees, float elevationDegrees) noexcept;

private:
    float limitOrder (float fractionalOrder) const noexcept;
    void setFractionalOrder (float fractionalOrder) noexcept;
    float beamNormalisation() noexcept;

    int maxOrder;
    std::vector<float> weights;
    std::vector<float> previousGains;
    std::vector<float> previousWeights;
    std::vector<float> frontHarmonics;
    std::vector<float> gains;
    std::vector<float> channelWeights;
    std::vector<float> channelFrontHarmonics;
    std::vector<float> upperWeights;
    std::vector<float> lowerWeights;
    float lastFractionalOrder = -1.0f;

    // The parameters `gains` were last computed for.
    bool gainsAreCurrent = false;
    float gainsAzimuth = 0.0f, gainsElevation = 0.0f, gainsOrder = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VirtualMic)
};
