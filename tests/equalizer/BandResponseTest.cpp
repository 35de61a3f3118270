/*
 * Compares the equalizer with the same filters worked out independently in double precision. One
 * half sends a unit impulse through the processor and evaluates the output at chosen frequencies;
 * the other, in the ResponseCurve fixture, reads the magnitudes left by updateResponseCurve and
 * processes no audio. Both take the band that setBand returns as input to referenceMagnitude and
 * share one tolerance formula. Bands are set before the impulse runs, and the curve is updated
 * after the last change of a setting and before it is compared.
 */
#include "EqualizerUnderTest.h"

#include "TestSignals.h"
#include "dsp/BandDesign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <ostream>
#include <vector>

namespace
{
    constexpr double pi = 3.14159265358979323846;

    /** |H(e^jw)| of a band in double precision: the cookbook shelves and peak
        (A = 10^(dB/40), alpha = sin w0 / 2Q) and the tangent forms of the pass
        and notch designs. The design frequency is held at 0.49 fs. */
    double referenceMagnitude (int type, double f0, double q, double gainDb, double fs, double f)
    {
        // A 20 kHz band at 22050 Hz is held at 10804.5 Hz. Unheld, f0 / fs would pass one half and
        // the tangents below would turn negative: with a Q of 2 the tangent is about -0.30 and a2
        // about 1.32, which puts a pole outside the unit circle.
        f0 = std::min (f0, 0.49 * fs);

        const auto w0 = 2.0 * pi * f0 / fs;
        const auto A = std::pow (10.0, gainDb / 40.0);
        const auto alpha = std::sin (w0) / (2.0 * q);
        const auto c = std::cos (w0);
        const auto twoRootAAlpha = 2.0 * std::sqrt (A) * alpha;

        double b0, b1, b2, a0, a1, a2;

        // Only the shelves and the peak use A, so a gain set on a pass or notch band must change
        // nothing. They also leave a0 unnormalised, which the quotient at the end divides out; the
        // tangent forms have a0 = 1.
        switch (type)
        {
            case 0: // low shelf
                // At 0 Hz the coefficient sums give 4A²(1 - c) over 4(1 - c), which is A², so +9
                // dB yields a factor of about 2.82. At Nyquist the ratio is 1.
                b0 = A * ((A + 1) - (A - 1) * c + twoRootAAlpha);
                b1 = 2 * A * ((A - 1) - (A + 1) * c);
                b2 = A * ((A + 1) - (A - 1) * c - twoRootAAlpha);
                a0 = (A + 1) + (A - 1) * c + twoRootAAlpha;
                a1 = -2 * ((A - 1) + (A + 1) * c);
                a2 = (A + 1) + (A - 1) * c - twoRootAAlpha;
                break;

            case 4: // high shelf
                // The mirror image of the low shelf: 1 at 0 Hz and A² at Nyquist.
                b0 = A * ((A + 1) + (A - 1) * c + twoRootAAlpha);
                b1 = -2 * A * ((A - 1) + (A + 1) * c);
                b2 = A * ((A + 1) + (A - 1) * c - twoRootAAlpha);
                a0 = (A + 1) - (A - 1) * c + twoRootAAlpha;
                a1 = 2 * ((A - 1) - (A + 1) * c);
                a2 = (A + 1) - (A - 1) * c - twoRootAAlpha;
                break;

            case 1: // high pass
            {
                // The numerator vanishes at 0 Hz, and at Nyquist numerator and denominator are
                // both 4 * c1, which gives unity. At f0 the magnitude equals Q.
                const auto n = std::tan (pi * f0 / fs);
                const auto c1 = 1 / (1 + n / q + n * n);
                b0 = c1; b1 = -2 * c1; b2 = c1;
                a0 = 1; a1 = 2 * c1 * (n * n - 1); a2 = c1 * (1 - n / q + n * n);
                break;
            }

            case 3: // low pass
            case 5: // band pass
            case 6: // notch
            {
                // Here n is the reciprocal of the one in the high pass, and the three types share
                // a denominator. Their numerators decide the value at f0: Q for the low pass, 1
                // for the band pass and 0 for the notch.
                const auto n = 1 / std::tan (pi * f0 / fs);
                const auto c1 = 1 / (1 + n / q + n * n);
                a0 = 1; a1 = 2 * c1 * (1 - n * n); a2 = c1 * (1 - n / q + n * n);

                if (type == 3)      { b0 = c1; b1 = 2 * c1; b2 = c1; }
                else if (type == 5) { b0 = c1 * n / q; b1 = 0; b2 = -c1 * n / q; }
                else                { b0 = c1 * (1 + n * n); b1 = 2 * c1 * (1 - n * n); b2 = b0; }
                break;
            }

            default: // peak
                // Alpha is multiplied by A above and divided by A below, so the magnitude at f0 is
                // A²: for +6 dB, A is about 1.41 and the peak about 1.995.
                b0 = 1 + alpha * A; b1 = -2 * c; b2 = 1 - alpha * A;
                a0 = 1 + alpha / A; a1 = -2 * c; a2 = 1 - alpha / A;
                break;
        }

        // Evaluates the transfer function on the unit circle, where z1 stands for a delay of one
        // sample and z2 for two.
        const auto z1 = std::polar (1.0, -2.0 * pi * f / fs);
        const auto z2 = z1 * z1;
        return std::abs ((b0 + b1 * z1 + b2 * z2) / (a0 + a1 * z1 + a2 * z2));
    }

