#include "gui/LevelMeter.h"

#include "../shared/gui/PixelProbes.h"
#include "RepaintCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <vector>

namespace
{
    constexpr int meterWidth = 30, meterHeight = 360;

    const juce::Colour background (0xff171717);
    const juce::Colour levelGreen (0xff005b00);   // green darkened by 0.4
    const juce::Colour gainRed (0xffb60000);      // red darkened by 0.4

    /** A meter as the editor makes its two: floor, direction and bar colour;
        the scale hidden, so that only the bar shows. */
    struct MeterSetup
    {
        float floorDb;
        bool inverted;
    };

    void configure (LevelMeter& meter, MeterSetup setup, juce::Colour bar, juce::Colour ticks)
    {
        meter.setSize (meterWidth, meterHeight);
        meter.setShowTickLabels();

        if (setup.inverted)
            meter.setInverted();

        meter.setFloor (setup.floorDb);
        meter.setBarColour (bar);
        meter.setTickColour (ticks);
    }

    juce::Image paintMeter (LevelMeter& meter)
    {
        return probes::paint (meter.getWidth(), meter.getHeight(), [&] (juce::Graphics& g) { meter.paint (g); });
    }

    /** Every pixel of the picture against a bar covering rows barTop to
        barBottom (fractions blend a row with the background). */
    ::testing::AssertionResult showsBar (const juce::Image& image, float barTop, float barBottom, juce::Colour bar)
    {
        for (int y = 0; y < image.getHeight(); ++y)
        {
            const auto coverage = juce::jlimit (0.0f, 1.0f, juce::jmin ((float) y + 1.0f, barBottom) - juce::jmax ((float) y, barTop));
            const auto expected = background.interpolatedWith (bar, coverage);

            for (int x = 0; x < image.getWidth(); ++x)
                if (auto result = probes::pixelIs (image, x, y, expected, 3); ! result)
                    return result << " (bar from " << barTop << " to " << barBottom << ")";
        }

        return ::testing::AssertionSuccess();
    }

    struct BarCase
    {
        MeterSetup setup;
        float levelDb;
        float barTop, barBottom;   // in pixels of the 360-pixel meter
    };

    std::ostream& operator<< (std::ostream& os, const BarCase& c)
    {
        return os << (c.setup.inverted ? "inverted, floor " : "upright, floor ") << c.setup.floorDb << " dB, level " << c.levelDb << " dB";
    }

    constexpr MeterSetup detectorMeter { -60.0f, false };
    constexpr MeterSetup gainMeter { -20.0f, true };

    // Upright: 6 pixels per dB from the bottom; inverted: 18 pixels per dB of
    // reduction from the top. Above 0 dB the bar stops at the edge.
    const std::vector<BarCase> barCases {
        { detectorMeter, -100.0f,  360.0f, 360.0f },
        { detectorMeter,  -60.0f,  360.0f, 360.0f },
        { detectorMeter,  -54.0f,  324.0f, 360.0f },
        { detectorMeter,  -45.5f,  273.0f, 360.0f },
        { detectorMeter,  -30.0f,  180.0f, 360.0f },
        { detectorMeter,   -6.0f,   36.0f, 360.0f },
        { detectorMeter,   -0.25f,   1.5f, 360.0f },
        { detectorMeter,    0.0f,    0.0f, 360.0f },
        { detectorMeter,    6.0f,    0.0f, 360.0f },
        { gainMeter,     -100.0f,    0.0f, 360.0f },
        { gainMeter,      -20.0f,    0.0f, 360.0f },
        { gainMeter,      -18.0f,    0.0f, 324.0f },
        { gainMeter,      -12.5f,    0.0f, 225.0f },
        { gainMeter,       -6.0f,    0.0f, 108.0f },
        { gainMeter,       -3.0f,    0.0f,  54.0f },
        { gainMeter,       -0.1f,    0.0f,   1.8f },
        { gainMeter,        0.0f,    0.0f,   0.0f },
        { gainMeter,        3.0f,    0.0f,   0.0f },
    };

    class LevelMeterBar : public testing::TestWithParam<BarCase> {};
}

