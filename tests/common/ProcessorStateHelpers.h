#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

/** Every host-visible parameter's normalised value, in host order. */
inline std::vector<float> snapshotParameters (juce::AudioProcessor& processor)
{
    std::vector<float> values;

    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());

    return values;
}

/** The processor's saved state, as a host asks for it. */
inline juce::MemoryBlock stateOf (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

/** Moves every parameter to a value of its own, away from its default. */
inline void scatterParameters (juce::AudioProcessor& processor, juce::Random& random)
{
    for (auto* parameter : processor.getParameters())
    {
        const auto steps = parameter->getNumSteps();
        auto value = random.nextFloat();

        if (steps > 1 && steps < 1000)
            value = (float) (1 + random.nextInt (steps - 1)) / (float) (steps - 1);

        parameter->setValueNotifyingHost (value);
    }
}

/** A binary state block in JUCE's format ("VC2!", length, text, zero) around
    the given XML text. */
inline juce::MemoryBlock binaryStateFromText (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356); // "VC2!"
    out.writeInt (0);
    out << xmlText;
    out.writeByte (0);
    out.flush();

    const auto length = (juce::uint32) (block.getSize() - 9);
    block.copyFrom (&length, 4, 4);
    return block;
}

/** State blocks that a processor must ignore: empty, truncated, garbage. */
inline std::vector<juce::MemoryBlock> unusableStateBlocks (const juce::MemoryBlock& goodBlock)
{
    std::vector<juce::MemoryBlock> blocks;

    blocks.emplace_back();                                                   // empty
    blocks.emplace_back (goodBlock.getData(), 8);                            // header only
    blocks.emplace_back (goodBlock.getData(), goodBlock.getSize() / 2);      // cut in the middle of the XML

    juce::MemoryBlock badMagic (goodBlock);
    static_cast<char*> (badMagic.getData())[0] = 'X';
    blocks.push_back (badMagic);

    juce::MemoryBlock negativeLength (goodBlock);
    const juce::int32 minusOne = -1;
    negativeLength.copyFrom (&minusOne, 4, 4);
    blocks.push_back (negativeLength);

    juce::Random random (1234);
    juce::MemoryBlock noise (4096);
    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = (char) random.nextInt (256);
    blocks.push_back (noise);

    blocks.push_back (binaryStateFromText ("<notXml"));
    blocks.push_back (binaryStateFromText ("just some text"));

    return blocks;
}
