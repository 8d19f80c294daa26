/*
 * Builds the collision shapes callers ask for and owns what they are made of. Each creator hands a
 * builder to one shared routine, which checks the world and offset, makes the NShape, runs the
 * builder and releases the shape again if anything fails. A builder clamps the sizes, makes a
 * Bullet core with a fitting margin, and stores it with its offset and mass properties; boxes and
 * hulls then add a polyhedron of faces that hangs on the core. A compound makes no core: it copies
 * its children's pieces and holds a reference on each child so that the cores behind them stay
 * alive. Shapes are reference counted and are linked to their world from construction to
 * destruction.
 */
#include "NShape.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btConeShape.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/CollisionShapes/btCylinderShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <LinearMath/btConvexHullComputer.h>

#include "EllipsoidShape.h"
#include "Matrix.h"
#include "NTreeMesh.h"
#include "Polyhedron.h"
#include "NWorld.h"
#include "ShapeLimits.h"

namespace newton {
namespace {

// Smallest edge, radius or height a convex primitive is made with.
constexpr btScalar kMinSize = btScalar(0.001);
// Margins of the shapes whose margin lies outside the surface.
constexpr btScalar kConeMargin = btScalar(0.005);
constexpr btScalar kHullMargin = btScalar(0.005);
// Largest margin of the shapes whose margin lies inside, and its share of their smallest half size.
constexpr btScalar kInnerMargin = btScalar(0.04);
constexpr btScalar kInnerMarginShare = btScalar(0.2);
// Straight part of the shortest capsule, per half.
constexpr btScalar kCapsuleMinHalfCylinder = btScalar(0.01);
// Keeps the flat core from vanishing or turning negative when half the height reaches the radius.
constexpr btScalar kChamferMinCore = btScalar(0.001);
// Edge directions this close (squared sine) are one direction of a shape's faces.
constexpr btScalar kParallelEdges = btScalar(1e-6);
// Points span no volume below this share of their box's volume.
constexpr btScalar kFlatHullShare = btScalar(1e-6);

// The sign of a size is dropped and zero becomes the minimum: -2 gives 2, and 0 gives 0.001.
btScalar size(btScalar v) { return std::max(kMinSize, std::fabs(v)); }

// A smallest half size of 0.1 gives a margin of 0.02; from 0.2 upwards the cap of 0.04 holds.
btScalar innerMargin(btScalar smallestHalf) { return std::min(kInnerMargin, smallestHalf * kInnerMarginShare); }

// Runs a creator: a shape of the world, or NULL when the arguments are bad or memory runs out.
template <class Build>
NewtonCollision* create(const NewtonWorld* w, ShapeKind kind, int shapeId, const float* offset, Build build) {
    if (!w) return nullptr;
    btTransform t;
    if (!readMatrix(offset, t)) return nullptr;
    if (!withinLimits(t.getOrigin().x()) || !withinLimits(t.getOrigin().y()) || !withinLimits(t.getOrigin().z()))
        return nullptr;
    if (!memoryReady()) return nullptr;
    const ShortfallWatch watch;
    // Declared outside the try block so that the handler can release a half-built shape. It is
    // still null when the allocation or the constructor itself throws.
    NShape* shape = nullptr;
    try {
        shape = new NShape(NWorld::from(w), kind, shapeId);
        // A builder may return true and the shape still be refused, because the watch is asked
        // once more after the build. Releasing the shape also frees whatever the builder had
        // already stored in it.
        if (!build(*shape, t) || watch.failed()) {
            shape->release();
            return nullptr;
        }
    } catch (const std::bad_alloc&) {
        if (shape) shape->release();
        return nullptr;
    }
    return shape;
}

// Has to run before size(): std::max(kMinSize, NaN) returns its first argument, so a NaN would
// quietly become a shape of the minimum size.
bool allFinite(std::initializer_list<float> values) {
    for (float v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

// Whether the sizes a primitive keeps (and writes) stay within the shape limits.
bool keepable(std::initializer_list<btScalar> values) {
    for (btScalar v : values)
        if (!withinLimits(static_cast<float>(v))) return false;
    return true;
}

}  // namespace

NShape::NShape(NWorld* world, ShapeKind kind, int shapeId) : m_world(world), m_kind(kind), m_shapeId(shapeId) {
    m_world->linkShape(this);
}

// Children are released, not deleted, since the caller or another compound may still hold them.
// The cores named in m_pieces are not deleted from there: a primitive's own core goes through
// m_core, and a child's core belongs to the child.
NShape::~NShape() {
    for (NShape* child : m_children) child->release();
    delete m_core;
    delete m_contactFaces;
    delete m_tree;
    delete polyhedronCache;
    m_world->unlinkShape(this);
}

// The shape may be gone when this returns, so the caller must not touch it afterwards unless it
// holds another reference.
void NShape::release() {
    if (--m_refs <= 0) delete this;
}

// Drops the list without releasing the children, so the destructor will no longer give back the
// references that addChild took. The copied pieces stay in place.
void NShape::forgetChildren() { m_children.clear(); }

// Replaces whatever pieces there were with a single one at identity. The core is not put in
// m_core, so the destructor's delete of m_core does not reach it.
void NShape::setTreePiece(btCollisionShape* core) {
    m_pieces.clear();
    m_pieces.push_back(Piece{core, btTransform::getIdentity()});
}

// Leaves the shape without pieces, which is why a compound refuses it as a child.
NewtonCollision* NShape::createNull(const NewtonWorld* world, int shapeId, const float* offset) {
    return create(world, ShapeKind::Null, shapeId, offset, [](NShape& s, const btTransform& t) {
        s.m_offset = t;
        return true;
    });
}

// Takes ownership of the core. It is put in m_core before the push_back, which may throw: the
// destructor then still finds and deletes it. The mass arrives in the core's own frame and is
// moved by the same offset as the piece.
void NShape::setPrimitive(btCollisionShape* core, const btTransform& offset, const MassProperties& own) {
    m_offset = offset;
    m_core = core;
    m_pieces.push_back(Piece{core, offset});
    m_mass = own.transformed(offset);
}

// Needs m_core, so setPrimitive must come first. Each loop lists the corners of one face in order
// around its rim; it may run either way, as the winding is put right here.
void NShape::setContactFaces(const btVector3* points, int count, const LayerVector<LayerVector<int>>& loops) {
    // Built whole before the core refers to it: a refused allocation leaves the shape as it was.
    std::unique_ptr<btConvexPolyhedron> faces(new btConvexPolyhedron());
    // Room for every face at once: Bullet's array copies its faces when it grows, and a copy refused half
    // way would leak the ones made.
    faces->m_faces.reserve(static_cast<int>(loops.size()));
    // The mean of the corners lies inside a convex solid, which makes it the reference for telling
    // outward from inward.
    btVector3 centre(0, 0, 0);
    for (int i = 0; i < count; ++i) {
        faces->m_vertices.push_back(points[i]);
        centre += points[i] / btScalar(count);
    }
    for (const LayerVector<int>& loop : loops) {
        btFace& face = faces->m_faces.expand();
        btVector3 n(0, 0, 0);
        // Summing the cross products around a closed loop gives a normal twice the face's area
        // long, wherever the origin is, and three corners in a line do no harm. For a box of half
        // size 1, the loop 1, 3, 7, 5 sums to (8, 0, 0): area 4, facing +x.
        for (size_t i = 0; i < loop.size(); ++i) n += points[loop[i]].cross(points[loop[(i + 1) % loop.size()]]);
        n.normalize();
        const bool inward = n.dot(points[loop[0]] - centre) < 0;
        if (inward) n = -n;
        // An inward loop is copied backwards, so that the order of the corners agrees with the
        // flipped normal.
        for (size_t i = 0; i < loop.size(); ++i) face.m_indices.push_back(loop[inward ? loop.size() - 1 - i : i]);
        face.m_plane[0] = n.x();
        face.m_plane[1] = n.y();
        face.m_plane[2] = n.z();
        // The plane satisfies n·p + d = 0 on the face: the +x face of a box of half size 1 gets
        // (1, 0, 0, -1).
        face.m_plane[3] = -n.dot(points[loop[0]]);
        for (size_t i = 0; i < loop.size(); ++i) {
            const btVector3 edge = (points[loop[(i + 1) % loop.size()]] - points[loop[i]]).normalized();
            bool known = false;
            // The cross product of two unit vectors vanishes for opposite directions too, so an
            // edge walked both ways counts once. The 24 edge visits of a box leave 3 directions.
            for (int e = 0; e < faces->m_uniqueEdges.size() && !known; ++e)
                known = faces->m_uniqueEdges[e].cross(edge).length2() < kParallelEdges;
            if (!known) faces->m_uniqueEdges.push_back(edge);
        }
    }
    // Nothing from here on allocates, so the swap cannot stop half way. The core's pointer has to
    // be renewed with it, or it would keep pointing at the deleted faces.
    delete m_contactFaces;
    m_contactFaces = faces.release();
    m_core->setUserPointer(m_contactFaces);
}

// The child is listed before its reference is taken: if push_back throws, there is no reference to
// give back. A child passed twice is listed, counted and later released twice. The copied pieces
// already carry the child's own offset, while their cores remain the child's.
void NShape::addChild(NShape* child) {
    m_children.push_back(child);
    child->addRef();
    for (const Piece& p : child->pieces()) m_pieces.push_back(p);
}

// Call once every child has been added. When it returns false, the creator releases the compound,
// and with it the references on the children.
bool NShape::finishCompound() {
    CompoundIntegrator sum;
    for (const NShape* child : m_children) sum.add(child->mass());
    return sum.finish(m_mass);
}

}  // namespace newton

using newton::NShape;
using newton::ShapeKind;

extern "C" {

NewtonCollision* NewtonCreateBox(const NewtonWorld* world, dFloat dx, dFloat dy, dFloat dz, int shapeID,
                                 const dFloat* offsetMatrix) {
    if (!newton::allFinite({dx, dy, dz})) return nullptr;
    return newton::create(world, ShapeKind::Box, shapeID, offsetMatrix, [&](NShape& s, const btTransform& t) {
        const btVector3 full(newton::size(dx), newton::size(dy), newton::size(dz));
        if (!newton::keepable({full.x(), full.y(), full.z()})) return false;
        const btVector3 half = full / 2;
        btBoxShape* box = new btBoxShape(half);
        // Bullet keeps the outer size of a box when its margin changes, so this rounds the inside
        // only. A smallest edge of 0.1 gives a half size of 0.05 and a margin of 0.01.
        box->setMargin(newton::innerMargin(half[half.minAxis()]));
        s.setPrimitive(box, t, newton::boxMass(full));
        // Faces and edges for the contacts: a face resting on a face touches at its corners.
        btVector3 corners[8];
        // Bits 0, 1 and 2 of the index choose the positive side in x, y and z: corner 5 is (+x,
        // -y, +z).
        for (int i = 0; i < 8; ++i)
            corners[i].setValue(i & 1 ? half.x() : -half.x(), i & 2 ? half.y() : -half.y(), i & 4 ? half.z() : -half.z());
        // The faces +x, -x, +y, -y, +z and -z, in terms of those corner numbers. Neighbours in a
        // loop must share an edge of the box; a diagonal step would make the loop cross itself.
        const newton::LayerVector<newton::LayerVector<int>> loops = {
            {1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3}, {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1}};
        s.setContactFaces(corners, 8, loops);
        return true;
    });
}

NewtonCollision* NewtonCreateSphere(const NewtonWorld* world, dFloat radiusX, dFloat radiusY, dFloat radiusZ,
                                    int shapeID, const dFloat* offsetMatrix) {
    if (!newton::allFinite({radiusX, radiusY, radiusZ})) return nullptr;
    const btVector3 r(newton::size(radiusX), newton::size(radiusY), newton::size(radiusZ));
    if (!newton::keepable({r.x(), r.y(), r.z()})) return nullptr;
    // Compared after size() has dropped the signs, so radii 2, -2, 2 make a true sphere. Any
    // difference at all gives the ellipsoid, with its own kind and mass.
    if (r.x() == r.y() && r.y() == r.z()) {
        return newton::create(world, ShapeKind::Sphere, shapeID, offsetMatrix, [&](NShape& s, const btTransform& t) {
            s.setPrimitive(new btSphereShape(r.x()), t, newton::sphereMass(r.x()));
            return true;
        });
    }
    return newton::create(world, ShapeKind::Ellipsoid, shapeID, offsetMatrix, [&](NShape& s, const btTransform& t) {
        s.setPrimitive(new newton::EllipsoidShape(r), t, newton::ellipsoidMass(r));
        return true;
    });
}

NewtonCollision* NewtonCreateCone(const NewtonWorld* world, dFloat radius, dFloat height, int shapeID,
                                  const dFloat* offsetMatrix) {
    if (!newton::allFinite({radius, height})) return nullptr;
    return newton::create(world, ShapeKind::Cone, shapeID, offsetMatrix, [&](NShape& s, const btTransform& t) {
        const btScalar r = newton::size(radius), h = newton::size(height);
        if (!newton::keepable({r, h})) return false;
        btConeShapeX* cone = new btConeShapeX(r, h);
        // This margin is added outside the cone, so it shrinks with small ones: radius 0.01 and
        // height 1 give 0.002 instead of 0.005.
        cone->setMargin(std::min(newton::kConeMargin, std::min(r, h) * newton::kInnerMarginShare));
        s.setPrimitive(cone, t, newton::coneMass(r, h));
        return true;
    });
}

NewtonCollision* NewtonCreateCapsule(const NewtonWorld* world, dFloat radius, dFloat height, int shapeID,
                                     const dFloat* offsetMatrix) {
    if (!newton::allFinite({radius, height})) return nullptr;
    return newton::create(world, ShapeKind::Capsule, shapeID, offsetMatrix, [&](NShape& s, const btTransform& t) {
        const btScalar r = newton::size(radius), h = newton::size(height);
        // The height includes both round caps. Radius 0.5 and height 2 leave a half cylinder of
        // 0.5; with height 0.8 the result would be -0.1, so 0.01 is used and the capsule is 1.02
        // long.
        const btScalar halfCylinder = std::max(newton::kCapsuleMinHalfCylinder, h / 2 - r);
        // Tests the length the capsule really has, which may exceed the height asked for.
        if (!newton::keepable({r, 2 * (halfCylinder + r)})) return false;
        s.setPrimitive(new btCapsuleShapeX(r, 2 * halfCylinder), t, newton::capsuleMass(r, h));
        return true;
    });
}

NewtonCollision* NewtonCreateCylinder(const NewtonWorld* world, dFloat radius, dFloat height, int shapeID,
                                      const dFloat* offsetMatrix) {
    if (!newton::allFinite({radius, height})) return nullptr;
    return newton::create(world, ShapeKind::Cylinder, shapeID, offsetMatrix, [&](NShape& s, const btTransform& t) {
        const btScalar r = newton::size(radius), h = newton::size(height);
        if (!newton::keepable({r, h})) return false;
        // Bullet takes half extents here, with the axis along x: half the height first, then the
        // radius twice.
        btCylinderShapeX* cyl = new btCylinderShapeX(btVector3(h / 2, r, r));
        cyl->setMargin(newton::innerMargin(std::min(h / 2, r)));
        s.setPrimitive(cyl, t, newton::cylinderMass(r, h));
        return true;
    });
}

NewtonCollision* NewtonCreateChamferCylinder(const NewtonWorld* world, dFloat radius, dFloat height, int shapeID,
                                             const dFloat* offsetMatrix) {
    if (!newton::allFinite({radius, height})) return nullptr;
    return newton::create(world, ShapeKind::ChamferCylinder, shapeID, offsetMatrix,
                          [&](NShape& s, const btTransform& t) {
                              const btScalar h = newton::size(height);
                              const btScalar rim = h / 2;
                              // Radius 1 and height 0.4 give a rim of 0.2 and a core of 0.8.
                              // Radius 0.1 with the same height would give -0.1, so the core
                              // becomes 0.001 and the outer radius 0.201.
                              const btScalar core = std::max(newton::kChamferMinCore, std::fabs(radius) - rim);
                              if (!newton::keepable({core + rim, h})) return false;
                              // A flat disc of the core radius swept by a sphere of the rim radius: the cylinder's
                              // margin is exactly that sphere.
                              btCylinderShapeX* cyl = new btCylinderShapeX(btVector3(rim, core + rim, core + rim));
                              cyl->setMargin(rim);
                              s.setPrimitive(cyl, t, newton::chamferCylinderMass(core + rim, h));
                              return true;
                          });
}

NewtonCollision* NewtonCreateConvexHull(const NewtonWorld* world, int count, const dFloat* vertexCloud,
                                        int strideInBytes, dFloat tolerance, int shapeID, const dFloat* offsetMatrix) {
    // Fewer than four points enclose no volume, and the stride must at least cover the three
    // floats read from each point.
    if (count < 4 || !vertexCloud || strideInBytes < static_cast<int>(3 * sizeof(float))) return nullptr;
    return newton::create(world, ShapeKind::ConvexHull, shapeID, offsetMatrix, [&](NShape& s, const btTransform& t) {
        // Weld points closer than the tolerance; skip points that are not finite.
        const btScalar weld = std::isfinite(tolerance) ? std::fabs(tolerance) : 0;
        newton::LayerVector<btVector3> points;
        points.reserve(static_cast<size_t>(count));
        const char* base = reinterpret_cast<const char*>(vertexCloud);
        for (int i = 0; i < count; ++i) {
            // The stride is in bytes, hence the char pointer; the product is formed in size_t so
            // that a large cloud does not overflow an int.
            const float* p = reinterpret_cast<const float*>(base + static_cast<size_t>(i) * strideInBytes);
            if (!newton::finite3(p)) continue;
            // A point beyond the shape limits would make a hull that cannot be written.
            if (!newton::withinLimits(p[0]) || !newton::withinLimits(p[1]) || !newton::withinLimits(p[2])) return false;
            const btVector3 v = newton::vec3(p);
            bool near = false;
            for (const btVector3& q : points) {
                // Points are compared with the kept ones only, and the first of a cluster stays.
                // With a tolerance of 0.1, x values 0, 0.08 and 0.16 keep 0 and 0.16. A tolerance
                // of 0 still removes exact duplicates. The cost grows with the square of the
                // number of points kept.
                if (q.distance2(v) <= weld * weld) {
                    near = true;
                    break;
                }
            }
            if (!near) points.push_back(v);
        }
        if (points.size() < 4) return false;
        btConvexHullComputer hull;
        // The last two zeros ask Bullet not to shrink the hull.
        hull.compute(points[0].m_floats, static_cast<int>(sizeof(btVector3)), static_cast<int>(points.size()), 0, 0);
        newton::snapToPoints(hull.vertices, points.data(), static_cast<int>(points.size()));
        if (hull.vertices.size() < 4 || hull.vertices.size() > static_cast<int>(newton::kMaxHullVertices) ||
            hull.edges.size() > static_cast<int>(newton::kMaxHullHalfEdges))
            return false;
        for (int f = 0; f < hull.faces.size(); ++f) {
            const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
            const btConvexHullComputer::Edge* e = first;
            std::uint32_t corners = 0;
            // Walks the face's ring of edges for at most kMaxHullFacePoints steps. The walks
            // further down have no bound of their own and rely on this one having shown that each
            // ring closes.
            do {
                e = e->getNextEdgeOfFace();
            } while (e != first && ++corners < newton::kMaxHullFacePoints);
            if (e != first) return false;
        }
        newton::MeshIntegrator mesh;
        btVector3 lo = hull.vertices[0], hi = hull.vertices[0];
        for (int i = 0; i < hull.vertices.size(); ++i) {
            lo.setMin(hull.vertices[i]);
            hi.setMax(hull.vertices[i]);
        }
        for (int f = 0; f < hull.faces.size(); ++f) {
            const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
            const btVector3& a = hull.vertices[first->getSourceVertex()];
            const btConvexHullComputer::Edge* e = first->getNextEdgeOfFace();
            // Fans the face out from its first corner: a face a, b, c, d gives the triangles a b c
            // and a c d, and the walk stops at the edge that leads back to a.
            while (e->getTargetVertex() != first->getSourceVertex()) {
                mesh.addTriangle(a, hull.vertices[e->getSourceVertex()], hull.vertices[e->getTargetVertex()]);
                e = e->getNextEdgeOfFace();
            }
        }
        newton::MassProperties own;
        const btVector3 ext = hi - lo;
        // The bounding box is aligned to the axes, so a thin slab along them fills it and passes,
        // while a thin slanted sheet fails. A perfectly flat hull along an axis compares 0 with 0,
        // which only the test for a positive volume refuses.
        if (!mesh.finish(own) || own.volume < newton::kFlatHullShare * ext.x() * ext.y() * ext.z() ||
            !(own.volume > 0)) {
            return false;
        }
        btConvexHullShape* shape = new btConvexHullShape();
        // Passing false puts off the bounding box, which is computed once after the last point
        // instead of for each one.
        for (int i = 0; i < hull.vertices.size(); ++i) shape->addPoint(hull.vertices[i], false);
        shape->recalcLocalAabb();
        shape->setMargin(newton::kHullMargin);
        s.setPrimitive(shape, t, own);
        newton::LayerVector<newton::LayerVector<int>> loops(static_cast<size_t>(hull.faces.size()));
        for (int f = 0; f < hull.faces.size(); ++f) {
            const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
            const btConvexHullComputer::Edge* e = first;
            do {
                // The loops hold indices into hull.vertices, so that same array must be handed to
                // setContactFaces.
                loops[static_cast<size_t>(f)].push_back(e->getSourceVertex());
                e = e->getNextEdgeOfFace();
            } while (e != first);
        }
        s.setContactFaces(&hull.vertices[0], hull.vertices.size(), loops);
        return true;
    });
}

NewtonCollision* NewtonCreateCompoundCollision(const NewtonWorld* world, int count,
                                               NewtonCollision* const collisionPrimitiveArray[], int shapeID) {
    if (count < 1 || !collisionPrimitiveArray) return nullptr;
    // Every child is checked before anything is created, so a bad entry leaves no reference counts
    // changed.
    for (int i = 0; i < count; ++i) {
        const NShape* child = collisionPrimitiveArray[i] ? NShape::from(collisionPrimitiveArray[i]) : nullptr;
        if (!child || !child->isConvex() || child->pieces().empty()) return nullptr;
    }
    // The compound has no offset of its own; each child is placed by the offset it was created
    // with.
    return newton::create(world, ShapeKind::Compound, shapeID, nullptr, [&](NShape& s, const btTransform&) {
        for (int i = 0; i < count; ++i) s.addChild(NShape::from(collisionPrimitiveArray[i]));
        return s.finishCompound();
    });
}

void NewtonReleaseCollision(const NewtonWorld*, const NewtonCollision* collision) {
    // Gives up one reference only: a child still held by a compound lives on until the compound
    // goes.
    if (collision) NShape::from(collision)->release();
}

void NewtonConvexCollisionCalculateInertialMatrix(const NewtonCollision* collision, dFloat* inertia,
                                                  dFloat* origin) {
    if (!collision) return;
    // Reads what was worked out at creation, with the offset already applied. Only the diagonal of
    // the inertia is handed out, and either output may be null.
    const newton::MassProperties& m = NShape::from(collision)->mass();
    if (inertia) {
        inertia[0] = m.inertia[0][0];
        inertia[1] = m.inertia[1][1];
        inertia[2] = m.inertia[2][2];
    }
    if (origin) newton::store3(m.centroid, origin);
}

}  // extern "C"
