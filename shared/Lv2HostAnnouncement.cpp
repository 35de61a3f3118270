#include "Lv2HostAnnouncement.h"

void announceParameterValuesToLv2Host (juce::AudioProcessor& processor)
{
    // The client's type as createBusesProperties reads it: each client sets
    // it before it creates a processor.
    if (juce::PluginHostType::jucePlugInClientCurrentWrapperType != juce::AudioProcessor::wrapperType_LV2)
        return;

    // Only the listeners hear it: setting the value again could move it by a
    // rounding step in the trip through the normalised range.
    for (auto* parameter : processor.getParameters())
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
}
