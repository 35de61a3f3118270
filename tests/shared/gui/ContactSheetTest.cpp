/*
 * Builds one component holding the widgets that the look-and-feel draws, paints the remaining
 * drawing routines behind them, and writes the result to PNG files for a person to look at. The
 * constructor appends each widget to one list, and resized() hands out positions by walking that
 * list in the same order, so the two must be changed together. The test does nothing unless an
 * environment variable names the output path. Its assertions cover only the rendering and writing
 * of the pictures, not how they look.
 */
#include "gui/KelvraLookAndFeel.h"
#include "gui/OrderDisplay.h"

#include "PixelProbes.h"

#include <cstdlib>

namespace
{
    /** Every drawing routine of the look once, on the editors' background, for
        looking at: sliders in the forms the editors use, buttons, tick boxes,
        tabs, a text editor, the resizer, order displays and both title strips. */
    struct ContactSheet : juce::Component
    {
        // The order of the add() calls is the layout order: 5 linear sliders, 1 vertical slider, 5
        // dials, 4 text buttons, 2 tick boxes, the tab bar, the text editor and 4 order displays,
        // 23 children in all.
        ContactSheet()
        {
            // Equalizer-like linear sliders, text box on the left.
            for (auto [value, fromCentre, enabled] : { std::tuple { -24.0, true, true }, { 0.0, true, true }, { 9.0, true, true },
                                                       { 9.0, false, true }, { 9.0, true, false } })
            {
                auto& s = add (std::make_unique<juce::Slider> (juce::Slider::LinearHorizontal, juce::Slider::TextBoxLeft));
                // The range must come before the value, because a slider clamps to its current
                // range. With JUCE's default range of 0 to 10, the first value, -24, would end up
                // as 0.
                s.setRange (-24.0, 24.0, 0.1);
                s.setValue (value);
                s.setTextValueSuffix (" dB");
                s.setEnabled (enabled);
                // The third and fourth sliders share the value 9 and differ only in this property,
                // so the two ways of filling the track can be compared side by side.
                if (fromCentre)
                    s.getProperties().set ("FromCentre", true);
            }

            // De-esser-like vertical elevation slider and rotary dials, text boxes below.
            auto& elevation = add (std::make_unique<juce::Slider> (juce::Slider::LinearVertical, juce::Slider::TextBoxBelow));
            elevation.setRange (-90.0, 90.0, 1.0);
            elevation.setValue (35.0);
            elevation.getProperties().set ("FromCentre", true);

            for (auto [value, azimuth, enabled] : { std::tuple { 40.0, true, true }, { -120.0, true, true },
                                                    { 0.3, false, true }, { 0.8, false, true }, { 0.6, false, false } })
            {
                auto& s = add (std::make_unique<juce::Slider> (juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxBelow));
                s.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 70, 15);
                s.setEnabled (enabled);

                if (azimuth)
                {
                    s.setSliderStyle (juce::Slider::Rotary);
                    s.setRange (-180.0, 180.0, 1.0);
                    // Rotary angles run clockwise from the top, so pi to 3 pi is a full turn
                    // starting and ending at the bottom, with 0 degrees at the top. The value 40
                    // lies at 220/360 of the range, which gives 180 + 220 = 400 degrees, or 40 to
                    // the right of the top. The false lets a drag pass through the ends.
                    s.setRotaryParameters (juce::MathConstants<float>::pi, 3.0f * juce::MathConstants<float>::pi, false);
                    s.getProperties().set ("fromCentre", true);
                    s.setTextValueSuffix (juce::String::fromUTF8 ("\xc2\xb0"));
                }
                else
                {
                    s.setRange (0.0, 1.0, 0.01);
                }

                // Left until after both branches, since each of them sets a different range and
                // the value is clamped to it.
                s.setValue (value);
            }

            // Text buttons: plain, connected, toggled, disabled; then the tick boxes.
            for (auto [text, edges, toggled, enabled] : { std::tuple { "Plain", 0, false, true },
                                                          { "Left", (int) juce::Button::ConnectedOnRight, false, true },
                                                          { "Right", (int) juce::Button::ConnectedOnLeft, true, true },
                                                          { "Off", 0, false, false } })
            {
                auto& b = add (std::make_unique<juce::TextButton> (text));
                b.setConnectedEdges (edges);
                b.setToggleState (toggled, juce::dontSendNotification);
                b.setClickingTogglesState (true);
                b.setEnabled (enabled);
            }

            for (auto ticked : { false, true })
            {
                auto& t = add (std::make_unique<juce::ToggleButton> ("Monitor"));
                t.setToggleState (ticked, juce::dontSendNotification);
            }

            auto& tabBar = add (std::make_unique<juce::TabbedButtonBar> (juce::TabbedButtonBar::TabsAtBottom));
            // The cast on the alpha picks the juce::uint8 overload of withAlpha(), as a plain 0
            // would fit the float one equally well. The index -1 appends, so the tabs read 1 to 8
            // and the current index 2 is the tab labelled 3.
            for (int i = 0; i < 8; ++i)
                tabBar.addTab (juce::String (i + 1), paletteBase().withAlpha ((juce::uint8) 0), -1);
            tabBar.setCurrentTabIndex (2);

