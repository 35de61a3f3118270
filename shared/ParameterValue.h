#pragma once

#include <atomic>
#include <cmath>

/** Reads a parameter's raw value on the audio thread. A host can hand a
    parameter a NaN or an infinity (through automation or a saved project);
    such a value never reaches the signal processing: it reads as the fallback.
*/
inline float readParameter (const std::atomic<float>* parameter, float fallback) noexcept
{
    const auto value = parameter->load (std::memory_order_relaxed);
    return std::isfinite (value) ? value : fallback;
}
