#include "EditorUnderTest.h"

#include "../shared/gui/PixelProbes.h"

#include "gui/Palette.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    /** Grey, black or white: what the grid, its labels and the background give. */
    bool isNeutral (juce::Colour c) { return c.getRed() == c.getGreen() && c.getGreen() == c.getBlue(); }

    /** The graph alone, without its handles, as painted. */
    juce::Image paintGraphOnly (EqGraph& graph)
    {
        return probes::paint (graph.getWidth(), graph.getHeight(), [&] (juce::Graphics& g) { graph.paint (g); });
    }

    /** Where a grey line crosses a scan through the image: the centre of its
        grey levels within four pixels of `around`. */
    double greyCentre (const juce::Image& image, bool alongX, int fixed, int around)
    {
        double weighted = 0.0, total = 0.0;

        for (int i = around - 4; i <= around + 4; ++i)
        {
            const auto c = alongX ? image.getPixelAt (i, fixed) : image.getPixelAt (fixed, i);

            if (isNeutral (c) && c.getRed() > 0)
            {
                weighted += (i + 0.5) * c.getRed();
                total += c.getRed();
            }
        }

        return total > 0.0 ? weighted / total : -1.0;
    }

    /** Checks that a text lies in the graph's picture where the same text,
        drawn alone in the label colour, puts its pixels. */
    ::testing::AssertionResult labelIsAt (const juce::Image& image, const juce::String& text, juce::Rectangle<int> box)
    {
        const auto reference = probes::paint (box.getWidth(), box.getHeight(), [&] (juce::Graphics& g)
        {
            g.setColour (juce::Colour (0xffb8b8b8));
            g.drawText (text, 0, 0, box.getWidth(), box.getHeight(), juce::Justification::centred, false);
        });

        int textPixels = 0;

        for (int y = 0; y < box.getHeight(); ++y)
            for (int x = 0; x < box.getWidth(); ++x)
            {
                const auto expected = reference.getPixelAt (x, y);
                const auto actual = image.getPixelAt (box.getX() + x, box.getY() + y);

                if (expected.getRed() > 0xa0)
                {
                    ++textPixels;

                    if (actual.getRed() < expected.getRed() - 2)
                        return ::testing::AssertionFailure() << text << ": no text at " << x << ", " << y;
                }
                else if (expected.getRed() == 0 && probes::isGreyShade (actual) && actual.getRed() > 0xa0)
                {
                    return ::testing::AssertionFailure() << text << ": text where none belongs at " << x << ", " << y;
                }
            }

        if (textPixels < 4)
            return ::testing::AssertionFailure() << text << ": reference holds no text";

        return ::testing::AssertionSuccess();
    }

    std::vector<juce::Point<float>> pointsOf (const juce::Path& path)
    {
        std::vector<juce::Point<float>> points;

        for (juce::Path::Iterator i (path); i.next();)
            points.push_back ({ i.x1, i.y1 });

        return points;
    }
}

TEST (EqGraph, GridLinesStandOnTheScales)
{
    EditorUnderTest t;
    const auto image = paintGraphOnly (t.graph());

    for (double f : { 31.0, 62.0, 125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0, 16000.0 })
    {
        const auto x = scale::xOf (f);
        EXPECT_NEAR (greyCentre (image, true, 60, (int) x), x, 0.05) << f;
    }

    for (double level : { -18.0, -12.0, -6.0, -3.0, 0.0, 3.0, 6.0, 12.0, 18.0 })
    {
        const auto y = scale::yOf (level);
        EXPECT_NEAR (greyCentre (image, false, 95, (int) y), y, 0.05) << level;
    }

    // The worked values: 1 kHz at x 243.52, 0 dB at y 110, -18 dB at y 192.5.
    EXPECT_NEAR (t.graph().frequencyToX (1000.0f), 243.52f, 0.01f);
    EXPECT_NEAR (t.graph().frequencyToX (31.0f), 27.28f, 0.01f);
    EXPECT_NEAR (t.graph().frequencyToX (16000.0f), 416.11f, 0.01f);
    EXPECT_FLOAT_EQ (t.graph().gainToY (0.0f), 110.0f);
    EXPECT_FLOAT_EQ (t.graph().gainToY (-18.0f), 192.5f);

    // The frame in the accent colour brightened.
    EXPECT_TRUE (probes::pixelIs (image, 0, 150, juce::Colour (0xff6de7e7), 1));
    EXPECT_TRUE (probes::pixelIs (image, 300, 219, juce::Colour (0xff6de7e7), 1));
}

