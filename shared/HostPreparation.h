#pragma once

/** What both processors prepare for when the host's values are unusable.
    Hosts have been seen to prepare with a rate of 0 (or none at all) and an
    empty block before they know better; the designs divide by the rate and
    the work buffers are sized by the block. */
namespace host_preparation
{
    constexpr double fallbackSampleRate = 44100.0;
    constexpr int fallbackBlockSize = 512;

    /** The host's rate, or the fallback when it is not a positive number. */
    double usableSampleRate (double sampleRate) noexcept;

    /** The host's largest block, or the fallback when it is empty. */
    int usableBlockSize (int maximumBlockSize) noexcept;
}
