/*
 * Turns a parameter tree into a binary block and back, by way of XML.
 */
#include "ParameterState.h"

namespace parameter_state
{
    void write (const juce::ValueTree& state, juce::MemoryBlock& destData)
    {
        // An invalid tree gives no XML, and destData is then left as it was.
        if (const auto xml = state.createXml())
            juce::AudioProcessor::copyXmlToBinary (*xml, destData);
    }

    juce::ValueTree read (const void* data, int sizeInBytes, const juce::Identifier& type)
    {
        // Null for a block without JUCE's header, which falls through to the invalid tree.
        if (const auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes))
            if (xml->hasTagName (type.toString()))
                return juce::ValueTree::fromXml (*xml);

        return {};
    }
}
