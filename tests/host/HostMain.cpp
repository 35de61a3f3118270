#include "PluginHost.h"

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    // No JUCEApplication: without it Xlib would end the process on the first
    // X error when no window manager runs.
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    testing::InitGoogleTest (&argc, argv);
    const auto result = RUN_ALL_TESTS();

    // Unload the formats (and with them the hosted libraries) while JUCE still runs.
    releaseHostFormats();
    return result;
}
