/*
 * Checks one band's page of the equalizer editor: where its children lie at a given size, how its
 * sliders write their values and how the type menu maps to the parameter. The layout test resizes
 * a bare EqTabPage through a table of sizes and compares its children with the expected
 * rectangles. The other tests take their pages from a whole editor, so sliders and menu work on
 * the processor's real parameters. No test here asks for a paint, so the bounds have to be right
 * from resizing alone.
 */
#include "EditorUnderTest.h"

#include <gtest/gtest.h>

namespace
{
    // The fields are filled by position in the table of cases: size first, then label and slider
    // for each of the three rows, then the fourth row from left to right. Reordering them silently
    // changes what the table means.
    struct PageLayout
    {
        int width, height;
        juce::Rectangle<int> gainLabel, gainSlider, frequencyLabel, frequencySlider, qLabel, qSlider, bypass, type;
    };

    // EXPECT rather than ASSERT lets one run report all misplaced children of a size. The message
    // gives the page size, so the child has to be told from the printed bounds.
    void expectLayout (const EqTabPage& page, const PageLayout& expected)
    {
        const std::pair<const juce::Component*, juce::Rectangle<int>> children[] {
            { &page.gainLabel, expected.gainLabel },           { &page.gainSlider, expected.gainSlider },
            { &page.frequencyLabel, expected.frequencyLabel }, { &page.frequencySlider, expected.frequencySlider },
            { &page.qLabel, expected.qLabel },                 { &page.qSlider, expected.qSlider },
            { &page.bypassButton, expected.bypass },           { &page.typeBox, expected.type } };

        for (const auto& [child, bounds] : children)
            EXPECT_EQ (child->getBounds(), bounds) << expected.width << " x " << expected.height;
    }
}

TEST (EqTabPage, LaysOutOnResizeAtAnySize)
{
    // Rows are a quarter of the full height; the fourth is cut short by the
    // 10-pixel bottom margin. Labels take 90 pixels, the menu 120.
    const PageLayout cases[] {
        { 428, 164, { 10, 0, 90, 41 }, { 100, 0, 318, 41 }, { 10, 41, 90, 41 }, { 100, 41, 318, 41 },
                    { 10, 82, 90, 41 }, { 100, 82, 318, 41 }, { 10, 123, 288, 31 }, { 298, 123, 120, 31 } },
        { 200, 100, { 10, 0, 90, 25 }, { 100, 0, 90, 25 }, { 10, 25, 90, 25 }, { 100, 25, 90, 25 },
                    { 10, 50, 90, 25 }, { 100, 50, 90, 25 }, { 10, 75, 60, 15 }, { 70, 75, 120, 15 } },
        // Narrower than 110: the labels take the whole inner width; narrower than 140: the menu the whole row.
        { 100, 164, { 10, 0, 80, 41 }, { 90, 0, 0, 41 }, { 10, 41, 80, 41 }, { 90, 41, 0, 41 },
                    { 10, 82, 80, 41 }, { 90, 82, 0, 41 }, { 10, 123, 0, 31 }, { 10, 123, 80, 31 } },
        { 130, 164, { 10, 0, 90, 41 }, { 100, 0, 20, 41 }, { 10, 41, 90, 41 }, { 100, 41, 20, 41 },
                    { 10, 82, 90, 41 }, { 100, 82, 20, 41 }, { 10, 123, 0, 31 }, { 10, 123, 110, 31 } },
        // Height 10 leaves no room for any row.
        { 428, 10, { 10, 0, 90, 0 }, { 100, 0, 318, 0 }, { 10, 0, 90, 0 }, { 100, 0, 318, 0 },
                   { 10, 0, 90, 0 }, { 100, 0, 318, 0 }, { 10, 0, 288, 0 }, { 298, 0, 120, 0 } },
    };

    // Worked example for 428 x 164: the 10-pixel side margins leave 408, so a slider gets 408 - 90
    // = 318 and the bypass button 408 - 120 = 288. A row is 164 / 4 = 41 high, and the fourth has
    // 164 - 10 - 123 = 31 left.
    EqTabPage page;

    // One page goes through all sizes, shrinking and growing, so a layout must follow from the new
    // size alone and keep nothing of the one before.
    for (const auto& c : cases)
    {
        page.setSize (c.width, c.height);
        expectLayout (page, c);
    }

    page.setSize (428, 0);

    // A JUCE rectangle is empty as soon as either side is zero, so the children may keep their
    // widths here.
    for (auto* child : page.getChildren())
        EXPECT_TRUE (child->getBounds().isEmpty());
}

