#pragma once

#include "EditorWindow.h"

#include <gtest/gtest.h>

#include <vector>

/** How a plug-in's editor looks once its window shows it: its size and a
    few pixels in colours only the painted editor gives them. */
struct EditorLook
{
    struct Pixel
    {
        juce::Point<int> position;
        juce::Colour colour;
    };

    int width, height;
    std::vector<Pixel> pixels;

    /** True once the window shows the editor at its size, with every pixel in its colour. */
    bool isShownBy (const EditorWindow& window) const
    {
        const auto image = window.grab();

        if (! image.isValid() || image.getWidth() != width || image.getHeight() != height)
            return false;

        for (const auto& pixel : pixels)
            if (image.getPixelAt (pixel.position.x, pixel.position.y) != pixel.colour)
                return false;

        return true;
    }
};

/** Opens the plug-in's editor in a window of its own twice: each time it shows
    at its size, and closing it leaves no editor and no top-level window behind
    (a closed editor leaves the plug-in ready to open another). */
inline void expectEditorOpensAtItsSizeAndClosesCleanly (juce::AudioProcessor& instance, const EditorLook& look)
{
    ASSERT_TRUE (instance.hasEditor());
    const auto topLevelsBefore = juce::Desktop::getInstance().getNumComponents();

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round == 0 ? "first opening" : "second opening");

        EditorWindow window (instance);
        ASSERT_NE (window.editor(), nullptr);

        ASSERT_TRUE (EditorWindow::pumpUntil ([&] { return look.isShownBy (window); }, 10000))
            << "the editor never showed in its window";

        EXPECT_EQ (window.editor()->getWidth(), look.width);
        EXPECT_EQ (window.editor()->getHeight(), look.height);
        EXPECT_EQ (window.screenArea().getWidth(), look.width);
        EXPECT_EQ (window.screenArea().getHeight(), look.height);
        EXPECT_EQ (instance.getActiveEditor(), window.editor());

        window.close();
        EXPECT_EQ (instance.getActiveEditor(), nullptr);
        EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), topLevelsBefore);
        EditorWindow::pump (200);
    }
}
