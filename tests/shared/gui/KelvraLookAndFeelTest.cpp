/*
 * Pins down the look-and-feel's colours, fonts, title strip height and panel shadow. The colour
 * tests work in steps: the palette functions against literal values, then every table entry by
 * numeric id, then a sample of those numbers against JUCE's own enums, and last the entries and
 * scheme colours around the table. The remaining tests cover the font members, the lifetime of
 * instances and the shadow's pixels. Most tests make their own look, so no state passes from one
 * to the next.
 */
#include "gui/KelvraLookAndFeel.h"

#include "PixelProbes.h"

#include <memory>

//==============================================================================
struct PaletteCase
{
    const char* name;
    // Holds the function and not its result, so the palette is called when the test runs and not
    // while the parameters are being built.
    juce::Colour (*colour)();
    juce::uint32 argb;
};

// GoogleTest finds this overload by the argument's type and prints the name for a parameter, where
// it would otherwise dump the struct's bytes.
void PrintTo (const PaletteCase& c, std::ostream* os) { *os << c.name; }

class Palette : public ::testing::TestWithParam<PaletteCase> {};

TEST_P (Palette, HoldsTheTruncatedValue)
{
    const auto& c = GetParam();
    // Compared exactly, with no tolerance, so a channel that is off by one from a different
    // rounding fails.
    EXPECT_EQ (c.colour().getARGB(), c.argb) << c.name << " is " << probes::describe (c.colour());
}

INSTANTIATE_TEST_SUITE_P (Colours, Palette, ::testing::Values (
    PaletteCase { "paletteBase",        paletteBase,        0xff424242 },
    PaletteCase { "paletteLight",       paletteLight,       0xff787878 },
    PaletteCase { "paletteLighter",     paletteLighter,     0xffe4e4e4 },
    PaletteCase { "paletteTransparent", paletteTransparent, 0x00000000 },
    PaletteCase { "accentColour",       accentColour,       0xff00d6d6 }));

//==============================================================================
struct TableEntry
{
    // Used only in messages. The id beside it is a bare number, which would say little when an
    // entry fails.
    const char* name;
    int colourId;
    juce::uint32 argb;
};

void PrintTo (const TableEntry& e, std::ostream* os) { *os << e.name; }

class ColourTable : public ::testing::TestWithParam<TableEntry> {};

TEST_P (ColourTable, HoldsTheSuitesColour)
{
    const auto& e = GetParam();
    const KelvraLookAndFeel lookAndFeel;

    // findColour() falls back to black for an id that nobody has set, and two entries in the list
    // are opaque black. Without this check a missing entry could pass for one of those.
    EXPECT_TRUE (lookAndFeel.isColourSpecified (e.colourId)) << e.name;
    EXPECT_EQ (lookAndFeel.findColour (e.colourId).getARGB(), e.argb)
        << e.name << " is " << probes::describe (lookAndFeel.findColour (e.colourId));
}

