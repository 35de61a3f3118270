/*
 * Computes the real spherical harmonics of a direction in SN3D scaling, with degree m of order n
 * at index n * n + n + m. Each value is the product of a Legendre term in the elevation, a
 * normalisation factor and a sine or cosine of the azimuth. The remaining functions rescale such a
 * set to N3D in place and compute one in-phase weight per order, not per channel.
 */
#include "SphericalHarmonics.h"

#include "dsp/AmbisonicOrder.h"

#include <juce_core/juce_core.h>

#include <boost/math/special_functions/legendre.hpp>

#include <cmath>

namespace
{
    // Runs on the audio thread: no error may throw. The argument is clamped
    // before the call, so the policy only guards what cannot happen.
    using NoThrowPolicy = boost::math::policies::policy<
        boost::math::policies::domain_error<boost::math::policies::ignore_error>,
        boost::math::policies::overflow_error<boost::math::policies::ignore_error>,
        boost::math::policies::evaluation_error<boost::math::policies::ignore_error>>;

    float finiteOrZero (float value) noexcept
    {
        return std::isfinite (value) ? value : 0.0f;
    }

    float degreesToRadians (float degrees) noexcept
    {
        return degrees * juce::MathConstants<float>::pi / 180.0f;
    }
}

// Fits 64 bits up to 20!. The largest argument is 2n in sn3dNormalisation and 2 * order + 1 in
// inPhaseWeights, which limits them to orders 10 and 9. Arguments below 1 give 1.
std::int64_t factorial (int k) noexcept
{
    return k <= 1 ? 1 : k * factorial (k - 1);
}

float sn3dNormalisation (int n, int m) noexcept
{
    if (m == 0)
        return 1.0f;

    // Callers pass the absolute degree, as computeSphericalHarmonics does. For n = 2, m = 1 the
    // quotient below is 2 * 1! / 3! = 1/3, giving about 0.577.
    if (m < 0)
        return 0.0f;

    const auto quotient = 2.0 * (double) factorial (n - m) / (double) factorial (n + m);
    return (float) std::sqrt (quotient);
}

float associatedLegendre (int n, int m, float elevationRadians) noexcept
{
    // sinf of an angle near +-90 degrees may round just past 1, where Boost
    // raises a domain error; a non-finite angle would give a NaN argument.
    const auto s = juce::jlimit (-1.0f, 1.0f, std::sin (finiteOrZero (elevationRadians)));

    // Boost includes the Condon-Shortley phase (-1)^m; ambisonics does not.
    return boost::math::legendre_p (n, m, s, NoThrowPolicy()) * std::pow (-1.0f, (float) m);
}

// Channels 1 to 3 give 1, 4 to 8 give 2 and 9 gives 3. The channel must not be negative.
int channelOrder (int channel) noexcept
{
    return (int) std::floor (std::sqrt ((double) channel));
}

void computeSphericalHarmonics (float azimuthDegrees, float elevationDegrees, int order,
                                std::vector<float>& harmonics) noexcept
{
    order = juce::jmax (0, order);
    // Allocates only when the vector's capacity is too small, so a reused vector avoids it on the
    // audio thread.
    harmonics.resize ((size_t) channelsForOrder (order));

    const auto azimuth = degreesToRadians (finiteOrZero (azimuthDegrees));
    const auto elevation = degreesToRadians (finiteOrZero (elevationDegrees));

    harmonics[0] = 1.0f;

    for (int n = 1; n <= order; ++n)
    {
        for (int m = -n; m <= n; ++m)
        {
            const auto degree = std::abs (m);
            const auto circular = m < 0 ? std::sin ((float) degree * azimuth)
                                        : std::cos ((float) degree * azimuth);

            // Azimuth 90 and elevation 0 at order 1 give about 1, 1, 0, 0.
            harmonics[(size_t) (n * n + n + m)] = associatedLegendre (n, degree, elevation)
                                                * sn3dNormalisation (n, degree)
                                                * circular;
        }
    }
}

void convertSn3dToN3d (std::vector<float>& harmonics, int order) noexcept
{
    // Stops at the shorter of the two lengths. Calling it twice would apply the factor sqrt (2n +
    // 1) twice.
    const auto count = juce::jmin ((int) harmonics.size(), channelsForOrder (order));

    for (int i = 0; i < count; ++i)
        harmonics[(size_t) i] *= std::sqrt ((float) (2 * channelOrder (i) + 1));
}

void inPhaseWeights (int order, std::vector<float>& weights) noexcept
{
    weights.resize ((size_t) juce::jmax (0, order + 1));

    if (order < 0)
        return;

    weights[0] = 1.0f;

    const auto numerator = factorial (order) * factorial (order + 1);

    for (int n = 1; n <= order; ++n)
    {
        // For order 3 the numerator is 3! * 4! = 144 and the denominators are 240, 720 and 5040,
        // so the weights are 1, 0.6, 0.2 and about 0.029.
        const auto denominator = factorial (order + n + 1) * factorial (order - n);
        weights[(size_t) n] = (float) numerator / (float) denominator;
    }
}
