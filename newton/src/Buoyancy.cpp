/*
 * Works out the lift and drag a fluid below a plane gives a body and adds them to the body's force
 * and torque. The C entry point filters bad arguments and calls apply, which walks the body's
 * convex parts, asks the caller's callback for each part's fluid plane and hands part and plane to
 * submerged. That clips the part's faces against the plane and sums signed tetrahedra into a
 * volume and a first moment. Both are in world space, so the sums over parts can be added directly
 * and divided once at the end to give the centre of lift.
 */
#include "Buoyancy.h"

#include <cmath>

#include "Matrix.h"
#include "NBody.h"
#include "NShape.h"
#include "Polyhedron.h"

namespace newton {
namespace {

// Faces of at most this many points are clipped on the stack.
constexpr int kMaxClipPoints = 128;

// Sums signed tetrahedra over a closed surface; faces wound counter-clockwise from outside give a
// positive volume. The apex has no default and must be set before the first add, then stay fixed.
// Doubles limit the rounding of many terms that partly cancel.
struct Accumulator {
    btVector3 apex;
    double volume = 0;
    double moment[3] = {0, 0, 0};
    // The tetrahedron from the apex over the triangle (a, b, c), signed by its winding.
    void add(const btVector3& a, const btVector3& b, const btVector3& c) {
        const btVector3 u = a - apex, v = b - apex, w = c - apex;
        const double vol = (static_cast<double>(u.x()) * (static_cast<double>(v.y()) * w.z() - static_cast<double>(v.z()) * w.y()) +
                            static_cast<double>(u.y()) * (static_cast<double>(v.z()) * w.x() - static_cast<double>(v.x()) * w.z()) +
                            static_cast<double>(u.z()) * (static_cast<double>(v.x()) * w.y() - static_cast<double>(v.y()) * w.x())) /
                           6;
        // A tetrahedron's centroid is the mean of its four corners, hence the division by 4 in the
        // moment.
        volume += vol;
        for (int k = 0; k < 3; ++k)
            moment[k] += vol * (static_cast<double>(apex[k]) + a[k] + b[k] + c[k]) / 4;
    }
};

}  // namespace

// n must be of unit length, as the apex is projected onto the plane with it. The outputs are
// zeroed first, so an empty or fully dry solid returns zeros.
void Buoyancy::submerged(const Polyhedron& poly, const btTransform& t, const btVector3& n, btScalar d,
                         double& volume, btVector3& moment) {
    volume = 0;
    moment.setZero();
    if (poly.faceCount() == 0) return;
    // Where the plane cuts, the apex lies on it so the cap the plane closes the solid with adds nothing.
    bool above = false, below = false;
    for (int f = 0; f < poly.faceCount(); ++f) {
        for (int i = 0; i < poly.faceSize(f); ++i) {
            const btScalar s = n.dot(t * poly.point(f, i)) + d;
            (s < 0 ? below : above) = true;
        }
    }
    if (!below) return;
    Accumulator acc;
    // A wholly submerged solid is closed by its own faces, so any apex serves and its first corner
    // will do.
    const btVector3 first = t * poly.point(0, 0);
    acc.apex = above ? first - n * (n.dot(first) + d) : first;
    btVector3 onStack[kMaxClipPoints];
    LayerVector<btVector3> onHeap;
    for (int f = 0; f < poly.faceCount(); ++f) {
        const int size = poly.faceSize(f);
        // Each edge gives at most two points.
        btVector3* clipped = onStack;
        // Room for two points per corner means faces of up to 64 corners use the 128 stack slots
        // and larger ones the heap.
        if (2 * size > kMaxClipPoints) {
            onHeap.resize(2 * static_cast<std::size_t>(size));
            clipped = onHeap.data();
        }
        int count = 0;
        for (int i = 0; i < size; ++i) {
            const btVector3 a = t * poly.point(f, i);
            const btVector3 b = t * poly.point(f, (i + 1) % size);
            const btScalar sa = n.dot(a) + d, sb = n.dot(b) + d;
            if (sa < 0) clipped[count++] = a;
            // The signs differ here, so sa - sb cannot be zero. With sa = -1 and sb = 3 the
            // crossing lies a quarter of the way from a to b.
            if ((sa < 0) != (sb < 0)) clipped[count++] = a + (b - a) * (sa / (sa - sb));
        }
        // The clipped face is convex, so a fan from its first point covers it and keeps the
        // winding. Fewer than three points add nothing.
        for (int i = 1; i + 1 < count; ++i) acc.add(clipped[0], clipped[i], clipped[i + 1]);
    }
    volume = acc.volume;
    moment.setValue(static_cast<btScalar>(acc.moment[0]), static_cast<btScalar>(acc.moment[1]),
                    static_cast<btScalar>(acc.moment[2]));
}

void Buoyancy::apply(NBody& body, btScalar density, const btVector3& gravity, NewtonGetBuoyancyPlane plane,
                     void* context) {
    btScalar mass, ixx, iyy, izz;
    body.getMassMatrix(mass, ixx, iyy, izz);
    // Written as a negated comparison so that a NaN mass is turned away too.
    if (!(mass > kMinBuoyantMass)) return;
    const NShape& shape = *body.shape();
    const NShape* single[1] = {&shape};
    const NShape* const* parts = single;
    std::size_t partCount = 1;
    if (shape.kind() == ShapeKind::Compound) {
        parts = shape.children().data();
        partCount = shape.children().size();
    } else if (!shape.isConvex()) {
        return;  // trees are static and never float
    }
    const btTransform origin = body.matrix();
    double volume = 0;
    btVector3 moment(0, 0, 0);
    // Each part gets its own callback and may have its own plane; a zero return leaves that part
    // dry.
    for (std::size_t p = 0; p < partCount; ++p) {
        const NShape& part = *parts[p];
        const Polyhedron* poly = Polyhedron::of(part);
        if (!poly || part.pieces().size() != 1 || !(poly->volume() > 0)) continue;
        const btTransform global = origin * part.pieces()[0].local;
        float m[16];
        writeMatrix(global, m);
        float fluid[4] = {0, 0, 0, 0};
        if (!plane(part.shapeId(), context, m, fluid)) continue;
        if (!finite3(fluid) || !std::isfinite(fluid[3])) continue;
        btVector3 n = vec3(fluid);
        const btScalar len = n.length();
        if (!(len > 0)) continue;
        // The plane's offset is divided by the same length as its normal, so the plane stays put:
        // (0, 2, 0, -4) becomes normal (0, 1, 0) with offset -2, still y = 2.
        n /= len;
        double v;
        btVector3 mo;
        submerged(*poly, global, n, fluid[3] / len, v, mo);
        // A round shape's tessellation is a little smaller than the shape: scale to the exact volume.
        const double scale = part.mass().volume > 0 ? part.mass().volume / poly->volume() : 1;
        // Volume and moment take the same factor, so the part's centroid does not move.
        volume += v * scale;
        moment += mo * static_cast<btScalar>(scale);
    }
    // The total over the parts is tested, which also keeps the division below away from zero.
    if (!(volume > kMinBuoyantVolume)) return;
    const btVector3 centroid = moment / static_cast<btScalar>(volume);
    btRigidBody* rigid = body.rigid();
    btVector3 lift = gravity * (-density * static_cast<btScalar>(volume));
    // The torque is taken from the lift alone, before drag is subtracted from it, so linear drag
    // acts at the centre of mass and turns nothing.
    btVector3 turn = (centroid - rigid->getCenterOfMassPosition()).cross(lift);
    lift -= kLinearDrag * rigid->getLinearVelocity();
    turn -= kAngularDrag * rigid->getAngularVelocity();
    body.force += lift;
    body.torque += turn;
}

}  // namespace newton

extern "C" {

void NewtonBodyAddBuoyancyForce(const NewtonBody* body, dFloat fluidDensity, dFloat, dFloat,
                                const dFloat* gravityVector, NewtonGetBuoyancyPlane buoyancyPlane, void* context) {
    // The viscosities have no effect: the fluid's drag is fixed.
    if (!body || !gravityVector || !buoyancyPlane || !std::isfinite(fluidDensity) || !newton::finite3(gravityVector))
        return;
    // An allocation failure must not cross the C boundary. The body's force and torque are written
    // last in apply, so a failure there leaves them unchanged.
    try {
        newton::Buoyancy::apply(*newton::NBody::from(body), fluidDensity, newton::vec3(gravityVector), buoyancyPlane,
                                context);
    } catch (const std::bad_alloc&) {
    }
}

}  // extern "C"
