/*
 * Checks spherical harmonics and a steerable virtual microphone that mixes sixteen ambisonic
 * channels into one detector signal. A separate double-precision calculation of harmonics, order
 * weights and beam gains supplies the expected values. Most inputs are constant per channel, so an
 * output sample is the sum of value times gain and shows the gain ramp directly. update primes the
 * gains for a steering; process then adds its mix to the detector, normally fading from the
 * previous gains to those of its own arguments. Tests that expect a steady output therefore call
 * update first with the same steering.
 */
#include "dsp/SphericalHarmonics.h"
#include "dsp/VirtualMic.h"

#include "AllocationCounter.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace
{
    constexpr int order3Channels = 16;
    constexpr double pi = 3.14159265358979323846;

    using Harmonics = std::array<double, order3Channels>;

    // Real SN3D harmonics to third order in ACN order, without the
    // Condon-Shortley phase, written out term by term.
    Harmonics sn3dHarmonics (double azimuthDegrees, double elevationDegrees)
    {
        const auto az = azimuthDegrees * pi / 180.0;
        const auto el = elevationDegrees * pi / 180.0;
        const auto z = std::sin (el);
        const auto c = std::cos (el);
        const auto s3 = std::sqrt (3.0);

        // ACN puts degree n and index m at channel n(n+1)+m, so sine terms come before cosine
        // terms within a degree. Azimuth 90, elevation 0 gives 1, 1, 0, 0 for the first four
        // entries, up to rounding. In SN3D the squares within one degree sum to 1, which the unit
        // gain on the beam axis rests on.
        return { 1.0,
                 std::sin (az) * c,
                 z,
                 std::cos (az) * c,
                 s3 / 2.0 * std::sin (2.0 * az) * c * c,
                 s3 * std::sin (az) * z * c,
                 (3.0 * z * z - 1.0) / 2.0,
                 s3 * std::cos (az) * z * c,
                 s3 / 2.0 * std::cos (2.0 * az) * c * c,
                 std::sqrt (5.0 / 8.0) * std::sin (3.0 * az) * c * c * c,
                 std::sqrt (15.0) / 2.0 * std::sin (2.0 * az) * z * c * c,
                 std::sqrt (3.0 / 8.0) * std::sin (az) * c * (5.0 * z * z - 1.0),
                 z * (5.0 * z * z - 3.0) / 2.0,
                 std::sqrt (3.0 / 8.0) * std::cos (az) * c * (5.0 * z * z - 1.0),
                 std::sqrt (15.0) / 2.0 * std::cos (2.0 * az) * z * c * c,
                 std::sqrt (5.0 / 8.0) * std::cos (3.0 * az) * c * c * c };
    }

    // Degree n ends at channel (n+1)^2 - 1: channels 0, 1 to 3, 4 to 8 and 9 to 15 give 0, 1, 2
    // and 3.
    int orderOf (int channel)
    {
        auto n = 0;
        while ((n + 1) * (n + 1) <= channel)
            ++n;
        return n;
    }

    double fact (int k) { return k <= 1 ? 1.0 : k * fact (k - 1); }

    // Order weights of the cross-faded in-phase beam for fractional order x in
    // [0, 3]: w_n(K) = K!(K+1)!/((K+n+1)!(K-n)!), zero above K, blended
    // linearly between the two integer orders around x.
    std::array<double, 4> referenceWeights (double x)
    {
        // The check on n comes first because K - n would be negative beyond it, and fact returns 1
        // there, which would not give a weight of 0. K = 2 gives 1, 0.5 and 0.1.
        auto inPhase = [] (int K, int n) { return n > K ? 0.0 : fact (K) * fact (K + 1) / (fact (K + n + 1) * fact (K - n)); };

        // Capped at 2 so that x = 3 becomes pure order 3 (lower 2, f 1) instead of a blend that
        // starts at order 3. At x = 1.5 the weights come to 1, 0.4167, 0.05 and 0.
        const auto lower = std::min (2, (int) std::floor (x));
        const auto f = x - lower;
        std::array<double, 4> w {};

        for (int n = 0; n < 4; ++n)
            w[(size_t) n] = (1.0 - f) * inPhase (lower, n) + f * inPhase (lower + 1, n);

        return w;
    }

    // The beam's channel gains: W[n](2n+1)Y_i(direction) / sum (2n+1)W[n].
    Harmonics referenceGains (double x, double azimuthDegrees, double elevationDegrees)
    {
        const auto w = referenceWeights (x);
        const auto y = sn3dHarmonics (azimuthDegrees, elevationDegrees);

        // Dividing by this sum makes the gain on the beam axis 1. At x = 1.5 it is 1 + 1.25 + 0.25
        // = 2.5, so channel 0 gets 0.4.
        auto norm = 0.0;
        for (int n = 0; n < 4; ++n)
            norm += (2 * n + 1) * w[(size_t) n];

        Harmonics g {};
        for (int i = 0; i < order3Channels; ++i)
        {
            const auto n = orderOf (i);
            g[(size_t) i] = w[(size_t) n] * (2 * n + 1) * y[(size_t) i] / norm;
        }
        return g;
    }

    double legendre (int n, double t)
    {
        switch (n)
        {
            case 0:  return 1.0;
            case 1:  return t;
            case 2:  return (3.0 * t * t - 1.0) / 2.0;
            default: return (5.0 * t * t * t - 3.0 * t) / 2.0;
        }
    }

    // Response of the in-phase beam to a plane wave at angle gamma from its axis.
    double referencePattern (double x, double cosGamma)
    {
        // By the addition theorem, the products of the harmonics for two directions sum within a
        // degree to the Legendre polynomial of the angle between them, so the pattern needs no
        // channel gains. Whole orders give ((1 + cosGamma) / 2)^x: 0.25 for x = 1 at cosGamma =
        // -0.5, and 0 straight behind the beam for x of 1 or more.
        const auto w = referenceWeights (x);
        auto numerator = 0.0, denominator = 0.0;

        for (int n = 0; n < 4; ++n)
        {
            numerator += (2 * n + 1) * w[(size_t) n] * legendre (n, cosGamma);
            denominator += (2 * n + 1) * w[(size_t) n];
        }
        return numerator / denominator;
    }

    double cosAngleBetween (double az1, double el1, double az2, double el2)
    {
        const auto r = pi / 180.0;
        return std::sin (el1 * r) * std::sin (el2 * r)
             + std::cos (el1 * r) * std::cos (el2 * r) * std::cos ((az1 - az2) * r);
    }

    // A block that holds one SN3D plane wave of constant amplitude 1.
    juce::AudioBuffer<float> planeWave (double azimuthDegrees, double elevationDegrees, int numSamples = 64)
    {
        juce::AudioBuffer<float> buffer (order3Channels, numSamples);
        const auto y = sn3dHarmonics (azimuthDegrees, elevationDegrees);

        for (int i = 0; i < order3Channels; ++i)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (i), (float) y[(size_t) i], numSamples);

        return buffer;
    }

    // A block whose channel i holds the constant `values[i]`.
    juce::AudioBuffer<float> constantChannels (const std::vector<float>& values, int numSamples)
    {
        juce::AudioBuffer<float> buffer (order3Channels, numSamples);
        // A new buffer holds undefined samples, so channels past the end of `values` need the
        // clear to be silent. `values` may have at most 16 entries.
        buffer.clear();

        for (size_t i = 0; i < values.size(); ++i)
            juce::FloatVectorOperations::fill (buffer.getWritePointer ((int) i), values[i], numSamples);

        return buffer;
    }

    // process adds to the detector, so it has to start from zero for the output to be the mix
    // alone.
    juce::AudioBuffer<float> silentDetector (int numSamples)
    {
        juce::AudioBuffer<float> detector (1, numSamples);
        detector.clear();
        return detector;
    }

    // One primed block: update, then process with the same parameters.
    float steadyResponse (VirtualMic& mic, const juce::AudioBuffer<float>& input, float x, float az, float el)
    {
        auto detector = silentDetector (input.getNumSamples());
        // With the same steering in both calls the ramp starts and ends at the same gains, so the
        // last sample shows the steady gain. The argument order differs: update takes x first,
        // process takes it after the angles, and since all three are floats a swap would still
        // compile.
        mic.update (x, az, el);
        mic.process (input, az, el, x, detector);
        return detector.getSample (0, input.getNumSamples() - 1);
    }

    struct Direction { float azimuth, elevation; };

    const Direction directions[] { { 0.0f, 0.0f }, { 30.0f, 20.0f }, { -45.0f, 30.0f }, { 90.0f, 0.0f },
                                   { 180.0f, -60.0f }, { -120.0f, 75.0f }, { 10.0f, 90.0f }, { 0.0f, -90.0f } };

    // Both ends of the range, whole orders, blends between them, and a value just under 1, where
    // the lower order is still 0 but nearly all the weight lies on order 1.
    const float orders[] { 0.0f, 0.25f, 0.5f, 0.999999f, 1.0f, 1.5f, 2.0f, 2.25f, 2.75f, 3.0f };
}

