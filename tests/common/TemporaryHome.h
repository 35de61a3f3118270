#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>

/** Points $HOME at a new, empty folder for its lifetime and deletes it
    afterwards, so that what a test makes JUCE write below the user's folders
    (the desktop, for one) lands where the test can look and cleans up after
    itself. The folder is named after the process: the test runner runs
    several test processes at once. */
class TemporaryHome
{
public:
    explicit TemporaryHome (const juce::String& prefix)
        : home (juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getNonexistentChildFile (prefix + juce::String ((int) getpid()), "", false))
    {
        created = home.createDirectory().wasOk();

        if (const auto* previous = std::getenv ("HOME"))
            previousHome = previous;

        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    ~TemporaryHome()
    {
        if (previousHome.has_value())
            setenv ("HOME", previousHome->c_str(), 1);
        else
            unsetenv ("HOME");

        home.deleteRecursively();
    }

    /** False when the folder could not be made. */
    bool exists() const noexcept { return created; }

    const juce::File& folder() const noexcept { return home; }

    TemporaryHome (const TemporaryHome&) = delete;
    TemporaryHome& operator= (const TemporaryHome&) = delete;

private:
    const juce::File home;
    bool created = false;
    std::optional<std::string> previousHome;
};
