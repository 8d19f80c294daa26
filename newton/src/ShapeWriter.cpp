#include "ShapeWriter.h"

#include <cstring>

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btConeShape.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/CollisionShapes/btCylinderShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>

#include "EllipsoidShape.h"
#include "Matrix.h"
#include "NShape.h"
#include "NTreeMesh.h"
#include "SerialFormat.h"

namespace newton {
namespace {

serial::Kind kindOf(ShapeKind k) {
    switch (k) {
        case ShapeKind::Box: return serial::kBox;
        case ShapeKind::Sphere: return serial::kSphere;
        case ShapeKind::Ellipsoid: return serial::kEllipsoid;
        case ShapeKind::Cylinder: return serial::kCylinder;
        case ShapeKind::Cone: return serial::kCone;
        case ShapeKind::Capsule: return serial::kCapsule;
        case ShapeKind::ChamferCylinder: return serial::kChamferCylinder;
        case ShapeKind::ConvexHull: return serial::kConvexHull;
        case ShapeKind::Compound: return serial::kCompound;
        case ShapeKind::Tree: return serial::kTree;
    }
    return serial::kBox;
}

// The size fields of a primitive, read back from its Bullet shape.
btVector3 primitiveSize(ShapeKind kind, const btCollisionShape* core) {
    switch (kind) {
        case ShapeKind::Box: return 2 * static_cast<const btBoxShape*>(core)->getHalfExtentsWithMargin();
        case ShapeKind::Sphere: {
            const btScalar r = static_cast<const btSphereShape*>(core)->getRadius();
            return btVector3(r, r, r);
        }
        case ShapeKind::Ellipsoid: return static_cast<const EllipsoidShape*>(core)->radii();
        case ShapeKind::Cylinder:
        case ShapeKind::ChamferCylinder: {
            const btVector3 half = static_cast<const btCylinderShape*>(core)->getHalfExtentsWithMargin();
            return btVector3(half.y(), 2 * half.x(), 0);
        }
        case ShapeKind::Cone: {
            const btConeShape* cone = static_cast<const btConeShape*>(core);
            return btVector3(cone->getRadius(), cone->getHeight(), 0);
        }
        case ShapeKind::Capsule: {
            const btCapsuleShape* capsule = static_cast<const btCapsuleShape*>(core);
            return btVector3(capsule->getRadius(), 2 * (capsule->getHalfHeight() + capsule->getRadius()), 0);
        }
        default: return btVector3(0, 0, 0);
    }
}

}  // namespace

void ShapeWriter::u16(std::uint16_t v) {
    m_out.push_back(static_cast<unsigned char>(v & 0xFF));
    m_out.push_back(static_cast<unsigned char>(v >> 8));
}

void ShapeWriter::u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) m_out.push_back(static_cast<unsigned char>((v >> (8 * i)) & 0xFF));
}

void ShapeWriter::f32(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    u32(bits);
}

bool ShapeWriter::primitive(const NShape& shape) {
    if (shape.pieces().size() != 1) return false;
    const NShape::Piece& piece = shape.pieces()[0];
    u32(static_cast<std::uint32_t>(shape.shapeId()));
    float m[16];
    writeMatrix(piece.local, m);
    for (float v : m) f32(v);
    if (shape.kind() == ShapeKind::ConvexHull) {
        const btConvexHullShape* hull = static_cast<const btConvexHullShape*>(piece.core);
        const int n = hull->getNumPoints();
        if (n > static_cast<int>(serial::kMaxHullPoints)) return false;
        u32(static_cast<std::uint32_t>(n));
        const btVector3* p = hull->getUnscaledPoints();
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < 3; ++k) f32(p[i][k]);
        return true;
    }
    const btVector3 size = primitiveSize(shape.kind(), piece.core);
    for (int k = 0; k < 3; ++k) f32(size[k]);
    return true;
}

bool ShapeWriter::payload(const NShape& shape) {
    switch (shape.kind()) {
        case ShapeKind::Compound: {
            u32(static_cast<std::uint32_t>(shape.shapeId()));
            u32(static_cast<std::uint32_t>(shape.children().size()));
            for (const NShape* child : shape.children()) {
                u16(kindOf(child->kind()));
                u16(0);
                const std::size_t lengthAt = m_out.size();
                u32(0);
                if (!child->isConvex() || !primitive(*child)) return false;
                const std::uint32_t length = static_cast<std::uint32_t>(m_out.size() - lengthAt - 4);
                for (int i = 0; i < 4; ++i) m_out[lengthAt + i] = static_cast<unsigned char>((length >> (8 * i)) & 0xFF);
            }
            return true;
        }
        case ShapeKind::Tree: {
            const NTreeMesh* tree = shape.tree();
            if (!tree) return false;
            std::uint32_t points = 0;
            for (const NTreeMesh::Face& f : tree->faces()) points += f.count;
            u32(static_cast<std::uint32_t>(shape.shapeId()));
            u32(points);
            u32(static_cast<std::uint32_t>(tree->faces().size()));
            // Only the faces' own points, in face order (a dropped face leaves its points unused).
            for (const NTreeMesh::Face& f : tree->faces())
                for (std::uint32_t i = 0; i < 3 * f.count; ++i) f32(tree->vertices()[3 * f.first + i]);
            for (const NTreeMesh::Face& f : tree->faces()) {
                u32(f.count);
                u32(static_cast<std::uint32_t>(f.attribute));
            }
            return true;
        }
        default: return primitive(shape);
    }
}

bool ShapeWriter::write(const NShape& shape, LayerVector<unsigned char>& out) {
    out.clear();
    ShapeWriter w(out);
    w.u32(serial::kMagic);
    w.u16(serial::kVersion);
    w.u16(kindOf(shape.kind()));
    w.u32(0);  // length and CRC are filled in below
    w.u32(0);
    if (!w.payload(shape)) return false;
    const std::size_t length = out.size() - serial::kHeaderSize;
    if (length > serial::kMaxPayload) return false;
    for (int i = 0; i < 4; ++i)
        out[serial::kLengthOffset + i] = static_cast<unsigned char>((length >> (8 * i)) & 0xFF);
    std::uint32_t crc = serial::crc32(0, out.data(), serial::kCrcOffset);
    crc = serial::crc32(crc, out.data() + serial::kHeaderSize, length);
    for (int i = 0; i < 4; ++i) out[serial::kCrcOffset + i] = static_cast<unsigned char>((crc >> (8 * i)) & 0xFF);
    return true;
}

}  // namespace newton

extern "C" {

void NewtonCollisionSerialize(const NewtonWorld*, const NewtonCollision* collision, NewtonSerialize serializeFunction,
                              void* serializeHandle) {
    if (!collision || !serializeFunction) return;
    try {
        newton::LayerVector<unsigned char> blob;
        if (!newton::ShapeWriter::write(*newton::NShape::from(collision), blob)) return;
        serializeFunction(serializeHandle, blob.data(), static_cast<int>(newton::serial::kHeaderSize));
        serializeFunction(serializeHandle, blob.data() + newton::serial::kHeaderSize,
                          static_cast<int>(blob.size() - newton::serial::kHeaderSize));
    } catch (const std::bad_alloc&) {
    }
}

}  // extern "C"
