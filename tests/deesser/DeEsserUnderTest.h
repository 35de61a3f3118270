#pragma once

#include "TessarineAudioProcessor.h"

#include "ProcessorUnderTest.h"

/** A Tessarine processor on the two 16-channel buses, with parameter access
    by ID in real values. */
struct DeEsserUnderTest : ProcessorUnderTest<TessarineAudioProcessor, &TessarineAudioProcessor::valueTreeState>
{
};