TEST (SphericalHarmonics, MatchTheExplicitSn3dFormulas)
{
    std::vector<float> harmonics;

    for (const auto& d : directions)
    {
        computeSphericalHarmonics (d.azimuth, d.elevation, 3, harmonics);
        const auto expected = sn3dHarmonics (d.azimuth, d.elevation);

        // Fatal on failure, because the loop below indexes the vector. The vector is reused for
        // every direction, so its size must not grow from call to call.
        ASSERT_EQ (harmonics.size(), (size_t) order3Channels);
        for (int i = 0; i < order3Channels; ++i)
            EXPECT_NEAR (harmonics[(size_t) i], expected[(size_t) i], 2.0e-6) << "channel " << i << " at " << d.azimuth << ", " << d.elevation;
    }
}

TEST (SphericalHarmonics, NonFiniteAnglesGiveFiniteHarmonicsWithoutThrowing)
{
    // NaN, infinities, both poles, a value a hair past the pole and a huge one; all 49 pairs of
    // azimuth and elevation are tried.
    const float awkward[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), 90.0f, -90.0f, 90.00001f, 1.0e30f };
    std::vector<float> harmonics;

    for (auto azimuth : awkward)
    {
        for (auto elevation : awkward)
        {
            EXPECT_NO_THROW (computeSphericalHarmonics (azimuth, elevation, 3, harmonics));

            for (auto h : harmonics)
                EXPECT_TRUE (std::isfinite (h)) << azimuth << ", " << elevation;
        }

        for (int n = 0; n <= 3; ++n)
            for (int m = 0; m <= n; ++m)
                EXPECT_TRUE (std::isfinite (associatedLegendre (n, m, azimuth)));
    }
}