// The ids are spelled out as numbers too: a JUCE id that moved would show here.
INSTANTIATE_TEST_SUITE_P (ThirtyThreeEntries, ColourTable, ::testing::Values (
    TableEntry { "Slider::thumbColourId",                     0x1001300, 0xff00d6d6 },
    TableEntry { "Slider::trackColourId",                     0x1001310, 0xff00d6d6 },
    TableEntry { "Slider::backgroundColourId",                0x1001200, 0xff787878 },
    TableEntry { "Slider::rotarySliderFillColourId",          0x1001311, 0xff8ed6f3 },
    TableEntry { "Slider::rotarySliderOutlineColourId",       0x1001312, 0xff787878 },
    TableEntry { "Slider::textBoxBackgroundColourId",         0x1001500, 0x00424242 },
    TableEntry { "Slider::textBoxHighlightColourId",          0x1001600, 0x00424242 },
    TableEntry { "Slider::textBoxOutlineColourId",            0x1001700, 0x00424242 },
    TableEntry { "Slider::textBoxTextColourId",               0x1001400, 0xffe4e4e4 },
    TableEntry { "ComboBox::outlineColourId",                 0x1000c00, 0xff787878 },
    TableEntry { "ComboBox::backgroundColourId",              0x1000b00, 0x00000000 },
    TableEntry { "ComboBox::buttonColourId",                  0x1000d00, 0xff000000 },
    TableEntry { "ComboBox::textColourId",                    0x1000a00, 0xffe4e4e4 },
    TableEntry { "TextButton::buttonOnColourId",              0x1000101, 0xff373737 },
    TableEntry { "TextButton::buttonColourId",                0x1000100, 0xff424242 },
    TableEntry { "TextButton::textColourOnId",                0x1000103, 0xffe4e4e4 },
    TableEntry { "TextButton::textColourOffId",               0x1000102, 0xffe4e4e4 },
    TableEntry { "TabbedComponent::outlineColourId",          0x1005801, 0x00424242 },
    TableEntry { "TabbedButtonBar::tabOutlineColourId",       0x1005812, 0x00424242 },
    TableEntry { "TabbedButtonBar::frontOutlineColourId",     0x1005814, 0xff00d6d6 },
    TableEntry { "ResizableWindow::backgroundColourId",       0x1005700, 0xff424242 },
    TableEntry { "TextEditor::backgroundColourId",            0x1000200, 0xff424242 },
    TableEntry { "TextEditor::focusedOutlineColourId",        0x1000206, 0xff9e9e9e },
    TableEntry { "TextEditor::outlineColourId",               0x1000205, 0xff787878 },
    TableEntry { "TextEditor::highlightColourId",             0x1000202, 0xff00d6d6 },
    TableEntry { "ToggleButton::tickColourId",                0x1006502, 0xff00d6d6 },
    TableEntry { "PopupMenu::backgroundColourId",             0x1000700, 0xff424242 },
    TableEntry { "PopupMenu::highlightedBackgroundColourId",  0x1000900, 0xff787878 },
    TableEntry { "PopupMenu::textColourId",                   0x1000600, 0xffe4e4e4 },
    TableEntry { "ToggleButton::tickDisabledColourId",        0x1006503, 0xff000000 },
    TableEntry { "ToggleButton::textColourId",                0x1006501, 0xffe4e4e4 },
    TableEntry { "Label::textColourId",                       0x1000281, 0xffe4e4e4 },
    TableEntry { "ListBox::backgroundColourId",               0x1002800, 0xff2f2f2f }));

// A sample of one or two ids for most of the widget classes in the list. The parameterised test
// looks up bare numbers, and this ties those numbers to the enums that widgets use.
TEST (ColourTableIds, AreJucesIds)
{
    // The numbers above are JUCE's; if they match, the table sets the ids the editors use.
    const std::pair<int, int> ids[] = {
        { juce::Slider::thumbColourId, 0x1001300 },               { juce::Slider::textBoxTextColourId, 0x1001400 },
        { juce::ComboBox::outlineColourId, 0x1000c00 },           { juce::TextButton::buttonOnColourId, 0x1000101 },
        { juce::TabbedButtonBar::frontOutlineColourId, 0x1005814 }, { juce::TextEditor::focusedOutlineColourId, 0x1000206 },
        { juce::ToggleButton::tickColourId, 0x1006502 },          { juce::PopupMenu::highlightedBackgroundColourId, 0x1000900 },
        { juce::Label::textColourId, 0x1000281 },                 { juce::ListBox::backgroundColourId, 0x1002800 },
    };

    for (auto [id, number] : ids)
        EXPECT_EQ (id, number);
}

// A plain TEST can share the name ColourTable with the fixture above, because the parameterised
// tests are registered under the prefix ThirtyThreeEntries/.
TEST (ColourTable, EntriesItDoesNotListKeepTheDarkSchemesValues)
{
    const KelvraLookAndFeel lookAndFeel;
    // The reference is JUCE's unmodified look, whose default scheme is the dark one, so no
    // expected colours need to be written out here.
    const juce::LookAndFeel_V4 plain;

    // Each id comes from a different enum, and the casts give the list a single element type.
    for (auto id : { (int) juce::Label::backgroundColourId, (int) juce::Label::outlineColourId,
                     (int) juce::ScrollBar::thumbColourId, (int) juce::TabbedButtonBar::tabTextColourId,
                     (int) juce::CaretComponent::caretColourId })
        EXPECT_EQ (lookAndFeel.findColour (id), plain.findColour (id)) << "colour id 0x" << juce::String::toHexString (id);
}

