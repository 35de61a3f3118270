#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Counts a component's repaint requests without a window: installed as the
    component's cached image, it sees every repaint() of the (visible)
    component and stops it there. Painting still goes to the component's own
    paint (its children are not painted). */
class RepaintCounter : public juce::CachedComponentImage
{
public:
    /** Installs a counter on the component, which owns it. */
    static RepaintCounter& attachTo (juce::Component& component)
    {
        auto* counter = new RepaintCounter (component);
        component.setCachedComponentImage (counter);
        counter->count = 0; // installing it repaints once
        return *counter;
    }

    int count = 0;

    void paint (juce::Graphics& g) override            { owner.paint (g); }
    bool invalidateAll() override                      { ++count; return false; }
    bool invalidate (const juce::Rectangle<int>&) override { ++count; return false; }
    void releaseResources() override                   {}

private:
    explicit RepaintCounter (juce::Component& c) : owner (c) {}

    juce::Component& owner;
};
