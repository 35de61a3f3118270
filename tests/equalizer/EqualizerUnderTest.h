#pragma once

#include "QuorrenfeldAudioProcessor.h"

#include "ProcessorUnderTest.h"

/** A Quorrenfeld processor on the two 16-channel buses, with parameter
    access by ID in real values and its bands by number. */
struct EqualizerUnderTest : ProcessorUnderTest<QuorrenfeldAudioProcessor, &QuorrenfeldAudioProcessor::parameters>
{
    static juce::String bandId (int band, const char* suffix) { return "EQ" + juce::String (band) + suffix; }

    struct Band
    {
        int type;
        float frequency, q, gainDb;
    };

    /** Sets a band and returns the values the processor reads. */
    Band setBand (int band, Band settings)
    {
        set (bandId (band, "_bypass"), 0.0f);
        return { (int) set (bandId (band, "_type"), (float) settings.type),
                 set (bandId (band, "_freq"), settings.frequency),
                 set (bandId (band, "_Q"), settings.q),
                 set (bandId (band, "_dBgain"), settings.gainDb) };
    }

    void bypass (int band, bool shouldBypass = true) { set (bandId (band, "_bypass"), shouldBypass ? 1.0f : 0.0f); }

    void bypassAllBands()
    {
        for (int band = 0; band < 8; ++band)
            bypass (band);
    }
};