TEST (EqTabPage, PagesBehindOtherTabsAreLaidOutWithoutBeingPainted)
{
    EditorUnderTest t;

    for (int band = 0; band < 8; ++band)
    {
        auto& page = t.page (band);
        EXPECT_EQ (page.getBounds(), juce::Rectangle<int> (1, 1, 428, 164)) << band;
        EXPECT_EQ (page.qSlider.getBounds(), juce::Rectangle<int> (100, 82, 318, 41)) << band;
        EXPECT_EQ (page.typeBox.getBounds(), juce::Rectangle<int> (298, 123, 120, 31)) << band;

        EXPECT_EQ (page.gainLabel.getText(), "Gain");
        EXPECT_EQ (page.frequencyLabel.getText(), "Frequency");
        EXPECT_EQ (page.qLabel.getText(), "Q");
        EXPECT_EQ (page.bypassButton.getButtonText(), "Bypass");
    }
}

TEST (EqTabPage, SlidersShowOneDecimalOrAWholeNumberNearZero)
{
    EditorUnderTest t;
    auto& page = t.page (2);

    struct Case
    {
        juce::Slider& slider;
        double value;
        const char* text;
    };

    // The switch to a whole number includes 0.1 itself: 0.1 gives "0" and 0.11 gives "0.1". Small
    // negative values must lose their sign too, and 23.96 must round up to "24.0" instead of being
    // cut off.
    const Case cases[] {
        { page.gainSlider, 0.0, "0 dB" },          { page.gainSlider, -0.05, "0 dB" },
        { page.gainSlider, 0.1, "0 dB" },          { page.gainSlider, -0.1, "0 dB" },
        { page.gainSlider, 0.11, "0.1 dB" },       { page.gainSlider, 3.5, "3.5 dB" },
        { page.gainSlider, -12.0, "-12.0 dB" },    { page.gainSlider, 23.96, "24.0 dB" },
        { page.frequencySlider, 1000.0, "1000.0 Hz" }, { page.frequencySlider, 20.0, "20.0 Hz" },
        { page.frequencySlider, 643.456, "643.5 Hz" },
        { page.qSlider, 0.1, "0" },                { page.qSlider, 0.12, "0.1" },
        { page.qSlider, 0.707, "0.7" },            { page.qSlider, 24.0, "24.0" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.slider.getTextFromValue (c.value), c.text) << c.value;

    // What the text box shows is the same form.
    t.setThroughTree (2, "_dBgain", -0.05f);
    EXPECT_EQ (page.gainSlider.getTextFromValue (page.gainSlider.getValue()), "0 dB");

    // A slider whose interval has no decimals shows whole numbers.
    Slider_1dp whole;
    // JUCE's slider derives its number of decimals from the interval, and 1.0 gives none.
    whole.setRange (0.0, 10.0, 1.0);
    whole.setTextValueSuffix (" x");
    EXPECT_EQ (whole.getTextFromValue (3.0), "3 x");
    EXPECT_EQ (whole.getTextFromValue (7.6), "8 x");
}

TEST (EqTabPage, TypeMenuListsTheSevenTypesInParameterOrder)
{
    EditorUnderTest t;
    auto& box = t.page (4).typeBox;

    const juce::StringArray names { "Low shelf", "High pass", "Peak/cut", "Low pass", "High shelf", "Band pass", "Notch" };
    ASSERT_EQ (box.getNumItems(), names.size());

    for (int i = 0; i < names.size(); ++i)
    {
        EXPECT_EQ (box.getItemText (i), names[i]);
        // JUCE's ComboBox keeps id 0 for "nothing selected", so an item's id is the parameter
        // value plus one.
        EXPECT_EQ (box.getItemId (i), i + 1);
    }

    EXPECT_EQ (box.getText(), "Peak/cut"); // the default type, 2

    // The synchronous notification makes the listeners run before the call returns, so the
    // parameter can be read on the next line. Id 7 stands for value 6.
    box.setSelectedId (7, juce::sendNotificationSync);
    EXPECT_EQ (t.raw (EditorUnderTest::bandId (4, "_type")).load(), 6.0f);

    // The way back: a parameter change has to move the menu, here from value 0 to the item with id
    // 1.
    t.set (EditorUnderTest::bandId (4, "_type"), 0.0f);
    EXPECT_EQ (box.getText(), "Low shelf");
}