TEST (EqGraph, LabelsStandBesideTheirLines)
{
    EditorUnderTest t;
    const auto image = paintGraphOnly (t.graph());

    // Frequencies along the bottom, response levels at the left, spectrum
    // levels at the right sharing rows with the response lines. (The boxes of
    // -18 and 31, and of -70 and 16k, overlap at the corners: those four are
    // left to the screenshots.)
    EXPECT_TRUE (labelIsAt (image, "62", { 58, 195, 25, 25 }));
    EXPECT_TRUE (labelIsAt (image, "1k", { 231, 195, 25, 25 }));
    EXPECT_TRUE (labelIsAt (image, "8k", { 360, 195, 25, 25 }));
    EXPECT_TRUE (labelIsAt (image, "18", { 0, 15, 25, 25 }));
    EXPECT_TRUE (labelIsAt (image, "12", { 0, 43, 25, 25 }));
    EXPECT_TRUE (labelIsAt (image, "-12", { 0, 153, 25, 25 }));
    EXPECT_TRUE (labelIsAt (image, "-50", { 405, 125, 25, 25 }));
    EXPECT_TRUE (labelIsAt (image, "-10", { 405, 15, 25, 25 }));
}

TEST (EqGraph, BeforeTheFirstCurvesOnlyGridLabelsAndFrameShow)
{
    EditorUnderTest t;
    const auto image = paintGraphOnly (t.graph());

    const auto curvePixels = probes::count (image.getClippedImage ({ 1, 1, 428, 218 }),
                                            [] (juce::Colour c) { return ! isNeutral (c); });

    EXPECT_EQ (curvePixels, 0);
}

TEST (EqGraph, ResponseCurveSitsOnTheLevelScale)
{
    EditorUnderTest t;

    // All bands at 0 dB: the flat line on 0 dB.
    t.tick();
    auto image = paintGraphOnly (t.graph());

    for (int x : { 40, 190, 380 })
    {
        EXPECT_TRUE (probes::pixelIs (image, x, 109, accentColour(), 2)) << x;
        EXPECT_TRUE (probes::pixelIs (image, x, 110, accentColour(), 2)) << x;
        EXPECT_FALSE (probes::isAccentShade (image.getPixelAt (x, 106))) << x;
        EXPECT_FALSE (probes::isAccentShade (image.getPixelAt (x, 113))) << x;
    }

    // One band boosted by 12 dB at 1 kHz: a peak's gain at its centre
    // frequency is its gain, so the curve tops out half-way up.
    t.bypassAllBands();
    t.setBand (4, { 2, 1000.0f, 1.0f, 12.0f });
    t.tick();
    image = paintGraphOnly (t.graph());

    EXPECT_NEAR (t.graph().responsePath.getBounds().getY(), scale::yOf (12.0), 0.05);
    EXPECT_TRUE (probes::pixelIs (image, 243, 55, accentColour(), 2));
    EXPECT_TRUE (probes::pixelIs (image, 5, 109, accentColour(), 8));
    EXPECT_FALSE (probes::isAccentShade (image.getPixelAt (243, 110)));
}

TEST (EqGraph, ResponsePointsMapLevelsAndFrequencies)
{
    EditorUnderTest t;
    auto& graph = t.graph();
    std::vector<float> spectrum ((size_t) SpectrumAnalyser::frameSize, -100.0f);

    const std::vector<double> magnitudes { 1.0, 0.0, std::pow (10.0, 24.0 / 20.0), std::pow (10.0, -24.0 / 20.0), -1.0 };
    const std::vector<float> logs { std::log (20.0f), std::log (1000.0f), std::log (20000.0f), std::log (100.0f), std::log (5000.0f) };
    graph.updateCurves (magnitudes, logs, spectrum.data(), spectrum.data(), 48000.0);

    const auto points = pointsOf (graph.responsePath);
    ASSERT_EQ (points.size(), 5u);

    // 0 dB in the middle, nothing (and below) at -100 dB, +-24 dB on the edges.
    const double expected[][2] { { 0.0, 110.0 }, { scale::xOf (1000.0), scale::yOf (-100.0) }, { 430.0, 0.0 },
                                 { scale::xOf (100.0), 220.0 }, { scale::xOf (5000.0), scale::yOf (-100.0) } };

    for (size_t i = 0; i < points.size(); ++i)
    {
        EXPECT_NEAR (points[i].x, expected[i][0], 0.01) << i;
        EXPECT_NEAR (points[i].y, expected[i][1], 0.01) << i;
    }
}

