// The limits every collision keeps, checked where a shape is made and again where a serialised one is read, so
// whatever the layer builds it can also write and read back.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace newton {

// Largest size, radius, height, coordinate or translation (m) a collision holds.
constexpr float kMaxCoordinate = 1e6f;
// A hull's vertices and half-edges are stored as 16-bit counts.
constexpr std::uint32_t kMaxHullVertices = 65535;
constexpr std::uint32_t kMaxHullHalfEdges = 65535;
// Most points of one hull face.
constexpr std::uint32_t kMaxHullFacePoints = 511;
// Most points of one stored tree face; larger or non-planar faces are written as triangles.
constexpr std::uint32_t kMaxTreeFacePoints = 30;
// Deepest stored tree hierarchy (nodes on the longest path from the root).
constexpr int kMaxTreeDepth = 62;
// Largest serialised collision read.
constexpr std::size_t kMaxBlobBytes = 64u << 20;
// A matrix whose rotation rows differ from unit, orthogonal vectors by more than this is refused.
constexpr float kOrthonormalTolerance = 1e-3f;

// A stored value within the limits.
inline bool withinLimits(float v) { return std::isfinite(v) && std::fabs(v) <= kMaxCoordinate; }

// Whether the 16 floats are a rigid placement within the limits: orthonormal rows, translation within the
// limits, fourth column (0, 0, 0, 1).
inline bool placementWithinLimits(const float* m) {
    for (int i = 0; i < 16; ++i)
        if (!withinLimits(m[i])) return false;
    if (m[3] != 0 || m[7] != 0 || m[11] != 0 || m[15] != 1) return false;
    for (int i = 0; i < 3; ++i) {
        for (int j = i; j < 3; ++j) {
            const float dot = m[4 * i] * m[4 * j] + m[4 * i + 1] * m[4 * j + 1] + m[4 * i + 2] * m[4 * j + 2];
            if (std::fabs(dot - (i == j ? 1.0f : 0.0f)) > kOrthonormalTolerance) return false;
        }
    }
    return true;
}

}  // namespace newton
