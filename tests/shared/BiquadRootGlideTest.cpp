/*
 * Checks that a change of biquad coefficients is carried out by moving the poles and zeros along
 * straight lines, one step at a time, and not by blending the coefficients. Most glide tests load
 * a start set with takeWithoutGlide(), hand over a new one with checkCoefficientChange() and then
 * advance step by step, comparing the current set with a reference computed in double. The
 * BiquadRoots tests cover the conversion from coefficients to roots and back on its own. The
 * remaining tests cover sets that cannot be glided to, which are either jumped to or ignored.
 */
#include "RootGlideReference.h"

#include "dsp/BiquadRootGlide.h"
#include "dsp/BiquadRoots.h"

#include <gtest/gtest.h>

namespace ref = RootGlideReference;

namespace
{
    // Steps in a full glide. The same value goes into the call that starts a glide and into those
    // that advance it.
    constexpr int rampLength = 1024;

    // Float rounding of the rebuilt set plus accumulated steps, far below
    // what a wrong path of the roots would give.
    constexpr double coefficientTolerance = 3.0e-7;

    // Widens the current set to double for the reference functions. The values stand in the order
    // b0, b1, b2, a1, a2, with a0 taken as 1.
    ref::Set currentSet (const BiquadRootGlide& glide)
    {
        const auto* c = glide.getCurrentCoefficients();
        return { c[0], c[1], c[2], c[3], c[4] };
    }

    struct GlideFixture : public ::testing::Test
    {
        std::array<float, 5> from = ref::floatsOf (*ref::lowPass (1000.0f));
        std::array<float, 5> to   = ref::floatsOf (*ref::lowPass (6000.0f));
        BiquadRootGlide glide;

        void SetUp() override
        {
            // The order matters: the first call makes `from` the current set, so the second finds
            // a difference and starts a glide from there. No step has been taken when a test body
            // begins.
            glide.takeWithoutGlide (from.data(), 5);
            glide.checkCoefficientChange (to.data(), 5, rampLength);
        }

        void steps (int count)
        {
            for (int i = 0; i < count; ++i)
                glide.advanceRamp (rampLength);
        }

        ref::Set fromSet() const { return { from[0], from[1], from[2], from[3], from[4] }; }
        ref::Set toSet() const   { return { to[0], to[1], to[2], to[3], to[4] }; }
    };
}

TEST_F (GlideFixture, CoefficientsFollowTheStraightLineOfTheRoots)
{
    // Turns the absolute positions into increments: the loop takes 1, then 511, then 512 steps on
    // the same glide.
    int taken = 0;

    for (const int after : { 1, 512, 1024 })
    {
        steps (after - taken);
        taken = after;

        const auto expected = ref::glideSet (ref::rootsOf (fromSet()), toSet(), after, rampLength);
        EXPECT_LT (ref::maxDifference (currentSet (glide), expected), coefficientTolerance) << "after " << after << " steps";
        // This holds after step 1024 as well: the glide has then reached its end by way of the
        // roots, but it counts as running until one more step copies the target.
        EXPECT_TRUE (glide.isGliding());
    }
}

TEST_F (GlideFixture, LinearCoefficientInterpolationWouldFailTheCheck)
{
    steps (512);

    const auto rootPath = ref::glideSet (ref::rootsOf (fromSet()), toSet(), 512, rampLength);
    const auto coefficientPath = ref::linearGlideSet (fromSet(), toSet(), 512, rampLength);

    // Shows that the tolerance can tell the two paths apart: half way through, they differ by more
    // than 100 * 3.0e-7 = 3.0e-5 in at least one coefficient.
    EXPECT_GT (ref::maxDifference (coefficientPath, rootPath), 100.0 * coefficientTolerance);
    EXPECT_GT (ref::maxDifference (currentSet (glide), coefficientPath), 100.0 * coefficientTolerance);
}

TEST_F (GlideFixture, StepAfterTheLastCopiesTheExactTarget)
{
    steps (rampLength);
    ASSERT_TRUE (glide.isGliding());

    glide.advanceRamp (rampLength);
    EXPECT_FALSE (glide.isGliding());

    // Compared without tolerance: a set rebuilt from roots would only come close to the target,
    // whereas this step has to deliver the very floats that were handed in.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (glide.getCurrentCoefficients()[i], to[(size_t) i]) << i;
}

TEST_F (GlideFixture, ChangeMidGlideStartsFromTheCurrentRoots)
{
    // Stops at 300 / 1024, about 0.29 of the way, so that the current roots differ clearly from
    // both the start and the old target.
    steps (300);

    const auto next = ref::floatsOf (*ref::lowPass (3000.0f, 48000.0, 2.0f));
    const ref::Set nextSet { next[0], next[1], next[2], next[3], next[4] };
    glide.checkCoefficientChange (next.data(), 5, rampLength);

    steps (400);

    // The start of the second glide is where the first one stood. The second then counts its own
    // 1024 steps, of which 400 are taken, independent of the 300 before.
    const auto midRoots = ref::between (ref::rootsOf (fromSet()), ref::rootsOf (toSet()), 300.0 / rampLength);
    const auto expected = ref::glideSet (midRoots, nextSet, 400, rampLength);
    EXPECT_LT (ref::maxDifference (currentSet (glide), expected), coefficientTolerance);

    // Starting over from the previous target instead would be far off.
    const auto fromTarget = ref::glideSet (ref::rootsOf (toSet()), nextSet, 400, rampLength);
    EXPECT_GT (ref::maxDifference (fromTarget, expected), 100.0 * coefficientTolerance);
}