// Setting a whole scheme through JUCE would recompute the colour table from it. Here the scheme
// and the table must disagree: code asking the scheme gets translucent white (alpha 0x99), while
// code asking the table still gets the dark scheme's colour.
TEST (ColourScheme, WidgetBackgroundChangedInPlaceWithoutRederivingTheTable)
{
    KelvraLookAndFeel lookAndFeel;
    const auto darkWidgetBackground = juce::LookAndFeel_V4::getDarkColourScheme()
                                          .getUIColour (juce::LookAndFeel_V4::ColourScheme::widgetBackground);

    EXPECT_EQ (lookAndFeel.getCurrentColourScheme().getUIColour (juce::LookAndFeel_V4::ColourScheme::widgetBackground).getARGB(),
               0x99ffffffu);

    // Table entries that JUCE derives from the widget background keep the dark scheme's value.
    ASSERT_NE (darkWidgetBackground.getARGB(), 0x99ffffffu);
    EXPECT_EQ (lookAndFeel.findColour (juce::AlertWindow::backgroundColourId), darkWidgetBackground);
    EXPECT_EQ (lookAndFeel.findColour (juce::ProgressBar::backgroundColourId), darkWidgetBackground);
}

TEST (ColourLookup, AColourSetOnAComponentWinsOverTheTable)
{
    KelvraLookAndFeel lookAndFeel;
    juce::Slider slider;
    slider.setLookAndFeel (&lookAndFeel);

    EXPECT_EQ (slider.findColour (juce::Slider::trackColourId).getARGB(), 0xff00d6d6u);
    // A component looks among its own colours before it asks its look, so one widget can differ
    // without a change to the shared table.
    slider.setColour (juce::Slider::trackColourId, juce::Colours::red);
    EXPECT_EQ (slider.findColour (juce::Slider::trackColourId), juce::Colours::red);

    // Detached while both objects still exist, as JUCE expects a look to have no users left when
    // it is destroyed.
    slider.setLookAndFeel (nullptr);
}

//==============================================================================
TEST (LookAndFeelMembers, DisplayFontIsTheEmbeddedRegularTypefaceAt36)
{
    const KelvraLookAndFeel lookAndFeel;

    EXPECT_FLOAT_EQ (lookAndFeel.displayFont.getHeight(), 36.0f);
    EXPECT_FALSE (lookAndFeel.displayFont.isBold());
    EXPECT_FALSE (lookAndFeel.displayFont.isItalic());
    EXPECT_EQ (lookAndFeel.displayFont.getTypefaceName(), "Play");

    // The name on the font is only a request, so the typeface it resolves to is checked as well,
    // including its style.
    const auto typeface = lookAndFeel.displayFont.getTypefacePtr();
    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (typeface->getName(), "Play");
    EXPECT_EQ (typeface->getStyle(), "Regular");
}

TEST (LookAndFeelMembers, EachInstanceMakesItsOwnTypeface)
{
    // A typeface found by name (an installed copy of the same family) would be
    // JUCE's cached one, the same object for both.
    const KelvraLookAndFeel a, b;
    // Both instances are alive at this point, so equal pointers could only mean one shared
    // typeface and not a reused address.
    EXPECT_NE (a.displayFont.getTypefacePtr(), b.displayFont.getTypefacePtr());
}

