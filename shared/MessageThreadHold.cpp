/*
 * Blocks the message thread for a teardown running on another thread.
 */
#include "MessageThreadHold.h"

void MessageThreadHold::hold() const noexcept
{
    // Asking without creating keeps a teardown from bringing up a message manager.
    const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    if (messageManager != nullptr && ! messageManager->isThisTheMessageThread())
        lock.enter();
}
