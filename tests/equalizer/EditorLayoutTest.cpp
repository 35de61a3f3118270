/*
 * Checks an open Quorrenfeld editor's layout, tabs, parameter indices for the host, slider colours
 * and painting. Every test builds its own EditorUnderTest, whose constructor prepares the
 * processor and opens the editor, so no state passes from one test to the next. The tab test has
 * to run the message loop for its clicks to arrive, and the paint test renders the editor into
 * images. Bounds, band count and parameter order are written out as literals, so a deliberate
 * change to the editor must be repeated here.
 */
#include "EditorUnderTest.h"

#include "../shared/gui/PixelProbes.h"

#include "gui/Palette.h"

#include <gtest/gtest.h>

TEST (QuorrenfeldEditorLayout, OpensAtItsFixedSizeWithEveryChildInPlace)
{
    EditorUnderTest t;
    auto& e = *t.editor;

    EXPECT_TRUE (t.processor->hasEditor());
    EXPECT_EQ (e.getWidth(), 450);
    EXPECT_EQ (e.getHeight(), 500);
    EXPECT_FALSE (e.isResizable());

    // These are editor coordinates, which holds only together with the parent check below, since
    // getBounds is relative to the parent. Rows are 5 pixels apart: the graph ends at 10 + 220 =
    // 230, the tabs run from 235 to 430, the gain row from 435 to 460.
    const std::pair<juce::Component*, juce::Rectangle<int>> expected[] {
        { e.graph.get(),         { 10, 10, 430, 220 } },
        { &e.tabs,               { 10, 235, 430, 195 } },
        { &e.outputGainLabel,    { 10, 435, 50, 25 } },
        { &e.outputGainSlider,   { 60, 435, 380, 25 } },
        { &e.orderDisplay,       { 10, 465, 30, 30 } },
    };

    for (const auto& [child, bounds] : expected)
    {
        EXPECT_EQ (child->getBounds(), bounds) << child->getName();
        EXPECT_EQ (child->getParentComponent(), &e);
        EXPECT_TRUE (child->isVisible());
    }

    EXPECT_EQ (e.graphBounds, e.graph->getBounds());
    EXPECT_EQ (e.panelBounds, e.tabs.getBounds());

    // The order display lies inside the 40-pixel title strip.
    EXPECT_TRUE (juce::Rectangle<int> (0, 460, 450, 40).contains (e.orderDisplay.getBounds()));

    EXPECT_EQ (e.outputGainLabel.getText(), "Gain");
    EXPECT_EQ (e.outputGainSlider.getTextValueSuffix(), " dB");
    // An absent property reads as a void var, which casts to false, so this also fails if the flag
    // was never set.
    EXPECT_TRUE ((bool) e.outputGainSlider.getProperties()["FromCentre"]);
}

TEST (QuorrenfeldEditorLayout, OneTransparentTabPerBandNumberedFromOne)
{
    EditorUnderTest t;
    auto& tabs = t.editor->tabs;

    // Fatal on a mismatch, because the loop below indexes tabs and pages by eight bands.
    ASSERT_EQ (tabs.getNumTabs(), 8);
    EXPECT_EQ (tabs.getOrientation(), juce::TabbedButtonBar::TabsAtBottom);

    // The bar lies at the bottom of the panel.
    const auto bar = tabs.getTabbedButtonBar().getBounds();
    EXPECT_EQ (bar.getBottom(), tabs.getHeight());
    EXPECT_EQ (bar.getWidth(), tabs.getWidth());

    for (int band = 0; band < 8; ++band)
    {
        EXPECT_EQ (tabs.getTabNames()[band], juce::String (band + 1));
        // The comparison covers alpha as well as the grey: alpha 0 is what makes the tab
        // transparent.
        EXPECT_EQ (tabs.getTabBackgroundColour (band), juce::Colour (0x00424242));
        EXPECT_EQ (tabs.getTabContentComponent (band), t.editor->pages[band]);
    }
}

TEST (QuorrenfeldEditorLayout, ClickingATabShowsThatBandsPage)
{
    EditorUnderTest t;
    auto& tabs = t.editor->tabs;
    EXPECT_EQ (tabs.getCurrentTabIndex(), 0);

    // Tab 0 is current at the start, so it comes last, where clicking it is a real change.
    for (auto band : { 3, 7, 0 })
    {
        tabs.getTabbedButtonBar().getTabButton (band)->triggerClick();
        // triggerClick only posts a message; without running the loop the tab would not have
        // changed yet.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);

        EXPECT_EQ (tabs.getCurrentTabIndex(), band);

        for (int other = 0; other < 8; ++other)
        {
            const auto* page = t.editor->pages[other];
            // A page counts as shown only if it is visible and also a child of the tabs. Comparing
            // with `other == band` demands this of the current page and forbids it for the other
            // seven.
            EXPECT_EQ (page->isVisible() && page->getParentComponent() == &tabs, other == band) << other;
        }
    }
}