TEST (LookAndFeelMembers, LabelFontIsTheDefaultSansSerifAt15Bold)
{
    const KelvraLookAndFeel lookAndFeel;

    EXPECT_FLOAT_EQ (lookAndFeel.labelFont.getHeight(), 15.0f);
    EXPECT_TRUE (lookAndFeel.labelFont.isBold());
    // This is JUCE's generic name for the platform's sans serif font, so the test does not depend
    // on which family is installed.
    EXPECT_EQ (lookAndFeel.labelFont.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
}

TEST (LookAndFeelMembers, TitleStripHeightAndDropShadow)
{
    const KelvraLookAndFeel lookAndFeel;

    EXPECT_EQ (lookAndFeel.titleStripHeight, 40);
    // 0x4c is 4 * 16 + 12 = 76. The panel shadow test further down relies on the same alpha for
    // its darkest allowed grey.
    EXPECT_EQ (lookAndFeel.dropShadow.colour.getARGB(), 0x4c000000u); // alpha 76, not 77
    EXPECT_EQ (lookAndFeel.dropShadow.radius, 15);
    EXPECT_EQ (lookAndFeel.dropShadow.offset, juce::Point<int> (0, 5));
}

// Renders the same text with the second look's font before and after the first look is destroyed.
// If the instances shared font data owned by the first, the later picture or the typeface name
// would change.
TEST (LookAndFeelMembers, DestroyingOneInstanceLeavesTheOthersFontsIntact)
{
    auto first = std::make_unique<KelvraLookAndFeel>();
    const KelvraLookAndFeel second;

    const auto letter = [&]
    {
        return probes::paint (200, 50, [&] (juce::Graphics& g)
        {
            g.setColour (juce::Colours::white);
            g.setFont (second.displayFont);
            g.drawText ("QRV 123", 0, 0, 200, 50, juce::Justification::centred, false);
        });
    };

    const auto before = letter();
    first.reset();
    const auto after = letter();

    // Two blank pictures would also be identical, so this makes sure that letters were really
    // drawn before the comparison counts.
    EXPECT_GT (probes::count (before, probes::isNotBlack), 100);
    EXPECT_TRUE (probes::identical (before, after));
    EXPECT_EQ (second.displayFont.getTypefacePtr()->getName(), "Play");
}

TEST (LookAndFeelMembers, DeletingThroughAJuceBaseDestroysTheWholeObject)
{
    // The leak detector would report a KelvraLookAndFeel left behind at exit.
    std::unique_ptr<juce::LookAndFeel> asBase = std::make_unique<KelvraLookAndFeel>();
    // This base is a subobject inside the look, so deleting through it works only with a virtual
    // destructor that leads back to the complete object.
    std::unique_ptr<juce::Slider::LookAndFeelMethods> asSliderMethods = std::make_unique<KelvraLookAndFeel>();
    asBase.reset();
    asSliderMethods.reset();
    // Documents that there is no assertion to make here, and checks nothing by itself.
    SUCCEED();
}

//==============================================================================
TEST (PanelShadow, DrawsTheShadowBelowTheAreaButNotTheShape)
{
    const KelvraLookAndFeel lookAndFeel;
    // Spans x 40 to 160 and y 40 to 100, which leaves room around it for the blurred edge and for
    // untouched corners.
    const juce::Rectangle<int> panel (40, 40, 120, 60);

    // Painted on white, since a black shadow would not show on the default black canvas.
    const auto image = probes::paint (200, 160, [&] (juce::Graphics& g) { lookAndFeel.drawPanelShadow (g, panel, 8.0f); },
                                      juce::Colours::white);

    // The shadow is black at alpha 76 and offset 5 pixels down: darkest under the
    // panel's middle, fading out about 15 pixels beyond its edges.
    const auto underMiddle = image.getPixelAt (100, 70);
    EXPECT_LT (underMiddle.getRed(), 255);
    // Black at alpha 76 over white gives 255 - 76 = 179, with one more allowed for rounding. A
    // panel filled with paletteBase() would read 66 here and fail, which is how the test notices a
    // drawn shape.
    EXPECT_GE (underMiddle.getRed(), 255 - 76 - 1);

    // Both pixels are 3 away from the panel's edge, at y = 103 and y = 37, so only the downward
    // offset can make the lower one darker.
    EXPECT_LT (image.getPixelAt (100, panel.getBottom() + 3).getRed(), image.getPixelAt (100, panel.getY() - 3).getRed())
        << "the shadow lies lower than the panel";
    // At y = 125 the pixel is 20 below the shifted shadow's edge, past its radius of 15, so it
    // must be untouched white.
    EXPECT_TRUE (probes::pixelIs (image, 100, panel.getBottom() + 5 + 20, juce::Colours::white, 0));
    EXPECT_TRUE (probes::pixelIs (image, 5, 5, juce::Colours::white, 0));
}
