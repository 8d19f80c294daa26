#include "ShapeReader.h"

#include <cmath>
#include <cstring>

#include "Memory.h"
#include "NShape.h"
#include "NTreeMesh.h"
#include "SerialFormat.h"

namespace newton {
namespace {

std::uint32_t le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

bool orthonormal(const float* m) {
    // Rows 0 to 2 are the axes; the fourth column is (0, 0, 0, 1).
    if (m[3] != 0 || m[7] != 0 || m[11] != 0 || m[15] != 1) return false;
    for (int i = 0; i < 3; ++i) {
        for (int j = i; j < 3; ++j) {
            const float dot = m[4 * i] * m[4 * j] + m[4 * i + 1] * m[4 * j + 1] + m[4 * i + 2] * m[4 * j + 2];
            if (std::fabs(dot - (i == j ? 1.0f : 0.0f)) > serial::kOrthonormalTolerance) return false;
        }
    }
    return true;
}

// Owns a collision until the parse that builds it succeeds.
struct Held {
    const NewtonWorld* world;
    NewtonCollision* shape;
    ~Held() {
        if (shape) NewtonReleaseCollision(world, shape);
    }
    NewtonCollision* release() {
        NewtonCollision* s = shape;
        shape = nullptr;
        return s;
    }
};

}  // namespace

bool ShapeReader::u16(std::uint16_t& v) {
    if (left() < 2) return false;
    v = le16(m_at);
    m_at += 2;
    return true;
}

bool ShapeReader::u32(std::uint32_t& v) {
    if (left() < 4) return false;
    v = le32(m_at);
    m_at += 4;
    return true;
}

bool ShapeReader::f32(float& v) {
    std::uint32_t bits;
    if (!u32(bits)) return false;
    std::memcpy(&v, &bits, sizeof v);
    return std::isfinite(v) && std::fabs(v) <= serial::kMaxCoordinate;
}

bool ShapeReader::matrix(float* m) {
    for (int i = 0; i < 16; ++i)
        if (!f32(m[i])) return false;
    return orthonormal(m);
}

NewtonCollision* ShapeReader::convex(const NewtonWorld* world, std::uint16_t kind) {
    std::uint32_t id;
    float m[16];
    if (!u32(id) || !matrix(m)) return nullptr;
    const int shapeId = static_cast<int>(id);
    if (kind == serial::kConvexHull) {
        std::uint32_t count;
        if (!u32(count) || count < 4 || count > serial::kMaxHullPoints || count > left() / serial::kPointSize)
            return nullptr;
        LayerVector<float> points(3 * static_cast<std::size_t>(count));
        for (float& v : points)
            if (!f32(v)) return nullptr;
        return NewtonCreateConvexHull(world, static_cast<int>(count), points.data(), 3 * sizeof(float), 0, shapeId,
                                      m);
    }
    float s[3];
    for (float& v : s)
        if (!f32(v)) return nullptr;
    switch (kind) {
        case serial::kBox: return NewtonCreateBox(world, s[0], s[1], s[2], shapeId, m);
        case serial::kSphere:
            if (s[0] != s[1] || s[1] != s[2]) return nullptr;
            return NewtonCreateSphere(world, s[0], s[1], s[2], shapeId, m);
        case serial::kEllipsoid: return NewtonCreateSphere(world, s[0], s[1], s[2], shapeId, m);
        case serial::kCylinder: return NewtonCreateCylinder(world, s[0], s[1], shapeId, m);
        case serial::kCone: return NewtonCreateCone(world, s[0], s[1], shapeId, m);
        case serial::kCapsule: return NewtonCreateCapsule(world, s[0], s[1], shapeId, m);
        case serial::kChamferCylinder: return NewtonCreateChamferCylinder(world, s[0], s[1], shapeId, m);
        default: return nullptr;
    }
}

NewtonCollision* ShapeReader::compound(const NewtonWorld* world) {
    std::uint32_t id, count;
    if (!u32(id) || !u32(count) || count < 1 || count > left() / (serial::kChildHeaderSize + serial::kPrimitiveSize))
        return nullptr;
    LayerVector<NewtonCollision*> children;
    children.reserve(count);
    struct ReleaseAll {
        const NewtonWorld* world;
        LayerVector<NewtonCollision*>& list;
        ~ReleaseAll() {
            for (NewtonCollision* c : list) NewtonReleaseCollision(world, c);
        }
    } releaseAll{world, children};
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint16_t kind, reserved;
        std::uint32_t length;
        if (!u16(kind) || !u16(reserved) || !u32(length) || reserved != 0 || length > left()) return nullptr;
        if (kind < serial::kBox || kind > serial::kConvexHull) return nullptr;
        ShapeReader child(m_at, length);
        NewtonCollision* c = child.convex(world, kind);
        if (!c) return nullptr;
        children.push_back(c);
        if (child.left() != 0) return nullptr;  // the child's length and its contents disagree
        m_at += length;
    }
    return NewtonCreateCompoundCollision(world, static_cast<int>(count), children.data(), static_cast<int>(id));
}