            auto& editor = add (std::make_unique<juce::TextEditor>());
            editor.setText ("-3.2 dB");

            for (auto order : { 1, 2, 3 })
                add (std::make_unique<OrderDisplay>()).order = order;

            add (std::make_unique<OrderDisplay>()).order = 3; // stretched

            // Set last, so that every child (the sliders' text boxes too) is made again with it.
            setLookAndFeel (&lookAndFeel);
            // The size change calls resized() at once, and that expects all 23 children to be in
            // the list.
            setSize (900, 720);
        }

        ~ContactSheet() override
        {
            // The children go first, while the look they draw with is still set. The sheet then
            // lets go of the look itself, because the member is destroyed before the
            // juce::Component base is.
            children.clear();
            setLookAndFeel (nullptr);
        }

        template <typename ComponentType>
        ComponentType& add (std::unique_ptr<ComponentType> component)
        {
            // The reference stays valid after the move below, since only the pointer changes hands
            // and not the component. The list owns the child; addAndMakeVisible() with a reference
            // does not.
            auto& ref = *component;
            addAndMakeVisible (ref);
            children.emplace_back (std::move (component));
            return ref;
        }

        void resized() override
        {
            // Each next() call takes one child and nothing checks the index, so the calls here
            // must add up to the number of add() calls in the constructor.
            size_t i = 0;
            const auto next = [&] { return children[i++].get(); };

            for (int row = 0; row < 5; ++row)
                next()->setBounds (20, 20 + row * 35, 380, 25);

            next()->setBounds (430, 20, 70, 190);

            // Three dials to a row: the fifth, col 4, lands at x = 510 + 1 * 125 = 635 and y = 20
            // + 1 * 100 = 120.
            for (int col = 0; col < 5; ++col)
                next()->setBounds (510 + (col % 3) * 125, 20 + (col / 3) * 100, 83, 92);

            for (int col = 0; col < 4; ++col)
                next()->setBounds (20 + col * 95, 210, 85, 30);

            for (int col = 0; col < 2; ++col)
                next()->setBounds (420 + col * 130, 215, 125, 20);

            next()->setBounds (20, 255, 430, 30);
            next()->setBounds (480, 255, 120, 24);

            for (int col = 0; col < 3; ++col)
                next()->setBounds (640 + col * 40, 255, 30, 30);

            next()->setBounds (780, 255, 60, 30);
        }

        void paint (juce::Graphics& g) override
        {
            g.fillAll (paletteBase().darker (0.3f));

            // Both editors' bottom strips, each on its own window's width.
            const juce::Rectangle<int> quorrenfeldWindow (0, 300, 450, 420), tessarineWindow (460, 310, 350, 410);
            g.setColour (paletteBase().darker (0.3f));
            lookAndFeel.drawTitleStrip (g, quorrenfeldWindow, "Quorrenfeld", "1.4.2");
            lookAndFeel.drawTitleStrip (g, tessarineWindow, "Tessarine", "1.2.2");

            // A shadowed panel as the editors draw their panels.
            const juce::Rectangle<int> panel (40, 330, 370, 250);
            lookAndFeel.drawPanelShadow (g, panel, 8.0f);
            g.setColour (paletteBase());
            g.fillRoundedRectangle (panel.toFloat(), 8.0f);

            // The corner resizer with the mouse over it, and the middles of the strips.
            g.saveState();
            g.setOrigin (860, 680);
            lookAndFeel.drawCornerResizer (g, 20, 20, true, false);
            g.restoreState();

            // Both windows end at y = 720, so a 40 pixel strip starts at 680 and these marks cross
            // its top edge. The middles are 450 / 2 = 225 and 460 + 350 / 2 = 635.
            g.setColour (juce::Colours::red.withAlpha (0.5f));
            g.drawVerticalLine (225, 676.0f, 684.0f);
            g.drawVerticalLine (460 + 175, 676.0f, 684.0f);
        }

        KelvraLookAndFeel lookAndFeel;
        std::vector<std::unique_ptr<juce::Component>> children;
    };
}

TEST (ContactSheet, RendersEveryRoutineForLookingAt)
{
    const auto* path = std::getenv ("KELVRA_CONTACT_SHEET");

    if (path == nullptr)
        GTEST_SKIP() << "set KELVRA_CONTACT_SHEET to a .png path to write the contact sheet";

    ContactSheet sheet;
    const juce::File target (juce::String::fromUTF8 (path));

    // The sheet is rendered at 900 x 720 and at twice that. For a path ending in sheet.png, the
    // second picture goes to sheet_x2.png in the same folder.
    for (auto [scale, file] : { std::pair { 1.0f, target },
                                std::pair { 2.0f, target.getSiblingFile (target.getFileNameWithoutExtension() + "_x2.png") } })
    {
        const auto image = sheet.createComponentSnapshot (sheet.getLocalBounds(), true, scale);
        ASSERT_TRUE (image.isValid());

        // juce::FileOutputStream appends to a file that exists, so an earlier picture has to be
        // removed first or the new one would land behind it.
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    }
}
