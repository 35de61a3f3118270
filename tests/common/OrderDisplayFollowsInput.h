#pragma once

#include "gui/OrderDisplay.h"

#include "../shared/gui/PixelProbes.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <functional>

/** Drives an open editor's processor with first-order, then third-order noise
    (the channels above the order silent), three blocks per timer tick, about
    the timer's 33 ms, and checks that the editor's order display shows each
    order within eight ticks: more than the detector's interval between
    measurements in either plug-in.

    The display is buffered to an image, so that it keeps its last picture
    until it is repainted, as an area of a window that nobody repaints keeps
    what it showed: a timer that changes the order without repainting leaves
    the old digit on screen. */
inline void expectOrderDisplayFollowsTheInput (juce::Component& editor, OrderDisplay& display, int blockSize,
                                               const std::function<void (juce::AudioBuffer<float>&)>& process,
                                               const std::function<void()>& tick)
{
    display.setBufferedToImage (true);
    const auto shown = [&] { return probes::paintComponent (editor).getClippedImage (display.getBounds()); };

    juce::Random random (7);
    juce::AudioBuffer<float> buffer (16, blockSize);

    const auto playAndTick = [&] (int order)
    {
        for (int ticks = 0; ticks < 8; ++ticks)
        {
            for (int block = 0; block < 3; ++block)
            {
                test_signals::fillOrderWithNoise (buffer, order, random, 0.5f);
                process (buffer);
            }

            tick();
        }
    };

    playAndTick (1);
    ASSERT_EQ (display.order, 1);
    const auto firstOrder = shown();

    playAndTick (3);
    EXPECT_EQ (display.order, 3);
    const auto thirdOrder = shown();
    EXPECT_FALSE (probes::identical (firstOrder, thirdOrder)) << "the display still shows the first order's digit";

    // What a new buffer, painted afresh, shows.
    display.setBufferedToImage (false);
    display.setBufferedToImage (true);
    EXPECT_TRUE (probes::identical (thirdOrder, shown()));
}