TEST (SphericalHarmonics, AssociatedLegendreCarriesNoCondonShortleyPhase)
{
    // P_1^1(s) = +sqrt(1 - s^2), P_2^1(s) = 3 s sqrt(1 - s^2), P_3^3(s) = 15 (1 - s^2)^(3/2)
    for (auto elevation : { -1.2f, -0.3f, 0.0f, 0.4f, 1.1f })
    {
        // associatedLegendre takes the elevation in radians and applies the sine itself, while
        // computeSphericalHarmonics takes degrees. The values stay inside plus or minus pi/2, so c
        // equals the cosine of the elevation.
        const auto s = std::sin ((double) elevation);
        const auto c = std::sqrt (1.0 - s * s);

        // All three checks use an odd m, where a Condon-Shortley factor of (-1)^m would flip the
        // sign.
        EXPECT_NEAR (associatedLegendre (1, 1, elevation), c, 1.0e-6);
        EXPECT_NEAR (associatedLegendre (2, 1, elevation), 3.0 * s * c, 1.0e-5);
        EXPECT_NEAR (associatedLegendre (3, 3, elevation), 15.0 * c * c * c, 1.0e-5);
    }
}

TEST (SphericalHarmonics, InPhaseWeightsAndN3dScaling)
{
    std::vector<float> weights;

    for (int K = 0; K <= 3; ++K)
    {
        inPhaseWeights (K, weights);
        ASSERT_EQ (weights.size(), (size_t) K + 1);

        for (int n = 0; n <= K; ++n)
            EXPECT_NEAR (weights[(size_t) n], fact (K) * fact (K + 1) / (fact (K + n + 1) * fact (K - n)), 1.0e-7);
    }

    std::vector<float> ones (order3Channels, 1.0f);
    // Order 2 limits the scaling to the first nine channels, by 1, sqrt(3) and sqrt(5) for degrees
    // 0, 1 and 2; channels 9 to 15 must keep their 1.
    convertSn3dToN3d (ones, 2);

    for (int i = 0; i < order3Channels; ++i)
        EXPECT_FLOAT_EQ (ones[(size_t) i], i < 9 ? (float) std::sqrt (2.0 * orderOf (i) + 1.0) : 1.0f);
}

