#pragma once

#include <juce_events/juce_events.h>

/** Keeps the message thread between messages while a processor is destroyed
    on another thread.

    JUCE's LV2 client destroys the processor on the host's thread while its own
    message thread runs on, and that thread may be inside the value-tree
    state's timer: stopping a timer does not wait for a callback already
    running. JUCE's Linux VST clients take the message-manager lock around
    their teardown for the same reason.

    The processor's destructor calls hold(); the lock goes with this member,
    so declare it before every member the message thread can reach. */
class MessageThreadHold
{
public:
    MessageThreadHold() = default;

    /** Waits until the message thread has finished what it is running and
        keeps it waiting. Does nothing on the message thread or without one. */
    void hold() const noexcept;

private:
    juce::MessageManager::Lock lock;

    JUCE_DECLARE_NON_COPYABLE (MessageThreadHold)
};