TEST_P (LevelMeterBar, FillsItsShareOfTheHeightInItsColour)
{
    const auto& c = GetParam();
    const auto bar = c.setup.inverted ? gainRed : levelGreen;

    LevelMeter meter;
    configure (meter, c.setup, bar, juce::Colours::transparentBlack);
    meter.setLevels (c.levelDb);

    EXPECT_TRUE (showsBar (paintMeter (meter), c.barTop, c.barBottom, bar));
}

INSTANTIATE_TEST_SUITE_P (Levels, LevelMeterBar, testing::ValuesIn (barCases));

TEST (LevelMeter, DrawsNothingOutsideItsBounds)
{
    // Painted straight into a picture three meters high, the meter in the
    // middle third and nothing clipping it: a bar for a level above 0 dB must
    // stop at the top edge (upright) or not be drawn at all (inverted).
    for (const auto setup : { detectorMeter, gainMeter })
    {
        LevelMeter meter;
        configure (meter, setup, levelGreen, juce::Colours::transparentBlack);
        meter.setLevels (12.0f);

        const auto image = probes::paint (meterWidth, 3 * meterHeight, [&] (juce::Graphics& g)
        {
            g.setOrigin ({ 0, meterHeight });
            meter.paint (g);
        });

        const auto isBar = [] (juce::Colour c) { return probes::near (c, levelGreen, 3); };
        EXPECT_EQ (probes::count (image, { 0, 0, meterWidth, meterHeight }, isBar), 0) << "above, floor " << setup.floorDb;
        EXPECT_EQ (probes::count (image, { 0, 2 * meterHeight, meterWidth, meterHeight }, isBar), 0) << "below, floor " << setup.floorDb;

        const auto inside = probes::count (image, { 0, meterHeight, meterWidth, meterHeight }, isBar);
        EXPECT_EQ (inside, setup.inverted ? 0 : meterWidth * meterHeight) << "floor " << setup.floorDb;
    }
}