TEST (VirtualMic, UnitGainOnTheBeamAxisForEveryFocus)
{
    VirtualMic mic (3);

    for (const auto& d : directions)
    {
        const auto input = planeWave (d.azimuth, d.elevation);

        for (auto x : orders)
            EXPECT_NEAR (steadyResponse (mic, input, x, d.azimuth, d.elevation), 1.0, 2.0e-6)
                << "x " << x << " at " << d.azimuth << ", " << d.elevation;
    }
}

TEST (VirtualMic, OffAxisGainFollowsTheInPhasePattern)
{
    VirtualMic mic (3);
    const Direction beams[] { { 0.0f, 0.0f }, { 30.0f, 20.0f }, { -100.0f, -40.0f } };

    for (const auto& beam : beams)
    {
        for (const auto& source : directions)
        {
            const auto input = planeWave (source.azimuth, source.elevation);
            const auto cosGamma = cosAngleBetween (beam.azimuth, beam.elevation, source.azimuth, source.elevation);

            for (auto x : orders)
                EXPECT_NEAR (steadyResponse (mic, input, x, beam.azimuth, beam.elevation), referencePattern (x, cosGamma), 3.0e-6)
                    << "x " << x << ", beam " << beam.azimuth << "/" << beam.elevation
                    << ", source " << source.azimuth << "/" << source.elevation;
        }
    }
}

TEST (VirtualMic, SteeredToTheLeftHearsTheLeftNotTheRight)
{
    // A phase applied twice (or not at all) would mirror the beam's odd-degree lobes.
    VirtualMic mic (3);

    for (auto x : { 1.0f, 2.0f, 3.0f })
    {
        EXPECT_NEAR (steadyResponse (mic, planeWave (90.0, 0.0), x, 90.0f, 0.0f), 1.0, 2.0e-6);
        // Straight behind the beam the in-phase pattern is 0 for these orders.
        EXPECT_NEAR (steadyResponse (mic, planeWave (-90.0, 0.0), x, 90.0f, 0.0f), 0.0, 1.0e-6);
        EXPECT_NEAR (steadyResponse (mic, planeWave (0.0, 60.0), x, 0.0f, 60.0f), 1.0, 2.0e-6);
        // From elevation 60 to -60 is 120 degrees, cosine -0.5, so the expected gains are 0.25,
        // 0.0625 and 0.015625 for x = 1, 2 and 3.
        EXPECT_NEAR (steadyResponse (mic, planeWave (0.0, -60.0), x, 0.0f, 60.0f), referencePattern (x, -0.5), 2.0e-6);
    }
}