TEST (EqGraph, SpectraShowAKnownSineBeforeAndAfterTheBands)
{
    EditorUnderTest t;

    // A sine of amplitude 0.1 (-20 dB) on bin 64 at 48 kHz, 3 kHz; a narrow
    // band cuts it by 12 dB after the equalizer.
    constexpr double frequency = 64.0 * 48000.0 / 1024.0;
    t.bypassAllBands();
    t.setBand (5, { 2, (float) frequency, 4.0f, -12.0f });

    t.playAndTick (0.1f, frequency, 120);

    EXPECT_NEAR (t.processor->preSpectrum[64], -20.0f, 0.2f);
    EXPECT_NEAR (t.processor->postSpectrum[64], -32.0f, 0.2f);

    // Drawn at the sine's frequency and the levels' heights on the 80 dB scale.
    const auto image = paintGraphOnly (t.graph());
    const auto x = (int) std::floor (scale::xOf (frequency));
    const juce::Rectangle<int> around (x - 6, 0, 13, 220);

    auto isGreen = [] (juce::Colour c) { return c.getGreen() > 0x40 && c.getRed() < 0x10 && c.getBlue() < 0x10; };
    auto isRed   = [] (juce::Colour c) { return c.getRed() > 0x80 && c.getGreen() < 0x10 && c.getBlue() < 0x10; };

    const auto greenTop = probes::boundsOf (image.getClippedImage (around), isGreen).getY();
    const auto redTop = probes::boundsOf (image.getClippedImage (around), isRed).getY();

    EXPECT_NEAR (greenTop, 220.0 * 20.0 / 80.0, 2.0);
    EXPECT_NEAR (redTop, 220.0 * 32.0 / 80.0, 2.0);

    // Far from the sine both spectra lie below the scale.
    EXPECT_EQ (probes::count (image.getClippedImage ({ 30, 0, 150, 220 }), isGreen), 0);
}

TEST (EqGraph, ASineShowsAsOnePeakAtItsOwnFrequencyAtEveryRate)
{
    // Bins above 512 mirror those below: drawn, a sine would show a second
    // time at the rate minus its frequency, inside the graph at low rates.
    // Each sine sits on a bin centre.
    struct Case { double rate; int bin; };
    const Case cases[] { { 8000.0, 384 }, { 32000.0, 384 }, { 44100.0, 139 }, { 96000.0, 160 }, { 192000.0, 6 } };

    for (const auto& c : cases)
    {
        const auto frequency = c.bin * c.rate / 1024.0;
        SCOPED_TRACE (juce::String (frequency) + " Hz at " + juce::String (c.rate) + " Hz");

        EditorUnderTest t (false);
        t.prepareAt (c.rate);
        t.bypassAllBands();

        // A short time constant, so that the level settles within the frames played at every rate.
        t.processor->preAnalyser.setTimeConstant (0.01f);
        t.processor->postAnalyser.setTimeConstant (0.01f);
        t.playAndTick (0.5f, frequency, 20);

        for (const auto* path : { &t.graph().preSpectrumPath, &t.graph().postSpectrumPath })
        {
            const auto points = pointsOf (*path);
            ASSERT_FALSE (points.empty());

            // The level a point stands for on the 80 dB scale of a 220-pixel graph.
            auto levelOf = [] (juce::Point<float> p) { return -p.y * 80.0 / 220.0; };

            auto loudest = points.front();
            int beyondHalfTheRate = 0;

            for (const auto& p : points)
            {
                beyondHalfTheRate += p.x > scale::xOf (0.5 * c.rate) + 0.01 ? 1 : 0;

                if (levelOf (p) > levelOf (loudest))
                    loudest = p;
            }

            EXPECT_EQ (beyondHalfTheRate, 0);
            EXPECT_NEAR (loudest.x, scale::xOf (frequency), 0.01);
            EXPECT_NEAR (levelOf (loudest), 20.0 * std::log10 (0.5), 0.2);

            // Every point within 40 dB of the peak lies in its main lobe, four bins either side.
            const juce::Range<double> mainLobe (scale::xOf ((c.bin - 4) * c.rate / 1024.0) - 0.01,
                                                scale::xOf ((c.bin + 4) * c.rate / 1024.0) + 0.01);
            int elsewhere = 0;

            for (const auto& p : points)
                elsewhere += levelOf (p) > levelOf (loudest) - 40.0 && ! mainLobe.contains (p.x) ? 1 : 0;

            EXPECT_EQ (elsewhere, 0) << "points of a second peak";
        }
    }
}

TEST (EqGraph, SpectraAreSpreadByTheProcessorsSampleRate)
{
    // Bin 512 lies at half the rate: the spectrum's last point shows which
    // rate the graph was given. The host's rate is 0 until it prepares.
    auto lastX = [] (double rate) { return scale::xOf (0.5 * rate); };

    {
        EditorUnderTest t (false);
        ASSERT_EQ (t.processor->getSampleRate(), 0.0);
        t.tick();

        const auto bounds = t.graph().preSpectrumPath.getBounds();
        EXPECT_NEAR (bounds.getRight(), lastX (44100.0), 0.05);
        EXPECT_NEAR (t.graph().postSpectrumPath.getBounds().getRight(), lastX (44100.0), 0.05);
    }

    {
        EditorUnderTest t (false);
        t.processor->prepareToPlay (96000.0, 256);
        t.tick();
        EXPECT_NEAR (t.graph().preSpectrumPath.getBounds().getRight(), lastX (96000.0), 0.05);

        // Bins 0 to 512, the last at half the rate.
        const auto points = pointsOf (t.graph().preSpectrumPath);
        ASSERT_EQ (points.size(), 513u);
        EXPECT_NEAR (points[512].x, scale::xOf (48000.0), 0.05);
        EXPECT_NEAR (points[0].x, scale::xOf (1.0), 0.05);
    }
}
