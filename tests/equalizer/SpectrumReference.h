#pragma once

#include "dsp/SpectrumAnalyser.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

/** The analyser's frame reading, computed apart from it. */
namespace spectrum_reference
{
    constexpr int frameSize = SpectrumAnalyser::frameSize;
    constexpr double pi = 3.14159265358979323846;

    /** One frame's unsmoothed reading per bin, in double precision: a
        four-term Blackman-Harris window scaled to sum 1024, a plain DFT, the
        magnitude doubled, floored at -100 dB and read against 1024. */
    inline std::vector<double> referenceFrameDb (const std::vector<float>& frame)
    {
        std::vector<double> windowed ((size_t) frameSize);
        double windowSum = 0.0;

        for (int i = 0; i < frameSize; ++i)
        {
            const auto x = 2.0 * pi * i / (frameSize - 1);
            windowed[(size_t) i] = 0.35875 - 0.48829 * std::cos (x) + 0.14128 * std::cos (2.0 * x) - 0.01168 * std::cos (3.0 * x);
            windowSum += windowed[(size_t) i];
        }

        for (int i = 0; i < frameSize; ++i)
            windowed[(size_t) i] *= (double) frame[(size_t) i] * frameSize / windowSum;

        std::vector<double> levels ((size_t) frameSize);

        for (int k = 0; k < frameSize; ++k)
        {
            std::complex<double> sum;

            for (int i = 0; i < frameSize; ++i)
                sum += windowed[(size_t) i] * std::polar (1.0, -2.0 * pi * ((i * k) % frameSize) / frameSize);

            const auto magnitude = 2.0 * std::abs (sum);
            const auto level = magnitude > 0.0 ? std::max (20.0 * std::log10 (magnitude), -100.0) : -100.0;
            levels[(size_t) k] = level - 20.0 * std::log10 ((double) frameSize);
        }

        return levels;
    }
}