TEST (VirtualMic, FocusZeroMixesChannelZeroAloneWithUnitGain)
{
    VirtualMic mic (3);
    juce::Random random (7);
    juce::AudioBuffer<float> input (order3Channels, 128);

    test_signals::fillWithNoise (input, random);

    for (const auto& d : directions)
    {
        auto detector = silentDetector (input.getNumSamples());
        mic.update (0.0f, d.azimuth, d.elevation);
        mic.process (input, d.azimuth, d.elevation, 0.0f, detector);

        // Exact equality can hold because the weight of degree 0 and the sum it is divided by are
        // both 1; a trace of the other fifteen noisy channels would break it.
        for (int s = 0; s < input.getNumSamples(); ++s)
            ASSERT_EQ (detector.getSample (0, s), input.getSample (0, s));
    }
}

TEST (VirtualMic, FirstBlockWithoutUpdateFadesInFromSilence)
{
    VirtualMic mic (3);
    constexpr int L = 100;
    const std::vector<float> values { 0.7f, -0.2f, 0.5f, 0.3f, 0.9f, -0.4f, 0.1f, 0.6f, -0.8f };
    const auto input = constantChannels (values, L);
    const auto end = referenceGains (1.5, -45.0, 30.0);

    auto detector = silentDetector (L);
    // Without update the starting gains are 0. Channel 0, with an end gain of 0.4, stands at 0.2
    // at sample 50 and at 0.396 at the last sample; the full gain falls on the first sample of the
    // next block.
    mic.process (input, -45.0f, 30.0f, 1.5f, detector);

    for (int s = 0; s < L; ++s)
    {
        auto expected = 0.0;
        for (size_t i = 0; i < values.size(); ++i)
            expected += values[i] * (s * end[i] / L);

        ASSERT_NEAR (detector.getSample (0, s), expected, 2.0e-6) << "sample " << s;
    }
}

TEST (VirtualMic, SteeringChangeRampsEachGainAcrossTheNextBlock)
{
    VirtualMic mic (3);
    constexpr int L = 64;
    const std::vector<float> values { 0.3f, 0.8f, -0.5f, 0.6f, -0.1f, 0.4f, 0.2f, -0.7f, 0.9f,
                                      0.35f, -0.25f, 0.15f, 0.45f, -0.55f, 0.65f, -0.75f };
    const auto input = constantChannels (values, L);

    mic.update (3.0f, 0.0f, 0.0f);
    auto first = silentDetector (L);
    mic.process (input, 0.0f, 0.0f, 3.0f, first);

    const auto start = referenceGains (3.0, 0.0, 0.0);
    const auto end = referenceGains (3.0, 60.0, -20.0);

    auto expectedFirst = 0.0;
    for (size_t i = 0; i < values.size(); ++i)
        expectedFirst += values[i] * start[i];

    for (int s = 0; s < L; ++s)
        ASSERT_NEAR (first.getSample (0, s), expectedFirst, 2.0e-6) << "primed block, sample " << s;

    auto second = silentDetector (L);
    // update is not called again, so this block must start from the gains the first one ended on.
    // The gain is still the old one at sample 0, halfway at sample 32 and one step short of the
    // new one at sample 63, which avoids a jump at the block edge.
    mic.process (input, 60.0f, -20.0f, 3.0f, second);

    for (int s = 0; s < L; ++s)
    {
        auto expected = 0.0;
        for (size_t i = 0; i < values.size(); ++i)
            expected += values[i] * (start[i] + s * (end[i] - start[i]) / L);

        ASSERT_NEAR (second.getSample (0, s), expected, 3.0e-6) << "sample " << s;
    }
}

