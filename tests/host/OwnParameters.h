#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

/** A parameter as the processor declares it: its name, the step of its range
    in normalised terms (0 for the continuous, skewed ranges), and its range
    and default in real values. */
struct OwnParameter
{
    juce::String name;
    double normalisedStep;
    float minimum, maximum, defaultValue;

    /** The default in the linear terms of an LV2 host, which knows only the
        range's ends. */
    float linearDefault() const { return (defaultValue - minimum) / (maximum - minimum); }
};

/** Every parameter the product's processor declares, in its own order. */
inline std::vector<OwnParameter> ownParameters (const juce::String& product)
{
    if (product == "Tessarine")
        return { { "Virtual Mic Azimuth",   0.1 / 360.0,   -180.0f,   180.0f,     0.0f },
                 { "Virtual Mic Elevation", 0.1 / 180.0,    -90.0f,    90.0f,     0.0f },
                 { "Virtual Mic Focus",     1.0 / 100.0,      0.0f,   100.0f,     0.0f },
                 { "Band Centre Frequency", 1.0 / 13000.0, 1000.0f, 14000.0f,  5000.0f },
                 { "Band Width",            0.1 / 2.9,        0.1f,     3.0f,     1.0f },
                 { "Threshold",             0.1 / 90.0,     -90.0f,     0.0f,   -25.0f },
                 { "Ratio",                 0.1 / 19.0,       1.0f,    20.0f,     4.0f },
                 { "Attack Time",           0.1 / 245.0,      5.0f,   250.0f,    40.0f },
                 { "Release Time",          0.1 / 245.0,      5.0f,   250.0f,    40.0f },
                 { "Monitor",               1.0,              0.0f,     1.0f,     0.0f } };

    std::vector<OwnParameter> parameters { { "Output Gain", 0.1 / 48.0, -24.0f, 24.0f, 0.0f } };

    const float frequencies[] { 50.0f, 125.0f, 250.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f };

    for (int band = 1; band <= 8; ++band)
    {
        const auto n = juce::String (band);
        parameters.push_back ({ "EQ " + n + " frequency", 0.0, 20.0f, 20000.0f, frequencies[band - 1] });
        parameters.push_back ({ "EQ " + n + " gain", 0.01 / 48.0, -24.0f, 24.0f, 0.0f });
        parameters.push_back ({ "EQ " + n + " Q", 0.0, 0.1f, 24.0f, 1.0f });
        parameters.push_back ({ "EQ" + n + " type", 1.0 / 6.0, 0.0f, 6.0f, 2.0f });
        parameters.push_back ({ "EQ" + n + " bypass", 1.0, 0.0f, 1.0f, 0.0f });
    }

    return parameters;
}

/** The hosted parameter of the given name. */
inline juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (100) == name)
            return parameter;

    ADD_FAILURE() << "no parameter " << name;
    return nullptr;
}

/** The value a parameter keeps of a normalised value set from outside. */
inline float snapped (const OwnParameter& parameter, float value)
{
    if (parameter.normalisedStep <= 0.0)
        return value;

    return (float) (std::round (value / parameter.normalisedStep) * parameter.normalisedStep);
}