TEST_F (GlideFixture, RunOfStepsEqualsSingleSteps)
{
    // A second glide with the same start and target, advanced singly in lockstep with the runs of
    // the fixture's glide.
    BiquadRootGlide single;
    single.takeWithoutGlide (from.data(), 5);
    single.checkCoefficientChange (to.data(), 5, rampLength);

    // Runs that end inside the glide, at its last step and past its end.
    for (const int runLength : { 100, 924, 7 })
    {
        // The sets are copied out of the callback because they are compared only after the run has
        // returned.
        std::vector<std::array<float, 5>> runSets;
        const auto taken = glide.advanceRampRun (runLength, rampLength, [&] (int, const float* set)
        {
            runSets.push_back ({ set[0], set[1], set[2], set[3], set[4] });
        });

        // The number taken is checked against the callbacks and not against runLength: after 100 +
        // 924 = 1024 steps, only the step that copies the target is left of the 7 asked for.
        ASSERT_EQ ((size_t) taken, runSets.size());

        for (const auto& set : runSets)
        {
            single.advanceRamp (rampLength);
            for (int k = 0; k < 5; ++k)
                ASSERT_EQ (set[(size_t) k], single.getCurrentCoefficients()[k]);
        }

        EXPECT_EQ (glide.isGliding(), single.isGliding());
    }

    EXPECT_FALSE (glide.isGliding());
}

TEST_F (GlideFixture, SameValuesAgainStartNoGlideButOneChangedValueDoes)
{
    // 1024 steps along the path and one more to copy the target, which ends the glide.
    steps (rampLength + 1);
    ASSERT_FALSE (glide.isGliding());

    glide.checkCoefficientChange (to.data(), 5, rampLength);
    EXPECT_FALSE (glide.isGliding());

    auto changed = to;
    // The neighbouring float is the smallest change a coefficient can have, so the comparison with
    // the previous target has to be exact, without a threshold, and has to reach the last value.
    changed[4] = std::nextafter (changed[4], 1.0f);
    glide.checkCoefficientChange (changed.data(), 5, rampLength);
    EXPECT_TRUE (glide.isGliding());
}

//==============================================================================
// Sets at the edge of the quotient form: a zero constant term puts a root at
// the origin, which the quotient form alone would give as 0/0.
TEST (BiquadRoots, ZeroConstantTermsGiveFiniteRootsThatRebuildTheSet)
{
    const std::array<std::array<float, 5>, 5> sets {{
        { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f },          // the identity
        { 0.5f, 0.25f, 0.0f, -0.6f, 0.0f },        // a first-order section written as a biquad
        { 0.5f, -0.25f, 0.0f, 0.6f, 0.0f },        // the same, mirrored
        { 0.3f, 0.6f, 0.3f, -0.5f, 0.0f },         // a2 = 0 only
        { 0.7f, 0.0f, 0.0f, -1.2f, 0.5f },         // b1 = b2 = 0
    }};

    for (const auto& set : sets)
    {
        // For the second set the numerator is 0.5 z^2 + 0.25 z = 0.5 z (z + 0.5), with zeros at 0
        // and -0.5, and the denominator z^2 - 0.6 z has poles at 0 and 0.6.
        const auto roots = BiquadRoots::fromCoefficients (set.data());
        ASSERT_TRUE (roots.isFinite());

        float rebuilt[5];
        roots.toCoefficients (rebuilt);

        for (size_t k = 0; k < 5; ++k)
            EXPECT_NEAR (rebuilt[k], set[k], 1.0e-7) << k;
    }
}

TEST (BiquadRoots, RootsOfDesignsMatchTheQuadraticFormula)
{
    for (const auto& design : { ref::lowPass (100.0f), ref::lowPass (12000.0f, 96000.0, 3.0f),
                                juce::dsp::IIR::Coefficients<float>::makePeakFilter (48000.0, 2000.0f, 0.5f, 4.0f),
                                juce::dsp::IIR::Coefficients<float>::makeHighShelf (44100.0, 8000.0f, 0.7f, 0.25f) })
    {
        const auto values = ref::floatsOf (*design);
        const auto roots = BiquadRoots::fromCoefficients (values.data());
        // The reference solves the same float values in double, so rounding in the design itself
        // does not count as an error of the roots.
        const auto expected = ref::rootsOf (ref::setOf (*design));

        for (size_t i = 0; i < 5; ++i)
        {
            // The two members of a conjugate pair may come in either order.
            const auto& e = expected[i];
            const auto& r = roots.roots[i];
            EXPECT_NEAR (r.real(), e.real(), 1.0e-9) << i;
            // Ignoring the sign of the imaginary part accepts either order of a conjugate pair,
            // whose real parts are equal. Two different real roots still have to come in the order
            // of the reference.
            EXPECT_NEAR (std::abs (r.imag()), std::abs (e.imag()), 1.0e-9) << i;
        }
    }
}