// Steering that stops, moves, returns and changes one value at a time: each
// block fades from the gains of the block before to those of its own values.
TEST (VirtualMic, EveryBlockFadesToTheGainsOfItsOwnSteering)
{
    struct Steering { float x, azimuth, elevation; };
    // Blocks 1, 3, 6, 8 and 10 repeat the steering before them and must come out flat. Blocks 5
    // and 9 change x alone and block 7 the elevation alone, so a change in one value must be
    // enough to start a ramp.
    const Steering sequence[] { { 3.0f, 0.0f, 0.0f }, { 3.0f, 0.0f, 0.0f }, { 3.0f, 40.0f, 10.0f }, { 3.0f, 40.0f, 10.0f },
                                { 3.0f, 0.0f, 0.0f }, { 2.5f, 0.0f, 0.0f }, { 2.5f, 0.0f, 0.0f }, { 2.5f, 0.0f, -30.0f },
                                { 2.5f, 0.0f, -30.0f }, { 2.25f, 0.0f, -30.0f }, { 2.25f, 0.0f, -30.0f } };

    VirtualMic mic (3);
    constexpr int L = 64;
    const std::vector<float> values { 0.3f, 0.8f, -0.5f, 0.6f, -0.1f, 0.4f, 0.2f, -0.7f, 0.9f,
                                      0.35f, -0.25f, 0.15f, 0.45f, -0.55f, 0.65f, -0.75f };
    const auto input = constantChannels (values, L);

    mic.update (sequence[0].x, sequence[0].azimuth, sequence[0].elevation);
    auto previous = referenceGains (sequence[0].x, sequence[0].azimuth, sequence[0].elevation);

    for (size_t block = 0; block < std::size (sequence); ++block)
    {
        const auto& steering = sequence[block];
        const auto gains = referenceGains (steering.x, steering.azimuth, steering.elevation);

        auto detector = silentDetector (L);
        mic.process (input, steering.azimuth, steering.elevation, steering.x, detector);

        for (int s = 0; s < L; ++s)
        {
            auto expected = 0.0;
            for (size_t i = 0; i < values.size(); ++i)
                expected += values[i] * (previous[i] + s * (gains[i] - previous[i]) / L);

            ASSERT_NEAR (detector.getSample (0, s), expected, 3.0e-6) << "block " << block << ", sample " << s;
        }

        previous = gains;
    }
}

TEST (VirtualMic, RaisedOrderFadesNewChannelsInAndLoweredOrderDropsThemAtOnce)
{
    VirtualMic mic (3);
    constexpr int L = 50;

    // Only channels 4 .. 8 carry signal: nothing of them is mixed at x = 0.5.
    std::vector<float> secondOrder (9, 0.0f);
    for (size_t i = 4; i < 9; ++i)
        secondOrder[i] = 0.1f * (float) i;

    const auto input = constantChannels (secondOrder, L);
    const auto end = referenceGains (1.5, 20.0, 10.0);

    mic.update (0.5f, 20.0f, 10.0f);
    auto detector = silentDetector (L);
    mic.process (input, 20.0f, 10.0f, 0.5f, detector);
    EXPECT_EQ (detector.getMagnitude (0, 0, L), 0.0f);

    detector = silentDetector (L);
    mic.process (input, 20.0f, 10.0f, 1.5f, detector);

    for (int s = 0; s < L; ++s)
    {
        auto expected = 0.0;
        for (size_t i = 4; i < 9; ++i)
            expected += secondOrder[i] * (s * end[i] / L);

        ASSERT_NEAR (detector.getSample (0, s), expected, 1.0e-6) << "sample " << s;
    }

    // Third-order channels alone: dropped from the first sample when x falls,
    // and faded in from 0 again when it rises.
    std::vector<float> thirdOrder (16, 0.0f);
    for (size_t i = 9; i < 16; ++i)
        thirdOrder[i] = 1.0f;

    const auto upper = constantChannels (thirdOrder, L);
    mic.update (2.5f, 20.0f, 10.0f);

    detector = silentDetector (L);
    mic.process (upper, 20.0f, 10.0f, 2.5f, detector);
    EXPECT_GT (detector.getMagnitude (0, 0, L), 0.01f);

    detector = silentDetector (L);
    mic.process (upper, 20.0f, 10.0f, 1.5f, detector);
    EXPECT_EQ (detector.getMagnitude (0, 0, L), 0.0f);

    detector = silentDetector (L);
    mic.process (upper, 20.0f, 10.0f, 2.5f, detector);
    // Exactly 0 shows that the dropped channels do not resume from the gain they had two blocks
    // earlier.
    EXPECT_EQ (detector.getSample (0, 0), 0.0f);
    EXPECT_GT (std::abs (detector.getSample (0, L - 1)), 0.01f);
}

