// The layer's own serialisation format for collisions.
//
// A blob is a 16-byte header followed by a payload; every field is little-endian, every real a float32.
//   header:  u32 magic "NWTC", u16 version, u16 kind, u32 payload length, u32 CRC-32
//            (the CRC covers header bytes 0 to 11, then the payload)
//   payload of a primitive (box, sphere, ellipsoid, cylinder, cone, capsule, chamfer cylinder):
//            i32 shape id, 16 floats offset matrix, 3 floats size
//            (box: full edges; sphere and ellipsoid: radii; the round shapes: radius, height, 0)
//   payload of a convex hull: i32 shape id, 16 floats offset matrix, u32 point count, count x 3 floats
//   payload of a compound:    i32 shape id, u32 child count, then per child: u16 kind, u16 0, u32 length and
//                              the child's payload (a primitive or a hull)
//   payload of a tree:        i32 shape id, u32 vertex count, u32 face count, vertex count x 3 floats,
//                              then per face: u32 vertex count, i32 attribute (a face's points follow the
//                              previous face's points)
#pragma once

#include <cstddef>
#include <cstdint>

namespace newton {
namespace serial {

constexpr std::uint32_t kMagic = 0x4354574Eu;  // "NWTC" read as little-endian bytes
constexpr std::uint16_t kVersion = 1;
constexpr std::size_t kHeaderSize = 16;
constexpr std::size_t kMagicOffset = 0;
constexpr std::size_t kVersionOffset = 4;
constexpr std::size_t kKindOffset = 6;
constexpr std::size_t kLengthOffset = 8;
constexpr std::size_t kCrcOffset = 12;
static_assert(kCrcOffset + 4 == kHeaderSize, "the CRC closes the header");
// The largest payload a reader accepts (a level's tree stays far below it).
constexpr std::uint32_t kMaxPayload = 64u << 20;

// Kinds as stored; the values are part of the format.
enum Kind : std::uint16_t {
    kBox = 1,
    kSphere = 2,
    kEllipsoid = 3,
    kCylinder = 4,
    kCone = 5,
    kCapsule = 6,
    kChamferCylinder = 7,
    kConvexHull = 8,
    kCompound = 9,
    kTree = 10,
};

constexpr std::size_t kMatrixSize = 16 * 4;
constexpr std::size_t kPrimitiveSize = 4 + kMatrixSize + 3 * 4;
static_assert(kPrimitiveSize == 80, "primitive payload");
constexpr std::size_t kChildHeaderSize = 8;
constexpr std::size_t kFaceRecordSize = 8;
constexpr std::size_t kPointSize = 12;
// Largest size, coordinate or translation (m) a blob may hold, and the most points of a hull.
constexpr float kMaxCoordinate = 1e6f;
constexpr std::uint32_t kMaxHullPoints = 8192;
// A matrix whose rotation rows differ from unit, orthogonal vectors by more than this is refused.
constexpr float kOrthonormalTolerance = 1e-3f;

// CRC-32 (IEEE 802.3, reflected) of size bytes, continuing from crc (0 to start).
std::uint32_t crc32(std::uint32_t crc, const unsigned char* bytes, std::size_t size);

}  // namespace serial
}  // namespace newton
