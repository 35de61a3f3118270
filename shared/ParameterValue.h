#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>

/** Reads a parameter's raw value on the audio thread. A host can hand a
    parameter a NaN or an infinity (through automation or a saved project);
    such a value never reaches the signal processing: it reads as the fallback.
*/
inline float readParameter (const std::atomic<float>* parameter, float fallback) noexcept
{
    const auto value = parameter->load (std::memory_order_relaxed);
    return std::isfinite (value) ? value : fallback;
}

/** A float parameter's default and limits, as its layout declares them. */
struct ParameterRange
{
    float fallback, minimum, maximum;

    static ParameterRange of (const juce::RangedAudioParameter& parameter)
    {
        const auto& range = parameter.getNormalisableRange();
        return { parameter.convertFrom0to1 (parameter.getDefaultValue()), range.start, range.end };
    }
};

/** As above, with the value kept inside the parameter's range as well: the
    raw value can be written past it from outside the parameter. */
inline float readParameter (const std::atomic<float>* parameter, ParameterRange range) noexcept
{
    return juce::jlimit (range.minimum, range.maximum, readParameter (parameter, range.fallback));
}
