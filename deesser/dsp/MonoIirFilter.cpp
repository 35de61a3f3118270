/*
 * Filters one channel in place with a recursion of order one to three, in transposed direct form
 * II. Before each block followCoefficients compares the shared coefficient set with the running
 * one: a new order restarts the filter, while new values of the same order go to the glide. The
 * recursion then works on local copies of the state, writes them back and snaps tiny values to
 * zero. processInSeries does the same for two filters, merging their loops when both are biquads.
 */
#include "MonoIirFilter.h"

#include "dsp/NonFiniteGuard.h"

// The set is shared, not copied, so values the owner changes in it are picked up at the next
// process call. With a null set the order stays 0 and blocks pass through untouched.
MonoIirFilter::MonoIirFilter (juce::dsp::IIR::Coefficients<float>::Ptr initialCoefficients)
    : coefficients (std::move (initialCoefficients))
{
    reset (0.0f);
}

MonoIirFilter::~MonoIirFilter() = default;

void MonoIirFilter::reset (float value)
{
    // The state holds any order the filter runs, so that an order change met
    // by process on the audio thread never reallocates it.
    if (stateCapacity < maxOrder)
    {
        stateCapacity = maxOrder;
        // The spare float leaves room for the alignment step to move the start. The memory is
        // uninitialised until the fill below.
        stateStorage.malloc (stateCapacity + 1);
        state = juce::snapPointerToAlignment (stateStorage.get(), sizeof (float));
    }

    if (coefficients != nullptr)
        order = glide.takeOrderAndSet (coefficients->getRawCoefficients(), (size_t) coefficients->coefficients.size(), order);

    // An order of 0 or above maxOrder skips the fill, which could otherwise run past the storage.
    if (runsOrder())
        std::fill (state, state + order, value);
}

void MonoIirFilter::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    followCoefficients();
    filter (context);
}

void MonoIirFilter::followCoefficients() noexcept
{
    if (coefficients != nullptr)
    {
        const auto* values = coefficients->getRawCoefficients();
        const auto numValues = coefficients->coefficients.size();

        // State values of one order mean nothing to another, so a new order starts from a zero
        // state instead of gliding.
        if (coefficients->getFilterOrder() != order)
        {
            // Ignored, like any set that is not finite, rather than clearing
            // the state at every call.
            if (numValues > 0 && BiquadRootGlide::isFiniteSet (values, numValues))
                reset (0.0f);
        }
        else if (runsOrder())
        {
            // A set of order n holds n + 1 feedforward and n feedback values, the leading feedback
            // one being normalised away: 3, 5 or 7 in all.
            glide.checkCoefficientChange (values, (int) (2 * order + 1), glideLength());
        }
    }
}

void MonoIirFilter::filter (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    const auto& input = context.getInputBlock();
    auto& output = context.getOutputBlock();

    if (! runsOrder() || input.getNumChannels() == 0 || output.getNumChannels() == 0)
        return;

    const auto* x = input.getChannelPointer (0);
    auto* y = output.getChannelPointer (0);
    const auto numSamples = output.getNumSamples();
    const auto length = glideLength();
    // Points at the glide's own values rather than a copy, so the biquad loop sees what
    // advanceRamp changes at each sample.
    const auto* c = glide.getCurrentCoefficients();

    // Orders 1 and 3 run the whole block on the set as followCoefficients left it; the biquad
    // branch alone advances the glide per sample.
    if (order == 1)
    {
        auto s0 = state[0];

        for (size_t i = 0; i < numSamples; ++i)
        {
            const auto in = x[i];
            // With c = { 0.5, 0.5, -0.2 } and a zero state, an input of 1 gives 0.5 and leaves s0
            // = 0.5 + 0.1 = 0.6, which is the next output if the input falls to 0.
            const auto out = c[0] * in + s0;
            s0 = c[1] * in - c[2] * out;
            y[i] = out;
        }

        state[0] = s0;
    }
    else if (order == 2)
    {
        auto s0 = state[0], s1 = state[1];

        for (size_t i = 0; i < numSamples; ++i)
        {
            glide.advanceRamp (length);

            // Read before y[i] is written, since x and y are the same memory when processing in
            // place.
            const auto in = x[i];
            const auto out = c[0] * in + s0;
            // s0 needs the previous sample's s1, so it must be updated first.
            s0 = c[1] * in - c[3] * out + s1;
            s1 = c[2] * in - c[4] * out;
            y[i] = out;
        }

        state[0] = s0;
        state[1] = s1;
    }
    else
    {
        auto s0 = state[0], s1 = state[1], s2 = state[2];

        for (size_t i = 0; i < numSamples; ++i)
        {
            const auto in = x[i];
            const auto out = c[0] * in + s0;
            // Feedback values start at c[4] here, after four feedforward ones; the states again
            // update in ascending order.
            s0 = c[1] * in - c[4] * out + s1;
            s1 = c[2] * in - c[5] * out + s2;
            s2 = c[3] * in - c[6] * out;
            y[i] = out;
        }

        state[0] = s0;
        state[1] = s1;
        state[2] = s2;
    }

    snapState();
}