    double referenceMagnitude (const EqualizerUnderTest::Band& band, double fs, double f)
    {
        return referenceMagnitude (band.type, band.frequency, band.q, band.gainDb, fs, f);
    }

    /** |sum h[n] e^(-jwn)|: the measured magnitude of an impulse response. */
    double measuredMagnitude (const std::vector<float>& impulseResponse, double fs, double f)
    {
        std::complex<double> sum;
        // One term of a Fourier transform is summed directly, so f need not fall on an FFT bin.
        // The result is only as good as the response is long: whatever still rings after its last
        // sample is missing from the sum.
        const auto w = 2.0 * pi * f / fs;

        for (size_t n = 0; n < impulseResponse.size(); ++n)
            sum += (double) impulseResponse[n] * std::polar (1.0, -w * (double) n);

        return std::abs (sum);
    }

    double toDb (double magnitude) { return 20.0 * std::log10 (magnitude); }

    /** How closely a single-precision design can follow the exact one: the
        rounding of a1 and a2 moves the poles by about one float epsilon, and
        the magnitude error grows as the square of fs / f0 as the poles near z = 1. */
    double designToleranceDb (const EqualizerUnderTest::Band& band, double fs)
    {
        const auto ratio = fs / std::min ((double) band.frequency, 0.49 * fs);
        // A 150 Hz band at 48 kHz has a ratio of 320, which gives 0.02 + 0.0102, or about 0.03 dB.
        // At 80 Hz and 96 kHz the ratio is 1200 and the tolerance grows to about 0.16 dB.
        return 0.02 + 1.0e-7 * ratio * ratio;
    }