TEST (BiquadRoots, ZeroGainLeavesTheZerosUndefined)
{
    // With b0 = 0 the numerator cannot be divided by its leading coefficient: b1 / b0 = 0.5 / 0 is
    // not finite. The poles, which depend on a1 and a2 alone, would be fine.
    const std::array<float, 5> set { 0.0f, 0.5f, 0.25f, -0.5f, 0.2f };
    EXPECT_FALSE (BiquadRoots::fromCoefficients (set.data()).isFinite());
}

//==============================================================================
TEST (BiquadRootGlide, SetWithUndefinedRootsIsJumpedToAndLeftByAJump)
{
    const auto lowPass = ref::floatsOf (*ref::lowPass (1000.0f));
    const std::array<float, 5> zeroGain { 0.0f, 0.5f, 0.25f, -0.5f, 0.2f };

    BiquadRootGlide glide;
    glide.takeWithoutGlide (lowPass.data(), 5);

    // Without finite zeros there is no line to move along, so the whole set is taken at once and
    // has to match bit for bit.
    glide.checkCoefficientChange (zeroGain.data(), 5, rampLength);
    EXPECT_FALSE (glide.isGliding());
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ (glide.getCurrentCoefficients()[k], zeroGain[(size_t) k]);

    // The roots it jumped to are not finite: the way back is a jump too,
    // not a glide full of NaN.
    glide.checkCoefficientChange (lowPass.data(), 5, rampLength);
    EXPECT_FALSE (glide.isGliding());
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ (glide.getCurrentCoefficients()[k], lowPass[(size_t) k]);
}

TEST (BiquadRootGlide, SetThatIsNotFiniteIsIgnored)
{
    const auto lowPass = ref::floatsOf (*ref::lowPass (1000.0f));

    for (const auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        BiquadRootGlide glide;
        glide.takeWithoutGlide (lowPass.data(), 5);

        auto set = lowPass;
        set[2] = bad;
        // Both ways of handing over a set are tried, and neither may accept it, even though only
        // one of the five values is bad.
        glide.checkCoefficientChange (set.data(), 5, rampLength);
        glide.takeWithoutGlide (set.data(), 5);

        EXPECT_FALSE (glide.isGliding());
        for (int k = 0; k < 5; ++k)
        {
            // The target is checked too, since a rejected set kept there would become the
            // reference for the next change.
            EXPECT_EQ (glide.getTargetCoefficients()[k], lowPass[(size_t) k]);
            EXPECT_EQ (glide.getCurrentCoefficients()[k], lowPass[(size_t) k]);
        }
    }
}

TEST (BiquadRootGlide, GlideFromTheIdentityStaysFinite)
{
    // All four roots lie at the origin here. Since b0 is 1 they are defined, so this change is a
    // glide and not a jump.
    const std::array<float, 5> identity { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    const auto lowPass = ref::floatsOf (*ref::lowPass (1000.0f));
    const ref::Set lowPassSet { lowPass[0], lowPass[1], lowPass[2], lowPass[3], lowPass[4] };

    BiquadRootGlide glide;
    glide.takeWithoutGlide (identity.data(), 5);
    glide.checkCoefficientChange (lowPass.data(), 5, rampLength);
    ASSERT_TRUE (glide.isGliding());

    for (int i = 1; i <= 512; ++i)
        glide.advanceRamp (rampLength);

    // At 512 of 1024 steps each root should be half way between the origin and the matching root
    // of the low-pass.
    const auto expected = ref::glideSet (ref::rootsOf ({ 1.0, 0.0, 0.0, 0.0, 0.0 }), lowPassSet, 512, rampLength);
    EXPECT_LT (ref::maxDifference (currentSet (glide), expected), coefficientTolerance);
}

TEST (BiquadRootGlide, OtherOrdersJump)
{
    const auto lowPass = ref::floatsOf (*ref::lowPass (1000.0f));
    // Three values make a first-order set: b0, b1 and a1. There is no pairing of its roots with
    // those of a biquad, so the change is a jump in both directions.
    const std::array<float, 3> firstOrder { 0.2f, 0.2f, -0.6f };

    BiquadRootGlide glide;
    glide.takeWithoutGlide (lowPass.data(), 5);

    glide.checkCoefficientChange (firstOrder.data(), 3, rampLength);
    EXPECT_FALSE (glide.isGliding());
    EXPECT_EQ (glide.getNumValues(), 3);

    glide.checkCoefficientChange (lowPass.data(), 5, rampLength);
    EXPECT_FALSE (glide.isGliding());
    EXPECT_EQ (glide.getNumValues(), 5);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ (glide.getCurrentCoefficients()[k], lowPass[(size_t) k]);
}