NewtonCollision* ShapeReader::tree(const NewtonWorld* world) {
    std::uint32_t id, vertexCount, faceCount;
    if (!u32(id) || !u32(vertexCount) || !u32(faceCount)) return nullptr;
    if (vertexCount > left() / serial::kPointSize) return nullptr;
    const std::size_t pointBytes = static_cast<std::size_t>(vertexCount) * serial::kPointSize;
    if (faceCount != (left() - pointBytes) / serial::kFaceRecordSize ||
        (left() - pointBytes) % serial::kFaceRecordSize != 0)
        return nullptr;
    const unsigned char* points = m_at;
    m_at += pointBytes;
    Held held{world, NewtonCreateTreeCollision(world, static_cast<int>(id))};
    if (!held.shape) return nullptr;
    NTreeMesh* mesh = NShape::from(held.shape)->tree();
    mesh->beginBuild();
    std::uint32_t used = 0;
    ShapeReader pointReader(points, pointBytes);
    float face[3 * 256];
    LayerVector<float> big;
    for (std::uint32_t f = 0; f < faceCount; ++f) {
        std::uint32_t count, attribute;
        if (!u32(count) || !u32(attribute)) return nullptr;
        if (count < 3 || count > vertexCount - used) return nullptr;
        float* dst = face;
        if (count > 256) {
            big.resize(3 * static_cast<std::size_t>(count));
            dst = big.data();
        }
        for (std::uint32_t i = 0; i < 3 * count; ++i)
            if (!pointReader.f32(dst[i])) return nullptr;
        used += count;
        if (!mesh->addFace(static_cast<int>(count), dst, 3 * sizeof(float), static_cast<int>(attribute)))
            return nullptr;
    }
    if (used != vertexCount) return nullptr;
    mesh->endBuild(false);
    NShape::from(held.shape)->setTreePiece(mesh->shape());
    return held.release();
}

NewtonCollision* ShapeReader::shape(const NewtonWorld* world, std::uint16_t kind) {
    Held held{world, nullptr};
    switch (kind) {
        case serial::kCompound: held.shape = compound(world); break;
        case serial::kTree: held.shape = tree(world); break;
        default: held.shape = convex(world, kind); break;
    }
    if (!held.shape || left() != 0) return nullptr;  // trailing bytes are malformed too
    return held.release();
}

NewtonCollision* ShapeReader::parse(const NewtonWorld* world, const unsigned char* header,
                                    const unsigned char* payload, std::size_t payloadSize) {
    if (le32(header + serial::kMagicOffset) != serial::kMagic) return nullptr;
    if (le16(header + serial::kVersionOffset) != serial::kVersion) return nullptr;
    if (le32(header + serial::kLengthOffset) != payloadSize) return nullptr;
    std::uint32_t crc = serial::crc32(0, header, serial::kCrcOffset);
    crc = serial::crc32(crc, payload, payloadSize);
    if (crc != le32(header + serial::kCrcOffset)) return nullptr;
    const std::uint16_t kind = le16(header + serial::kKindOffset);
    if (kind < serial::kBox || kind > serial::kTree) return nullptr;
    try {
        ShapeReader r(payload, payloadSize);
        return r.shape(world, kind);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

NewtonCollision* ShapeReader::read(const NewtonWorld* world, NewtonDeserialize read, void* handle) {
    if (!world || !read) return nullptr;
    unsigned char header[serial::kHeaderSize] = {};
    read(handle, header, static_cast<int>(serial::kHeaderSize));
    if (le32(header + serial::kMagicOffset) != serial::kMagic) return nullptr;
    if (le16(header + serial::kVersionOffset) != serial::kVersion) return nullptr;
    const std::uint32_t length = le32(header + serial::kLengthOffset);
    if (length > serial::kMaxPayload) return nullptr;
    unsigned char* payload = static_cast<unsigned char*>(layerAlloc(length ? length : 1));
    if (!payload) return nullptr;
    // Zero-filled first: the stream cannot report a short read.
    std::memset(payload, 0, length);
    if (length) read(handle, payload, static_cast<int>(length));
    NewtonCollision* shape = parse(world, header, payload, length);
    layerFree(payload);
    return shape;
}

}  // namespace newton

extern "C" {

NewtonCollision* NewtonCreateCollisionFromSerialization(const NewtonWorld* world, NewtonDeserialize deserializeFunction,
                                                        void* serializeHandle) {
    return newton::ShapeReader::read(world, deserializeFunction, serializeHandle);
}

}  // extern "C"
