// Newton Dynamics 2.34's serialised collisions (32-bit build), as NewtonCollisionSerialize writes them and
// NewtonCreateCollisionFromSerialization reads them. Every field is little-endian, every real a float32.
//
//   envelope   u32 kind, u32 signature, u32 0, u32 0
//   common     u32 signature (again), u32 kind (again), i32 user id, u32 0, 16 floats offset matrix (row-major)
//   convex kinds (null, primitives, hull): u32 trigger flag, then the kind's body
//     primitive  4 floats of parameters (the ellipsoid: (1, 1, 1, 0) and its radii)
//     hull       two vertex words (count | trigger << 16), i32 face count, edge word (half-edges | vertices << 16),
//                i32 bound planes, f32 break impulse, vertices (x, y, z, 1), half-edges (origin, twin, next,
//                prev), one half-edge per face
//   compound   i32 child count, 3 x u32 0, the children as whole blobs, 2n - 1 node records of 96 bytes
//   tree       i32 points, i32 index words, i32 nodes, i32 nodes (again), points (x, y, z), index words (face
//              records of 2n + 3 words: attribute, n vertex indices, normal index, n neighbour normals, size),
//              nodes (min corner, max corner, back and front child references)
//   every blob (a compound's children too) ends with the end marker.
#pragma once

#include <cstddef>
#include <cstdint>

namespace newton {
namespace blob {

enum Kind : std::uint32_t {
    kBox = 0,
    kCone = 1,
    kSphere = 2,
    kCapsule = 3,
    kCylinder = 4,
    kCompound = 5,
    kConvexHull = 6,
    kChamferCylinder = 8,
    kTree = 9,
    kNull = 10,
    kEllipsoid = 16,
};

constexpr std::uint32_t kEndMarker = 0x646E6520u;  // " end"
constexpr std::uint32_t kNullSignature = 1;         // trees and compounds have 0, convex kinds a hash

constexpr std::size_t kEnvelopeSize = 16;
constexpr std::size_t kCommonSize = 16;  // the common header before the matrix
constexpr std::size_t kMatrixSize = 64;
constexpr std::size_t kHeaderSize = kEnvelopeSize + kCommonSize + kMatrixSize;
static_assert(kHeaderSize == 96, "every kind's body starts at byte 96");
constexpr std::size_t kWord = 4;
constexpr std::size_t kVec4 = 16;

// Box parameter w: the break impulse the library writes (unused by collision).
constexpr float kBreakImpulse = 1e20f;

// Hull packed words.
constexpr std::uint32_t kCountMask = 0xFFFFu;
constexpr std::uint32_t kHullTriggerBit = 1u << 16;
constexpr std::size_t kHalfEdgeSize = 16;
constexpr std::size_t kHullFixedSize = kHeaderSize + 7 * kWord;  // through the break impulse
static_assert(kHullFixedSize == 124, "hull vertices start at byte 124");

// Compound.
constexpr std::size_t kCompoundCountSize = 16;
constexpr std::size_t kNodeRecordSize = 96;
constexpr std::size_t kNodeMin = 0, kNodeMax = 16, kNodeHalf = 32, kNodeCentre = 48, kNodeType = 64, kNodeId = 68,
                      kNodeArea = 72, kNodeLeft = 76, kNodeRight = 80, kNodeParent = 84, kNodeShape = 88;
static_assert(kNodeShape + 2 * kWord == kNodeRecordSize, "the last word is padding");
constexpr std::int32_t kNodeLeaf = 0, kNodeInternal = 1;
// Box growth: a child's box around its shape, and the compound's box around the root.
constexpr float kCompoundBoxGrowth = 0.125f;

// Tree.
constexpr std::size_t kTreeCountsSize = 4 * kWord;
constexpr std::size_t kTreePointSize = 12;
constexpr std::size_t kTreeNodeSize = 16;
constexpr std::uint32_t kLeafBit = 0x80000000u;
constexpr std::uint32_t kNoChild = kLeafBit;
constexpr int kLeafCountShift = 25;
constexpr std::uint32_t kLeafCountMask = 0x3Fu;
constexpr std::uint32_t kLeafOffsetMask = (1u << kLeafCountShift) - 1;
// A face of n points takes 2n + 3 index words.
constexpr std::size_t faceWords(std::uint32_t n) { return 2 * static_cast<std::size_t>(n) + 3; }
constexpr std::int32_t kNoNeighbour = -1;
// The library's box margins: around each face, and again around the root.
constexpr float kTreeFaceMargin = 0.001f;
constexpr float kTreeRootMargin = 0.1f;

}  // namespace blob
}  // namespace newton