TEST (LevelMeter, FloorsAtOrAboveZeroAreIgnored)
{
    // A floor of 0 dB would divide the level and the tick spacing by zero.
    for (const auto badFloor : { 0.0f, -0.0f, 6.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        for (const auto level : { -6.0f, 0.0f, 3.0f })
        {
            LevelMeter meter, reference;
            configure (meter, gainMeter, gainRed, paletteLight());
            configure (reference, gainMeter, gainRed, paletteLight());

            meter.setFloor (badFloor);
            meter.setLevels (level);
            reference.setLevels (level);

            EXPECT_TRUE (probes::identical (paintMeter (meter), paintMeter (reference)))
                << "floor " << badFloor << ", level " << level;
        }
    }
}

//==============================================================================
namespace
{
    struct Tick
    {
        const char* text;
        int y;
    };

    /** The scale as it should look: each label centred on its tick, 15 pixels
        high from 7 above it, in JUCE's default font at 11. */
    juce::Image expectedScale (const std::vector<Tick>& ticks, juce::Colour colour, bool asLabels)
    {
        return probes::paint (meterWidth, meterHeight, [&] (juce::Graphics& g)
        {
            g.fillAll (background);
            g.setColour (colour);

            for (const auto& tick : ticks)
            {
                if (asLabels)
                {
                    g.setFont (11.0f);
                    g.drawText (tick.text, juce::Rectangle<float> (0.0f, (float) tick.y - 7.0f, (float) meterWidth, 15.0f),
                                juce::Justification::centred, true);
                }
                else
                {
                    g.drawLine (0.0f, (float) tick.y, (float) meterWidth, (float) tick.y, 1.0f);
                }
            }
        });
    }

    struct ScaleCase
    {
        float floorDb;
        bool labels;
        std::vector<Tick> ticks;
    };

    const std::vector<Tick> sixtyDbTicks { { "- 6 -", 36 }, { "- 12 -", 72 }, { "- 18 -", 108 }, { "- 24 -", 144 },
                                           { "- 30 -", 180 }, { "- 36 -", 216 }, { "- 42 -", 252 }, { "- 48 -", 288 },
                                           { "- 54 -", 324 } };
    const std::vector<Tick> twentyDbTicks { { "- 6 -", 108 }, { "- 12 -", 216 }, { "- 18 -", 324 } };
}

TEST (LevelMeter, ScaleHasATickEverySixDecibelsAndNoneAtTheEdges)
{
    for (const auto& c : { ScaleCase { -60.0f, true, sixtyDbTicks }, ScaleCase { -20.0f, true, twentyDbTicks },
                           ScaleCase { -60.0f, false, sixtyDbTicks } })
    {
        for (const auto inverted : { false, true })
        {
            LevelMeter meter;
            meter.setSize (meterWidth, meterHeight);

            if (c.labels)
                meter.setShowTickLabels();

            if (inverted)
                meter.setInverted();

            meter.setFloor (c.floorDb);
            meter.setBarColour (juce::Colours::transparentBlack);
            meter.setTickColour (paletteLight());
            meter.setLevels (-3.0f);

            const auto image = paintMeter (meter);
            const auto where = juce::String ("floor ") + juce::String (c.floorDb) + (c.labels ? ", labels" : ", lines")
                             + (inverted ? ", inverted" : "");

            EXPECT_TRUE (probes::identical (image, expectedScale (c.ticks, paletteLight(), c.labels))) << where;

            // Every tick drew something, and nothing lies outside the ticks' rows.
            const auto isTick = [] (juce::Colour colour) { return colour != background; };
            auto ticked = 0;

            for (const auto& tick : c.ticks)
            {
                const juce::Rectangle<int> rows (0, tick.y - 7, meterWidth, 15);
                const auto n = probes::count (image, rows, isTick);
                EXPECT_GT (n, 0) << where << ", tick at " << tick.y;
                ticked += n;
            }

            EXPECT_EQ (probes::count (image, isTick), ticked) << where;
        }
    }
}

//==============================================================================
TEST (LevelMeter, RepaintsOnlyWhenTheLevelOrTickColourChanges)
{
    LevelMeter meter;
    meter.setSize (meterWidth, meterHeight);
    meter.setVisible (true);
    auto& repaints = RepaintCounter::attachTo (meter);

    // Configuration alone repaints nothing but a new tick colour.
    meter.setShowTickLabels();
    meter.setInverted();
    meter.setFloor (-20.0f);
    meter.setBarColour (gainRed);
    EXPECT_EQ (repaints.count, 0);

    meter.setTickColour (paletteBase());   // its colour already
    EXPECT_EQ (repaints.count, 0);
    meter.setTickColour (paletteLight());
    EXPECT_EQ (repaints.count, 1);

    for (const auto& [level, expected] : { std::pair { -6.0f, 2 }, { -6.0f, 2 }, { -6.0f, 2 }, { -7.0f, 3 },
                                          { -7.0f, 3 }, { -100.0f, 4 }, { -100.0f, 4 }, { 0.0f, 5 } })
    {
        meter.setLevels (level);
        EXPECT_EQ (repaints.count, expected) << "level " << level;
    }
}

TEST (LevelMeter, InvertingTakesTheFloorAsTheLastLevel)
{
    // The gain meter's set-up: inverted at the initial floor of -60 dB; that
    // level then counts as given, and only a different one repaints.
    LevelMeter meter;
    meter.setSize (meterWidth, meterHeight);
    meter.setVisible (true);
    auto& repaints = RepaintCounter::attachTo (meter);

    meter.setInverted();
    meter.setLevels (-60.0f);
    EXPECT_EQ (repaints.count, 0);

    meter.setLevels (0.0f);
    EXPECT_EQ (repaints.count, 1);
}

TEST (LevelMeter, NewFloorTakesEffectWithTheNextNewLevel)
{
    LevelMeter meter;
    configure (meter, detectorMeter, levelGreen, juce::Colours::transparentBlack);
    meter.setVisible (true);
    auto& repaints = RepaintCounter::attachTo (meter);

    meter.setLevels (-6.0f);
    ASSERT_TRUE (showsBar (paintMeter (meter), 36.0f, 360.0f, levelGreen));

    // Against -20 dB the same level would be 108 pixels down; it stays where
    // it was until a different level comes.
    meter.setFloor (-20.0f);
    EXPECT_EQ (repaints.count, 1);
    EXPECT_TRUE (showsBar (paintMeter (meter), 36.0f, 360.0f, levelGreen));

    meter.setLevels (-6.0f);
    EXPECT_EQ (repaints.count, 1);
    EXPECT_TRUE (showsBar (paintMeter (meter), 36.0f, 360.0f, levelGreen));

    meter.setLevels (-7.0f);
    EXPECT_EQ (repaints.count, 2);
    EXPECT_TRUE (showsBar (paintMeter (meter), 126.0f, 360.0f, levelGreen));
}