bool MonoIirFilter::hasNonFiniteState() const noexcept
{
    return anyNonFinite (state, (int) order);
}

void MonoIirFilter::snapState() noexcept
{
    // Keeps a decaying tail from sinking into slow denormal numbers: 3e-9 becomes 0, 2e-8 stays. A
    // NaN fails both comparisons and becomes 0 as well, while an infinity is kept.
    for (size_t k = 0; k < order; ++k)
        if (! (state[k] < -1.0e-8f || state[k] > 1.0e-8f))
            state[k] = 0.0f;
}

void MonoIirFilter::processInSeries (MonoIirFilter& first, MonoIirFilter& second,
                                     const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    // Both come before the order test below, because either call can change its filter's order.
    // The two filters must be distinct objects, or the second's state would overwrite the first's
    // at the end.
    first.followCoefficients();
    second.followCoefficients();

    const auto& input = context.getInputBlock();
    auto& output = context.getOutputBlock();

    if (first.order != 2 || second.order != 2 || input.getNumChannels() == 0 || output.getNumChannels() == 0)
    {
        // Calls filter rather than process, as the coefficients have already been followed.
        first.filter (context);
        second.filter (context);
        return;
    }

    const auto* x = input.getChannelPointer (0);
    auto* y = output.getChannelPointer (0);
    const auto numSamples = output.getNumSamples();
    const auto firstLength = first.glideLength(), secondLength = second.glideLength();
    const auto* c = first.glide.getCurrentCoefficients();
    const auto* d = second.glide.getCurrentCoefficients();
    auto s0 = first.state[0], s1 = first.state[1];
    auto t0 = second.state[0], t1 = second.state[1];

    // `between` is the first filter's output and feeds the second within the same sample, so
    // chaining adds no delay.
    const auto step = [&] (size_t i, const float* cs, const float* ds) noexcept
    {
        const auto in = x[i];
        const auto between = cs[0] * in + s0;
        s0 = cs[1] * in - cs[3] * between + s1;
        s1 = cs[2] * in - cs[4] * between;

        const auto out = ds[0] * between + t0;
        t0 = ds[1] * between - ds[3] * out + t1;
        t1 = ds[2] * between - ds[4] * out;
        y[i] = out;
    };

    // Tested once per block: a glide that ends midway stays in this loop until the block is done.
    // Both ramps advance before the step, as in filter.
    if (first.glide.isGliding() || second.glide.isGliding())
    {
        for (size_t i = 0; i < numSamples; ++i)
        {
            first.glide.advanceRamp (firstLength);
            second.glide.advanceRamp (secondLength);
            step (i, c, d);
        }
    }
    else
    {
        // Steady sets, held in locals: with no glide step in the loop the
        // states stay in registers.
        const float cs[] { c[0], c[1], c[2], c[3], c[4] }, ds[] { d[0], d[1], d[2], d[3], d[4] };

        for (size_t i = 0; i < numSamples; ++i)
            step (i, cs, ds);
    }

    // The locals must be stored before snapState, which works on the members.
    first.state[0] = s0;
    first.state[1] = s1;
    second.state[0] = t0;
    second.state[1] = t1;

    first.snapState();
    second.snapState();
}