TEST (VirtualMic, AddsIntoWhatTheDetectorHolds)
{
    VirtualMic mic (3);
    constexpr int L = 32;
    const auto input = planeWave (30.0, 20.0, L);

    juce::AudioBuffer<float> detector (2, L);
    for (int s = 0; s < L; ++s)
    {
        detector.setSample (0, s, 0.25f * (float) s);
        detector.setSample (1, s, -3.0f);
    }

    mic.update (2.0f, 30.0f, 20.0f);
    mic.process (input, 30.0f, 20.0f, 2.0f, detector);

    for (int s = 0; s < L; ++s)
    {
        // The beam points at the source and so adds 1: sample 8 holds 2 and becomes 3.
        EXPECT_NEAR (detector.getSample (0, s), 0.25 * s + 1.0, 4.0e-6);
        EXPECT_EQ (detector.getSample (1, s), -3.0f);
    }
}

TEST (VirtualMic, OrdersOutsideTheRangeAreClampedNotIndexed)
{
    VirtualMic mic (3);
    const auto input = planeWave (-30.0, 10.0);
    const auto cosGamma = cosAngleBetween (-30.0, 10.0, 40.0, 0.0);

    // 7 acts as 3, while -2 and NaN act as 0, where the beam hears every direction with gain 1.
    EXPECT_NEAR (steadyResponse (mic, input, 7.0f, 40.0f, 0.0f), referencePattern (3.0, cosGamma), 3.0e-6);
    EXPECT_NEAR (steadyResponse (mic, input, -2.0f, 40.0f, 0.0f), 1.0, 1.0e-6);
    EXPECT_NEAR (steadyResponse (mic, input, std::numeric_limits<float>::quiet_NaN(), 40.0f, 0.0f), 1.0, 1.0e-6);
    EXPECT_TRUE (std::isfinite (steadyResponse (mic, input, 3.0f, std::numeric_limits<float>::infinity(),
                                                std::numeric_limits<float>::quiet_NaN())));
}

TEST (VirtualMic, ProcessAndUpdateNeverAllocate)
{
    VirtualMic mic (3);
    const auto input = planeWave (30.0, 20.0, 256);
    auto detector = silentDetector (256);

    ScopedAllocationCounter allocations;

    // The list jumps up and down so that the number of mixed channels grows and shrinks, and it
    // includes values beyond both ends of the range.
    for (auto x : { 0.0f, 3.0f, 0.5f, 2.25f, 1.0f, 0.999999f, 2.75f, 0.0f, 9.0f, -1.0f })
    {
        // At x = 3 update gets azimuth 30 and elevation -15, then process gets 60 and 15, then -60
        // and 45, so both process calls have a ramp to run. The detector is not cleared in
        // between, since its contents are not checked.
        mic.update (x, 10.0f * x, -5.0f * x);
        mic.process (input, 20.0f * x, 5.0f * x, x, detector);
        mic.process (input, -20.0f * x, 15.0f * x, x, detector);
    }

    EXPECT_EQ (allocations.count(), 0u);
}
