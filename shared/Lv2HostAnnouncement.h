#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Tells an LV2 host every parameter's current value.

    JUCE 7's LV2 client reports a parameter to the host only when it changes
    from the plug-in's side, so a host that shows the values the plug-in
    reports learns none of a new instance's values, nor those a restored state
    leaves where they were. Call this at the end of prepareToPlay and
    setStateInformation.

    Only under the LV2 client; under any other client it does nothing, so a
    VST3 host gets no extra edits. The client queues each report in a
    lock-free cache and writes it to its notification port in the next run,
    so the call may come from any thread but the audio thread: it takes the
    parameters' listener locks.
*/
void announceParameterValuesToLv2Host (juce::AudioProcessor& processor);
