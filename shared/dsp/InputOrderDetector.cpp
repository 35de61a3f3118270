#include "InputOrderDetector.h"

#include <cmath>

namespace
{
    constexpr float silenceThreshold = 1.1920929e-7f; // 2^-23

    // Silence means a level of at most the threshold; written this way a
    // level that is not a number counts as signal.
    bool carriesSignal (float level) noexcept
    {
        return ! (level <= silenceThreshold);
    }

    float channelLevel (const juce::AudioBuffer<float>& buffer, int channel) noexcept
    {
        if (channel >= buffer.getNumChannels())
            return 0.0f;

        return buffer.getRMSLevel (channel, 0, buffer.getNumSamples());
    }
}

void InputOrderDetector::prepare (double sampleRate, int maximumBlockSize, float intervalMilliseconds) noexcept
{
    // In single precision, as the periods have always been computed.
    const auto blockMilliseconds = (float) maximumBlockSize * 1000.0f / (float) sampleRate;
    period = juce::jmax (1, (int) std::floor (intervalMilliseconds / blockMilliseconds));
    counter = 0;
}

int InputOrderDetector::process (const juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numChannels = buffer.getNumChannels();

    // A buffer without channels says nothing about the input and keeps the
    // order: capping to it would leave a later first-order input stuck below
    // order one, since the cap never raises the order and four channels give
    // no band to scan.
    const auto maxOrder = (int) std::floor (std::sqrt ((double) numChannels) - 1.0);

    if (numChannels > 0 && order > maxOrder)
        order = maxOrder;

    const auto calls = counter;
    counter = calls + 1;

    if (calls != 0)
    {
        if (calls + 1 >= period)
            counter = 0;

        return order;
    }

    const auto level0 = channelLevel (buffer, 0);
    const auto level1 = channelLevel (buffer, 1) + channelLevel (buffer, 2) + channelLevel (buffer, 3);

    if (! carriesSignal ((level0 + level1) * 0.5f))
        return order;

    int silentRun = 0;

    for (int n = 2; n <= maxOrder; ++n)
    {
        // Degrees -n, 0 and +n of the band only.
        const auto first = n * n;
        const auto level = channelLevel (buffer, first) + channelLevel (buffer, first + n) + channelLevel (buffer, first + 2 * n);

        if (carriesSignal (level))
        {
            order = n;
            silentRun = 0;
        }
        else if (++silentRun == 2)
        {
            order = n - 2;
            break;
        }
    }

    return order;
}
