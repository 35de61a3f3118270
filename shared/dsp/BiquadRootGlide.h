#pragma once

#include "BiquadRoots.h"

#include <algorithm>
#include <array>

/** The coefficient glide that both gliding filters share: the set last taken
    from the owner (the target), the set the recursion uses (the current set),
    and the straight-line walk of gain, zeros and poles from one to the other.

    Only two finite second-order sets glide. Any other change (another order,
    or roots that are not finite, such as those of a set with b0 = 0) jumps
    straight to the new set, and a set holding a value that is not finite is
    never taken at all: either would otherwise fill the state with NaN for good.
*/
class BiquadRootGlide
{
public:
    /** Values of a third-order set, the largest the filters run. */
    static constexpr int maxNumValues = 7;

    /** True when every one of the values is finite. */
    static bool isFiniteSet (const float* values, int numValues) noexcept;

    /** Takes the set as both target and current set, without a glide; the
        filters' reset. A glide under way goes on with zero steps, so the
        current set is rebuilt from the new roots until the glide's count runs
        out; a set that cannot glide ends it. */
    void takeWithoutGlide (const float* values, int numValues) noexcept;

    /** The take both filters make at a reset or an order change, from the
        values of a JUCE coefficient object (2 × order + 1 of them): a finite
        set is taken without a glide and its order returned; a set holding a
        value that is not finite is refused and `currentOrder` returned. Orders
        outside one to three are returned but not taken: the filters leave the
        samples alone then. */
    size_t takeOrderAndSet (const float* values, size_t count, size_t currentOrder) noexcept;

    /** The change test, once per process call: a set that differs from the
        target by exact comparison becomes the target, and a fresh glide of
        `rampLength` steps starts from wherever the current roots stand. */
    void checkCoefficientChange (const float* values, int numValues, int rampLength) noexcept;

    /** One glide step, taken before each sample while a glide is under way
        (and nothing otherwise). The step after the last of `rampLength`
        copies the exact target. */
    void advanceRamp (int rampLength) noexcept
    {
        if (rampActive)
            advanceRampRun (1, rampLength, [] (int, const float*) noexcept {});
    }

    /** The glide steps of up to `maxSteps` samples while a glide is under way,
        handing the set of each step to `useSet (step, set)`. Stops after the
        step that ends the glide; returns the number of steps taken. */
    template <typename SetConsumer>
    int advanceRampRun (int maxSteps, int rampLength, SetConsumer&& useSet) noexcept
    {
        if (! rampActive || maxSteps <= 0)
            return 0;

        // The walk runs on local copies, so that the roots stay in registers
        // from one sample to the next instead of going through memory.
        auto roots = currentRoots;
        const auto steps = rootSteps;
        auto position = rampPosition;
        float set[5];
        int step = 0;

        while (step < maxSteps)
        {
            if (position++ >= rampLength)
            {
                rampPosition = position;
                endGlide();
                useSet (step, currentCoefficients.data());
                return step + 1;
            }

            for (size_t i = 0; i < (size_t) BiquadRoots::numRoots; ++i)
                roots.roots[i] += steps.roots[i];

            roots.toCoefficients (set);
            useSet (step++, set);
        }

        currentRoots = roots;
        std::copy (set, set + 5, currentCoefficients.begin());
        rampPosition = position;
        return step;
    }

    bool isGliding() const noexcept                        { return rampActive; }
    int getNumValues() const noexcept                      { return numValues; }
    const float* getCurrentCoefficients() const noexcept   { return currentCoefficients.data(); }
    const float* getTargetCoefficients() const noexcept    { return targetCoefficients.data(); }

private:
    bool canGlide() const noexcept;
    void endGlide() noexcept;

    std::array<float, maxNumValues> targetCoefficients {}, currentCoefficients {};
    int numValues = 5;
    BiquadRoots targetRoots, currentRoots, rootSteps;
    int rampPosition = 0;
    bool rampActive = false;
};