    /** Prepares, then runs a unit impulse on all sixteen channels through the
        processor; returns channel 0 and checks that every channel got the same. */
    std::vector<float> impulseResponse (EqualizerUnderTest& eq, double fs, int length = 32768)
    {
        // The length is covered in whole blocks: the default 32768 samples take eight, and a
        // length that is no multiple of 4096 would be rounded up.
        constexpr int blockSize = 4096;
        eq.processor->prepareToPlay (fs, blockSize);

        std::vector<float> response;
        juce::AudioBuffer<float> block (16, blockSize);

        for (int start = 0; start < length; start += blockSize)
        {
            // The processor works in place, so the buffer still holds the last output. Without
            // clearing, that output would be fed back in as new input.
            block.clear();

            if (start == 0)
                for (int channel = 0; channel < 16; ++channel)
                    block.setSample (channel, 0, 1.0f);

            eq.process (block);

            for (int channel = 1; channel < 16; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    if (block.getSample (channel, i) != block.getSample (0, i))
                    {
                        ADD_FAILURE() << "channel " << channel << " differs from channel 0 at sample " << start + i;
                        // The caller gets only the blocks before the mismatch, and nothing at all
                        // if the first block differs. Comparisons made on such a response can fail
                        // as a consequence.
                        return response;
                    }

            response.insert (response.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
        }

        return response;
    }

    /** Measured against reference at frequencies around the band's own. */
    void expectBandMatchesReference (const std::vector<float>& response, const EqualizerUnderTest::Band& band, double fs)
    {
        const auto f0 = std::min ((double) band.frequency, 0.49 * fs);

        for (const auto f : { 0.3 * f0, 0.7 * f0, 0.9 * f0, f0, 1.1 * f0, 1.4 * f0, 3.0 * f0, 50.0, 1000.0, 15000.0 })
        {
            // Stays clear of Nyquist and of very low frequencies. At 44.1 kHz the limit is 20727
            // Hz, so the point at three times 12 kHz is skipped. For a band held at 0.49 fs even
            // f0 is left out, and 0.9 * f0 is the nearest point checked below it.
            if (f < 10.0 || f > 0.47 * fs)
                continue;

            const auto expected = referenceMagnitude (band, fs, f);
            const auto measured = measuredMagnitude (response, fs, f);

            // Above -40 dB the error is judged in decibels. Near a zero, such as the centre of a
            // notch, the logarithm runs toward minus infinity and tiny differences would look
            // huge, so there the plain magnitudes are compared.
            if (expected > 0.01)
            {
                EXPECT_NEAR (toDb (measured), toDb (expected), designToleranceDb (band, fs)) << "at " << f << " Hz";
            }
            else
            {
                EXPECT_NEAR (measured, expected, 1.0e-3) << "at " << f << " Hz";
            }
        }
    }

    struct TypeCase
    {
        EqualizerUnderTest::Band band;
        double sampleRate;
    };

    std::vector<TypeCase> typeCases()
    {
        // Fifteen bands at three rates make 45 cases. Several pass and notch bands carry a gain,
        // such as +18 dB on a band pass, which the reference ignores; a processor that applied it
        // would fail.
        const std::vector<EqualizerUnderTest::Band> bands {
            { lowShelfBand, 150.0f, 0.7f, 9.0f },    { lowShelfBand, 1200.0f, 2.0f, -12.0f },
            { highPassBand, 80.0f, 0.707f, 12.0f },  { highPassBand, 2500.0f, 3.0f, 0.0f },
            { peakBand, 1000.0f, 1.0f, 6.0f },       { peakBand, 6000.0f, 8.0f, -18.0f },  { peakBand, 300.0f, 0.3f, 24.0f },
            { lowPassBand, 500.0f, 0.5f, -6.0f },    { lowPassBand, 12000.0f, 5.0f, 0.0f },
            { highShelfBand, 4000.0f, 0.7f, 12.0f }, { highShelfBand, 800.0f, 1.5f, -9.0f },
            { bandPassBand, 1000.0f, 2.0f, 0.0f },   { bandPassBand, 200.0f, 0.8f, 18.0f },
            { notchBand, 3000.0f, 4.0f, 0.0f },      { notchBand, 120.0f, 1.0f, -24.0f },
        };

        std::vector<TypeCase> cases;

        for (const auto fs : { 44100.0, 48000.0, 96000.0 })
            for (const auto& band : bands)
                cases.push_back ({ band, fs });

        return cases;
    }

    // GoogleTest finds this operator through the namespace of TypeCase and prints readable
    // settings when a case fails, rather than raw bytes.
    std::ostream& operator<< (std::ostream& out, const TypeCase& c)
    {
        return out << "type " << c.band.type << ", " << c.band.frequency << " Hz, Q " << c.band.q << ", "
                   << c.band.gainDb << " dB at " << c.sampleRate << " Hz";
    }

    class BandTypeResponse : public testing::TestWithParam<TypeCase> {};
}

TEST_P (BandTypeResponse, ProcessedImpulseMatchesTheDesignMagnitude)
{
    const auto& c = GetParam();
    EqualizerUnderTest eq;
    eq.bypassAllBands();
    // The bypass has to come first, as it covers all bands and would otherwise silence band 3 as
    // well. The comparison uses the band that setBand returns rather than the one requested.
    const auto band = eq.setBand (3, c.band);

    expectBandMatchesReference (impulseResponse (eq, c.sampleRate), band, c.sampleRate);
}

INSTANTIATE_TEST_SUITE_P (SevenTypesAtThreeRates, BandTypeResponse, testing::ValuesIn (typeCases()));

TEST (BandResponse, BandsInSeriesMultiply)
{
    EqualizerUnderTest eq;
    const std::vector<EqualizerUnderTest::Band> settings {
        { lowShelfBand, 100.0f, 0.7f, 6.0f },  { peakBand, 700.0f, 2.0f, -9.0f },  { notchBand, 3000.0f, 6.0f, 0.0f },
        { highShelfBand, 8000.0f, 0.8f, 4.0f }, { highPassBand, 30.0f, 0.707f, 0.0f }, { peakBand, 12000.0f, 3.0f, 5.0f },
        { lowPassBand, 19000.0f, 0.9f, 0.0f }, { bandPassBand, 1500.0f, 0.2f, 0.0f },
    };

    std::vector<EqualizerUnderTest::Band> bands;
    for (int i = 0; i < 8; ++i)
        bands.push_back (eq.setBand (i, settings[(size_t) i]));

    const auto fs = 48000.0;
    const auto response = impulseResponse (eq, fs);

    // Magnitudes in series multiply, so errors in decibels add up. With these settings the sum is
    // about 0.44 dB, of which about 0.28 dB comes from the 30 Hz high pass alone.
    double tolerance = 0.0;
    for (const auto& band : bands)
        tolerance += designToleranceDb (band, fs);

    // The notch sits at 3 kHz and is approached only to 2.9 kHz, since every point here is
    // compared in decibels.
    for (const auto f : { 40.0, 100.0, 440.0, 700.0, 1500.0, 2900.0, 5000.0, 9000.0, 12000.0, 18000.0 })
    {
        double expected = 1.0;
        for (const auto& band : bands)
            expected *= referenceMagnitude (band, fs, f);

        EXPECT_NEAR (toDb (measuredMagnitude (response, fs, f)), toDb (expected), tolerance) << "at " << f << " Hz";
    }
}

TEST (BandResponse, BypassedBandsLeaveTheSignalBitExact)
{
    EqualizerUnderTest eq;

    // Gives the bands settings that would be plainly audible if one of them ran: gains from +24
    // down to -18 dB, with all seven types in use.
    for (int i = 0; i < 8; ++i)
        eq.setBand (i, { i % 7, 200.0f * (float) (i + 1), 0.3f + (float) i, 24.0f - 6.0f * (float) i });

    eq.bypassAllBands();
    eq.processor->prepareToPlay (48000.0, 512);

    juce::Random random (7);
    juce::AudioBuffer<float> block (16, 512), input (16, 512);

    for (int n = 0; n < 6; ++n)
    {
        // Move a bypassed band's settings between blocks: still nothing may change.
        eq.set (EqualizerUnderTest::bandId (n % 8, "_dBgain"), -12.0f + 4.0f * (float) n);

        // The fixed seed above makes the noise the same on each run. The input is kept apart from
        // the block because processing overwrites the block.
        test_signals::fillWithNoise (input, random);

        block.makeCopyOf (input);
        eq.process (block);

        // Comparing bytes is stricter than comparing floats: it also tells -0.0 from 0.0, which ==
        // treats as equal.
        for (int channel = 0; channel < 16; ++channel)
            ASSERT_EQ (std::memcmp (block.getReadPointer (channel), input.getReadPointer (channel), 512 * sizeof (float)), 0)
                << "block " << n << ", channel " << channel;
    }
}

TEST (BandResponse, DesignFrequencyIsHeldBelowNyquistAtLowRates)
{
    for (const auto fs : { 22050.0, 32000.0 })
    {
        for (int type = 0; type < 7; ++type)
        {
            SCOPED_TRACE (testing::Message() << fs << " Hz, type " << type);

            EqualizerUnderTest eq;
            eq.bypassAllBands();
            // The band asks for 20 kHz, which lies above Nyquist at both rates. It is held at
            // 10804.5 Hz for 22050 Hz and at 15680 Hz for 32 kHz.
            const auto band = eq.setBand (0, { type, 20000.0f, 2.0f, 9.0f });
            const auto response = impulseResponse (eq, fs);

            // Stable: the tail has died away.
            double tailEnergy = 0.0;
            for (size_t n = response.size() - 1000; n < response.size(); ++n)
                tailEnergy += (double) response[n] * response[n];

            // Fatal, because the magnitude of a response that has not died away within its length
            // says little about the filter.
            ASSERT_LT (tailEnergy, 1.0e-12);
            expectBandMatchesReference (response, band, fs);
        }
    }
}

//==============================================================================
namespace
{
    class ResponseCurve : public testing::Test
    {
    protected:
        EqualizerUnderTest eq;

        void expectCurveMatches (const std::vector<EqualizerUnderTest::Band>& enabledBands, double fs)
        {
            const auto& grid = eq.processor->frequencies;
            const auto& curve = eq.processor->responseMagnitudes;
            // A failed assertion only leaves this helper; the calling test goes on. The size
            // checks come before the loop, as it reads both vectors by the same index.
            ASSERT_EQ (grid.size(), 200u);

            double tolerance = 0.0;
            for (const auto& band : enabledBands)
                tolerance += designToleranceDb (band, fs);
            ASSERT_EQ (curve.size(), 200u);

            for (size_t k = 0; k < grid.size(); ++k)
            {
                // Beyond Nyquist the curve holds its value at Nyquist.
                const auto f = std::min (grid[k], 0.5 * fs);
                // An empty list of bands leaves this at 1, the expectation for a flat curve.
                double expected = 1.0;

                for (const auto& band : enabledBands)
                    expected *= referenceMagnitude (band, fs, f);

                ASSERT_TRUE (std::isfinite (curve[k])) << "point " << k;

                // Same split as for the measured impulse, but with a tighter absolute limit of
                // 1e-4 for values below -40 dB.
                if (expected > 0.01)
                {
                    EXPECT_NEAR (toDb (curve[k]), toDb (expected), tolerance) << "point " << k << ", " << grid[k] << " Hz";
                }
                else
                {
                    EXPECT_NEAR (curve[k], expected, 1.0e-4) << "point " << k << ", " << grid[k] << " Hz";
                }
            }
        }
    };
}

TEST_F (ResponseCurve, DefaultBandsAreFlat)
{
    eq.processor->updateResponseCurve();

    for (const auto magnitude : eq.processor->responseMagnitudes)
        EXPECT_NEAR (magnitude, 1.0, 1.0e-6);
}

TEST_F (ResponseCurve, ProductOfEnabledBandsWithoutOutputGain)
{
    for (const auto fs : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (fs);
        // One processor goes through all three rates, so a curve still computed for the previous
        // rate would show up here.
        eq.processor->prepareToPlay (fs, 512);

        std::vector<EqualizerUnderTest::Band> enabled {
            eq.setBand (0, { peakBand, 1000.0f, 1.0f, 6.0f }),
            eq.setBand (1, { lowShelfBand, 120.0f, 0.8f, -7.5f }),
            eq.setBand (2, { highShelfBand, 9000.0f, 1.2f, 10.0f }),
            eq.setBand (3, { notchBand, 2500.0f, 3.0f, 0.0f }),
            eq.setBand (5, { highPassBand, 40.0f, 1.7f, 0.0f }),
            eq.setBand (6, { lowPassBand, 16000.0f, 0.6f, 0.0f }),
        };

        // Bypassed bands and the output gain stay out of the curve.
        eq.setBand (4, { peakBand, 400.0f, 2.0f, 24.0f });
        // The bypass follows setBand each time round, since the bands are set anew for each rate.
        // If band 4 were counted, its +24 dB at 400 Hz would far exceed the tolerance.
        eq.bypass (4);
        eq.setBand (7, { bandPassBand, 5000.0f, 4.0f, 0.0f });
        eq.bypass (7);
        eq.set ("outputGain", -12.0f);

        eq.processor->updateResponseCurve();
        expectCurveMatches (enabled, fs);
    }
}

TEST_F (ResponseCurve, NotchPassAndPeakValuesAtTheirGridFrequency)
{
    const auto& grid = eq.processor->frequencies;
    const auto fs = 48000.0;
    eq.processor->prepareToPlay (fs, 512);

    // At its own frequency each design has a simple value: 0 for the notch, 1 for the band pass, Q
    // for the low and high pass, and 10^(dB/20) for the peak. Hence +6 dB expects 10^0.3, about
    // 1.995, and -24 dB expects 10^-1.2, about 0.063.
    struct Case { int type; size_t point; float q, gainDb; double expected; };

    for (const auto& c : { Case { notchBand, 120, 2.0f, 0.0f, 0.0 },     Case { bandPassBand, 90, 3.0f, 0.0f, 1.0 },
                           Case { lowPassBand, 150, 1.0f, 0.0f, 1.0 },   Case { highPassBand, 60, 4.0f, 0.0f, 4.0 },
                           Case { lowPassBand, 100, 0.5f, 0.0f, 0.5 },   Case { peakBand, 130, 1.0f, 6.0f, std::pow (10.0, 0.3) },
                           Case { peakBand, 70, 5.0f, -24.0f, std::pow (10.0, -1.2) } })
    {
        SCOPED_TRACE (testing::Message() << "type " << c.type << " at " << grid[c.point] << " Hz");

        eq.bypassAllBands();
        // The 1000 Hz is only a filler that the next line overwrites. Storing the raw value avoids
        // any rounding on the way through the parameter.
        eq.setBand (0, { c.type, 1000.0f, c.q, c.gainDb });
        eq.raw ("EQ0_freq").store ((float) grid[c.point]); // exactly on the grid point

        eq.processor->updateResponseCurve();
        // The tolerance grows with the expected value above 1, so the high pass with a Q of 4 may
        // be off by 8e-4. For smaller values it stays at 2e-4, which also suits the notch's zero.
        EXPECT_NEAR (eq.processor->responseMagnitudes[c.point], c.expected, 2.0e-4 * std::max (1.0, c.expected));
    }
}

TEST_F (ResponseCurve, BeforePrepareUsesAUsableRate)
{
    // No prepareToPlay comes before this, so the curve has to be computed from the rate the
    // processor starts with.
    EXPECT_EQ (eq.processor->currentSampleRate.load(), 44100.0);

    const std::vector<EqualizerUnderTest::Band> enabled { eq.setBand (0, { peakBand, 2000.0f, 1.5f, 8.0f }),
                                                          eq.setBand (1, { lowPassBand, 15000.0f, 0.7f, 0.0f }) };
    for (int band = 2; band < 8; ++band)
        eq.bypass (band);

    eq.processor->updateResponseCurve();
    expectCurveMatches (enabled, 44100.0);
}

TEST_F (ResponseCurve, BandsBeyondNyquistAtLowRatesStayFinite)
{
    for (const auto fs : { 22050.0, 32000.0 })
    {
        SCOPED_TRACE (fs);
        eq.processor->prepareToPlay (fs, 512);

        std::vector<EqualizerUnderTest::Band> enabled;
        // The type doubles as band index, which fills bands 0 to 6 with one of each type. Their
        // frequencies from 19000 to 19600 Hz all end up held at the same 0.49 fs.
        for (int type = 0; type < 7; ++type)
            enabled.push_back (eq.setBand (type, { type, 19000.0f + 100.0f * (float) type, 1.0f + (float) type, 6.0f }));
        eq.bypass (7);

        eq.processor->updateResponseCurve();
        expectCurveMatches (enabled, fs);
    }
}