TEST (QuorrenfeldEditorLayout, EveryControlReportsTheParameterItIsBoundTo)
{
    EditorUnderTest t;
    auto& e = *t.editor;

    // The index the host sees must name the parameter the attachment binds.
    auto idAt = [&] (int index) -> juce::String
    {
        // The base parameter class has no paramID, hence the cast. An index of -1 yields a null
        // pointer from the array and so an empty ID, which makes the comparison fail instead of
        // crashing.
        if (auto* p = dynamic_cast<juce::RangedAudioParameter*> (t.processor->getParameters()[index]))
            return p->paramID;
        return {};
    };

    EXPECT_EQ (idAt (e.getControlParameterIndex (e.outputGainSlider)), "outputGain");

    for (int band = 0; band < 8; ++band)
    {
        auto& page = *e.pages[band];
        const std::pair<juce::Component*, const char*> controls[] {
            { &page.frequencySlider, "_freq" }, { &page.gainSlider, "_dBgain" }, { &page.qSlider, "_Q" },
            { &page.typeBox, "_type" }, { &page.bypassButton, "_bypass" } };

        for (const auto& [control, suffix] : controls)
            EXPECT_EQ (idAt (e.getControlParameterIndex (*control)), EditorUnderTest::bandId (band, suffix));

        EXPECT_EQ (e.getControlParameterIndex (page.gainLabel), -1);
        EXPECT_EQ (e.getControlParameterIndex (page), -1);
        EXPECT_EQ (e.getControlParameterIndex (t.handle (band)), -1);
    }

    EXPECT_EQ (e.getControlParameterIndex (e.outputGainSlider), 0);
    EXPECT_EQ (e.getControlParameterIndex (e.pages[0]->frequencySlider), 1);
    // Output gain takes index 0 and each band five more, with bypass last: 1 + 7 * 5 + 4 = 40.
    EXPECT_EQ (e.getControlParameterIndex (e.pages[7]->bypassButton), 40);
    EXPECT_EQ (e.getControlParameterIndex (e.outputGainLabel), -1);
    EXPECT_EQ (e.getControlParameterIndex (*e.graph), -1);
    EXPECT_EQ (e.getControlParameterIndex (e), -1);
}

TEST (QuorrenfeldEditorLayout, SlidersTakeTheLooksColoursInTheirTextBoxes)
{
    EditorUnderTest t;
    auto& e = *t.editor;

    std::vector<juce::Slider*> sliders { &e.outputGainSlider };

    for (auto* page : e.pages)
        sliders.insert (sliders.end(), { &page->gainSlider, &page->frequencySlider, &page->qSlider });

    for (auto* slider : sliders)
    {
        // Slider offers no accessor for its text box, so it is searched for among the children,
        // afresh for each slider.
        juce::Label* textBox = nullptr;

        for (auto* child : slider->getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                textBox = label;

        ASSERT_NE (textBox, nullptr);

        // JUCE's own defaults would outline the box and fill it.
        EXPECT_EQ (textBox->findColour (juce::Label::outlineColourId).getAlpha(), 0);
        EXPECT_EQ (textBox->findColour (juce::Label::backgroundColourId).getAlpha(), 0);
        EXPECT_EQ (textBox->findColour (juce::Label::textColourId), paletteLighter());
    }
}

TEST (QuorrenfeldEditorLayout, PaintsInItsOwnCoordinatesWhereverItSits)
{
    EditorUnderTest t;
    auto& e = *t.editor;

    juce::Component host;
    host.setSize (600, 650);
    // The host does not take ownership; the editor still belongs to `t`.
    host.addAndMakeVisible (e);

    e.setTopLeftPosition (0, 0);
    const auto atOrigin = probes::paintComponent (e);

    // Painting that used the position in the parent would be shifted by (37, 23) and differ from
    // the first image. The 450 by 500 editor still fits inside the host here.
    e.setTopLeftPosition (37, 23);
    const auto moved = probes::paintComponent (e);

    EXPECT_TRUE (probes::identical (atOrigin, moved));

    // The background reaches the top-left corner, the panel shows at its
    // left margin, and the title strip is lettered.
    EXPECT_TRUE (probes::pixelIs (moved, 2, 2, juce::Colour (0xff323232), 0));
    EXPECT_TRUE (probes::pixelIs (moved, 13, 300, juce::Colour (0xff424242), 0));
    // Counting starts at x = 60, right of the order display, which ends at 40, so its pixels
    // cannot pass for lettering.
    EXPECT_GT (probes::count (moved, { 60, 462, 380, 36 }, [] (juce::Colour c) { return probes::isAccentShade (c); }), 50);

    host.removeChildComponent (&e);
}
