/*
 * Moves a filter from one coefficient set to the next by walking its roots in equal steps.
 * checkCoefficientChange() stores the target and the step sizes, the header's advanceRampRun()
 * adds the steps up, and endGlide() closes the walk. A refused set leaves the stored one and any
 * glide under way untouched.
 */
#include "BiquadRootGlide.h"

#include <algorithm>
#include <cmath>

bool BiquadRootGlide::isFiniteSet (const float* values, int numValues) noexcept
{
    return std::all_of (values, values + numValues, [] (float v) { return std::isfinite (v); });
}

bool BiquadRootGlide::canGlide() const noexcept
{
    return numValues == 5 && targetRoots.isFinite() && currentRoots.isFinite();
}

void BiquadRootGlide::endGlide() noexcept
{
    // Copying the target drops the rounding error that the added steps have built up.
    currentCoefficients = targetCoefficients;
    currentRoots = targetRoots;
    rampActive = false;
}

size_t BiquadRootGlide::takeOrderAndSet (const float* values, size_t count, size_t currentOrder) noexcept
{
    if (count == 0 || ! isFiniteSet (values, (int) count))
        return currentOrder;

    // 3, 5 and 7 values give orders 1, 2 and 3.
    const auto newOrder = (count - 1) / 2;

    if (newOrder >= 1 && (int) (2 * newOrder + 1) <= maxNumValues)
        takeWithoutGlide (values, (int) (2 * newOrder + 1));

    return newOrder;
}

void BiquadRootGlide::takeWithoutGlide (const float* values, int newNumValues) noexcept
{
    if (newNumValues < 1 || newNumValues > maxNumValues || ! isFiniteSet (values, newNumValues))
        return;

    numValues = newNumValues;
    // Clears what a longer set left behind: after 7 values, a set of 3 leaves the last four at
    // zero.
    targetCoefficients = {};
    std::copy (values, values + numValues, targetCoefficients.begin());
    currentCoefficients = targetCoefficients;

    rootSteps = {};
    targetRoots = numValues == 5 ? BiquadRoots::fromCoefficients (targetCoefficients.data()) : BiquadRoots {};
    currentRoots = targetRoots;

    if (! canGlide())
        rampActive = false;
}

void BiquadRootGlide::checkCoefficientChange (const float* values, int newNumValues, int rampLength) noexcept
{
    // Compared with the target, not the current set, so passing the same values again during a
    // glide does not restart it.
    if (newNumValues == numValues && std::equal (values, values + newNumValues, targetCoefficients.begin()))
        return;

    if (newNumValues < 1 || newNumValues > maxNumValues || ! isFiniteSet (values, newNumValues))
        return;

    // Read before numValues is overwritten, because canGlide() sees only the new count.
    const bool wasSecondOrder = numValues == 5;

    numValues = newNumValues;
    targetCoefficients = {};
    std::copy (values, values + numValues, targetCoefficients.begin());
    targetRoots = numValues == 5 ? BiquadRoots::fromCoefficients (targetCoefficients.data()) : BiquadRoots {};

    if (! (wasSecondOrder && canGlide()))
    {
        endGlide();
        return;
    }

    // An entry going from 0.5 to 0.9 in 100 steps moves by 0.004 each time.
    for (size_t i = 0; i < (size_t) BiquadRoots::numRoots; ++i)
        rootSteps.roots[i] = (targetRoots.roots[i] - currentRoots.roots[i]) / (double) rampLength;

    // With a rampLength of 100, positions 0 to 99 each add a step; the next one finds 100 and ends
    // the glide.
    rampPosition = 0;
    rampActive = true;
}
