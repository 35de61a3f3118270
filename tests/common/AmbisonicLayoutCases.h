/*
 * Builds a table of input and output channel sets with the expected verdict, turns a case into the
 * layout object a processor can be asked about, and prints it readably in test messages.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <ostream>
#include <vector>

/** A main-bus layout offered by a host, and whether the plug-ins accept it. */
struct LayoutCase
{
    juce::AudioChannelSet input, output;
    bool accepted;

    juce::AudioProcessor::BusesLayout layout() const
    {
        juce::AudioProcessor::BusesLayout result;
        result.inputBuses.add (input);
        result.outputBuses.add (output);
        return result;
    }
};

/* GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
   LayoutCase. */
inline void PrintTo (const LayoutCase& c, std::ostream* os)
{
    *os << c.input.getDescription() << " -> " << c.output.getDescription();
}

/** Equal first- to third-order ambisonic layouts are accepted; nothing else. */
inline std::vector<LayoutCase> ambisonicLayoutCases()
{
    using Set = juce::AudioChannelSet;

    /* Order n has (n + 1) squared channels: 4, 9 and 16 for the accepted orders. The discrete sets
       of 16 and 4 match two of these counts, so a check by channel count alone would fail here. */
    return {
        { Set::ambisonic (1), Set::ambisonic (1), true },
        { Set::ambisonic (2), Set::ambisonic (2), true },
        { Set::ambisonic (3), Set::ambisonic (3), true },
        { Set::ambisonic (2), Set::ambisonic (3), false },
        { Set::ambisonic (3), Set::ambisonic (1), false },
        { Set::ambisonic (4), Set::ambisonic (4), false },
        { Set::ambisonic (0), Set::ambisonic (0), false },
        { Set::stereo(), Set::stereo(), false },
        { Set::discreteChannels (16), Set::discreteChannels (16), false },
        { Set::discreteChannels (4), Set::discreteChannels (4), false },
    };
}
