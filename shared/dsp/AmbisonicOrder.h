#pragma once

/** The channels of an ambisonic order in ACN: (order + 1)². */
constexpr int channelsForOrder (int order) noexcept
{
    return (order + 1) * (order + 1);
}
