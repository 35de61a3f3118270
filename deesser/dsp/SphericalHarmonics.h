#pragma once

#include <cstdint>
#include <vector>

/** Real spherical-harmonic maths of the virtual microphone: ACN channel order,
    SN3D normalisation, no Condon-Shortley phase. Angles in degrees unless
    stated. */

/** k! for k >= 0 (1 for k <= 1). Exact up to 20!. */
std::int64_t factorial (int k) noexcept;

/** sqrt (2 (n - m)! / (n + m)!) for m > 0, 1 for m = 0, 0 for m < 0. */
float sn3dNormalisation (int n, int m) noexcept;

/** The associated Legendre function P_n^m (sin elevation) without the
    Condon-Shortley phase, for m >= 0; elevation in radians. */
float associatedLegendre (int n, int m, float elevationRadians) noexcept;

/** Ambisonic order of ACN channel i. */
int channelOrder (int channel) noexcept;

/** Fills `harmonics` with the (order + 1)^2 real SN3D harmonics of a direction. */
void computeSphericalHarmonics (float azimuthDegrees, float elevationDegrees, int order,
                                std::vector<float>& harmonics) noexcept;

/** Scales the first (order + 1)^2 entries from SN3D to N3D. */
void convertSn3dToN3d (std::vector<float>& harmonics, int order) noexcept;

/** The K + 1 in-phase order weights of order K: K!(K+1)! / ((K+n+1)!(K-n)!). */
void inPhaseWeights (int order, std::vector<float>& weights) noexcept;
