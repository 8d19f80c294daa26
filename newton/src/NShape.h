// The layer's collision behind NewtonCollision: its kind, its Bullet pieces and its mass properties.
#pragma once

#include <BulletCollision/CollisionShapes/btCollisionShape.h>
#include <BulletCollision/CollisionShapes/btConvexPolyhedron.h>
#include <LinearMath/btTransform.h>

#include "MassProperties.h"
#include "Memory.h"
#include "Newton.h"

struct NewtonCollision {};

namespace newton {

class NWorld;
class NTreeMesh;
class Polyhedron;

// Null is a convex collision without volume or pieces: it meets nothing.
enum class ShapeKind { Null, Box, Sphere, Ellipsoid, Cylinder, Cone, Capsule, ChamferCylinder, ConvexHull, Compound, Tree };

class NShape : public NewtonCollision, public LayerObject {
public:
    // One convex Bullet shape placed in the collision's frame.
    struct Piece {
        btCollisionShape* core;  // owned by the NShape that made it
        btTransform local;
    };

    NShape(NWorld* world, ShapeKind kind, int shapeId);
    ~NShape();
    NShape(const NShape&) = delete;
    NShape& operator=(const NShape&) = delete;

    static NShape* from(const NewtonCollision* c) { return static_cast<NShape*>(const_cast<NewtonCollision*>(c)); }
    // A null collision placed at offset (NULL: identity), or NULL when memory runs out or offset is bad.
    static NewtonCollision* createNull(const NewtonWorld* world, int shapeId, const float* offset);

    void addRef() { ++m_refs; }
    // Drops one reference and deletes the collision at none.
    void release();

    ShapeKind kind() const { return m_kind; }
    int shapeId() const { return m_shapeId; }
    NWorld* world() const { return m_world; }
    bool isConvex() const { return m_kind != ShapeKind::Compound && m_kind != ShapeKind::Tree; }
    int refs() const { return m_refs; }
    // A compound's children, in the order they were given.
    const LayerVector<NShape*>& children() const { return m_children; }
    // A tree's faces and Bullet mesh (NULL for every other kind).
    NTreeMesh* tree() const { return m_tree; }
    const LayerVector<Piece>& pieces() const { return m_pieces; }
    // Volume, centroid and unit-mass inertia in the collision's frame (offsets included).
    const MassProperties& mass() const { return m_mass; }

    // For the creators: a primitive core placed at offset, and the solid's own mass properties.
    void setPrimitive(btCollisionShape* core, const btTransform& offset, const MassProperties& own);
    // For the box and hull creators: the faces of the core for its contacts (see NTriangleContact), given
    // as loops of indices into points; the core then refers to them. Throws std::bad_alloc.
    void setContactFaces(const btVector3* points, int count, const LayerVector<LayerVector<int>>& loops);
    // The collision's own placement: a primitive's piece, or what a null collision was made with.
    const btTransform& offset() const { return m_offset; }
    // For the compound creator: takes a reference to child and copies its pieces.
    void addChild(NShape* child);
    // For the compound creator, once the children are in.
    bool finishCompound();
    // For the tree creator: takes ownership of the mesh.
    void setTree(NTreeMesh* tree) { m_tree = tree; }
    // For the tree builder: the tree's current Bullet shape becomes the collision's only piece.
    void setTreePiece(btCollisionShape* core);
    // For the world's teardown, which frees every collision at once: the children are not released.
    void forgetChildren();

    // A convex collision's faces, made on first use (see Polyhedron::of).
    mutable Polyhedron* polyhedronCache = nullptr;

    // The world's list of live collisions, freed with the world.
    NShape* prevInWorld = nullptr;
    NShape* nextInWorld = nullptr;

private:
    NWorld* m_world;
    ShapeKind m_kind;
    int m_shapeId;
    int m_refs = 1;
    btCollisionShape* m_core = nullptr;  // a primitive's own Bullet shape
    btConvexPolyhedron* m_contactFaces = nullptr;  // a box's or hull's faces, referred to by m_core
    NTreeMesh* m_tree = nullptr;         // a tree's own mesh
    LayerVector<Piece> m_pieces;
    LayerVector<NShape*> m_children;     // a compound's referenced children
    MassProperties m_mass;
    btTransform m_offset = btTransform::getIdentity();
};

}  // namespace newton
