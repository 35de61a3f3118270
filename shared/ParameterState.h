#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The saved state of both plug-ins: their parameter tree as JUCE's binary
    XML block ("VC2!", length, UTF-8 XML, terminating zero). */
namespace parameter_state
{
    /** Writes a copy of the tree (taken with copyState) into the block. */
    void write (const juce::ValueTree& state, juce::MemoryBlock& destData);

    /** The tree a block holds, or an invalid tree when the block is not such
        a block or its root tag is not `type` (letter case ignored, as
        juce::XmlElement::hasTagName compares). */
    juce::ValueTree read (const void* data, int sizeInBytes, const juce::Identifier& type);
}
