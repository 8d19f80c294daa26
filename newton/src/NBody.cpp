/*
 * Implements a Newton-style rigid body on top of a Bullet rigid body, and the C functions that
 * reach it. Newton places a body by its origin and Bullet by its centre of mass, so matrix and
 * setMatrix convert with m_com, and rebuildShape shifts the collision pieces the other way. A body
 * starts static and becomes dynamic through setMassMatrix. In each sub-step beginSubStep applies
 * damping and collects forces, and endSubStep then judges from the resulting motion whether the
 * body may sleep. The frozen and out-of-world flags alter how the other methods wake the body or
 * let it collide.
 */
#include "NBody.h"

#include <algorithm>
#include <cmath>

#include "Matrix.h"
#include "NJoint.h"
#include "NShape.h"
#include "NWorld.h"

namespace newton {
namespace {

// A compound with more children than this keeps a tree of their boxes.
constexpr int kCompoundTreeThreshold = 4;

btTransform translation(const btVector3& v) { return btTransform(btMatrix3x3::getIdentity(), v); }

// The matrix for which skew(r) * v equals the cross product r x v.
btMatrix3x3 skew(const btVector3& r) { return btMatrix3x3(0, -r.z(), r.y(), r.z(), 0, -r.x(), -r.y(), r.x(), 0); }

btScalar clamp01(btScalar v) { return std::min(btScalar(1), std::max(btScalar(0), v)); }

// Whether b is turned from a by less than kSleepTurn: the trace of a^T b is 1 + 2 cos(angle).
bool turnedLessThanSleepTurn(const btMatrix3x3& a, const btMatrix3x3& b) {
    btScalar trace = 0;
    for (int i = 0; i < 3; ++i) trace += a[i].dot(b[i]);
    // For small angles 1 + 2 cos(a) is about 3 - a^2, so a limit of 0.02 rad means a trace above
    // 2.9996, and no arc cosine is needed.
    return trace > 3 - kSleepTurn * kSleepTurn;
}

}  // namespace

NBody::NBody(NWorld* world, NShape* shape, const btTransform& m)
    : m_world(world),
      m_shape(shape),
      m_rigid(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, nullptr, btVector3(0, 0, 0))),
      m_createdGeneration(world->generation()),
      m_steppedGeneration(world->generation()) {
    m_rigid.setUserPointer(this);
    m_rigid.setDamping(0, 0);  // Newton's damping is applied per sub-step by the layer
    m_rigid.setSleepingThresholds(kSleepLevels[0].speed, kSleepLevels[0].spin);
    // Room in the world's list is claimed before anything is registered, so a throw here or in
    // rebuildShape leaves neither Bullet nor the world pointing at a half-built body.
    world->reserveBody();
    rebuildShape();
    m_rigid.setCenterOfMassTransform(m);
    m_prevPosition = m_rigid.getCenterOfMassPosition();
    // Bullet's allocations never fail (see Memory.h): the body goes into its lists whole.
    world->dynamics()->addRigidBody(&m_rigid, filterGroup(), filterMask());
    world->addBody(this);  // cannot fail after reserveBody
    // The reference is taken last: a constructor that throws never runs the destructor, so an
    // earlier reference would not be given back.
    shape->addRef();
}

// Joints go first because they refer to this body. The rigid body leaves Bullet's world before its
// shape is cleared, and the compound goes before the reference to the shape whose cores it points
// at.
NBody::~NBody() {
    NJoint::destroyAllOf(this);
    if (m_rigid.getBroadphaseHandle()) m_world->dynamics()->removeRigidBody(&m_rigid);
    m_rigid.setCollisionShape(nullptr);
    delete m_compound;
    m_shape->release();
}

bool NBody::isRound() const {
    switch (m_shape->kind()) {
    case ShapeKind::Sphere:
    case ShapeKind::Ellipsoid:
    case ShapeKind::Capsule:
    case ShapeKind::Cylinder:
    case ShapeKind::Cone:
    case ShapeKind::ChamferCylinder:
        return true;
    default:
        return false;
    }
}

// Bullet copies group and mask into the broadphase proxy when the body is added, so a change
// between static and dynamic needs reinsert.
int NBody::filterGroup() const {
    return isStatic() ? btBroadphaseProxy::StaticFilter : btBroadphaseProxy::DefaultFilter;
}

// Static bodies leave out the static group, so two of them never form a pair. A body outside the
// world gets 0 and collides with nothing.
int NBody::filterMask() const {
    if (m_outOfWorld) return 0;
    return isStatic() ? (btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter)
                      : btBroadphaseProxy::AllFilter;
}

// Builds Bullet's shape from the pieces of m_shape, each moved by -m_com. Callers set m_shape and
// m_com first, and the new shape is complete before the old one is detached.
void NBody::rebuildShape() {
    // The shape sits at minus the centre of mass: Bullet's body frame is the centre of mass.
    const btTransform shift = translation(-m_com);
    const LayerVector<NShape::Piece>& pieces = m_shape->pieces();
    btCollisionShape* direct = nullptr;
    btCompoundShape* compound = nullptr;
    // A single piece that ends up exactly at the centre of mass is used directly. With an identity
    // piece, a centre of (0,0,0) takes this path, while (0,1,0) shifts the piece to (0,-1,0) and
    // needs a compound.
    if (pieces.size() == 1 && shift * pieces[0].local == btTransform::getIdentity()) {
        direct = pieces[0].core;
    } else {
        compound = new btCompoundShape(static_cast<int>(pieces.size()) > kCompoundTreeThreshold,
                                       static_cast<int>(pieces.size()));
        for (const NShape::Piece& p : pieces) compound->addChildShape(shift * p.local, p.core);
    }
    if (btBroadphaseProxy* proxy = m_rigid.getBroadphaseHandle()) {
        // Contact algorithms cached for the old shape must go before it does.
        m_world->broadphase()->getOverlappingPairCache()->cleanProxyFromPairs(proxy, m_world->dispatcher());
    }
    // The rigid body must point at the new shape before the old compound is deleted. m_compound
    // stays null for a direct core, which belongs to the shape and must not be deleted here.
    m_rigid.setCollisionShape(compound ? static_cast<btCollisionShape*>(compound) : direct);
    delete m_compound;
    m_compound = compound;
    // The continuous collision limits derive from the shape's extents, so a new shape needs them
    // worked out again.
    if (m_ccd) setContinuousCollision(true);
    updateAabb();
}

// Refreshes the broadphase box at once, so a query between updates finds the body where it now is.
// Does nothing during construction, when there is no proxy yet.
void NBody::updateAabb() {
    if (m_rigid.getBroadphaseHandle()) m_world->dynamics()->updateSingleAabb(&m_rigid);
}

void NBody::reinsert() {
    if (!m_rigid.getBroadphaseHandle()) return;
    m_world->dynamics()->removeRigidBody(&m_rigid);
    m_world->dynamics()->addRigidBody(&m_rigid, filterGroup(), filterMask());
    // Adding a body can change its activation state, and one outside the world has to stay
    // disabled.
    if (m_outOfWorld) m_rigid.forceActivationState(DISABLE_SIMULATION);
}

void NBody::aabb(btVector3& lo, btVector3& hi) const {
    m_rigid.getCollisionShape()->getAabb(m_rigid.getWorldTransform(), lo, hi);
}

// Undoes the shift of setMatrix: with m_com (0,1,0) and no rotation, a Bullet position of (5,3,0)
// gives the body origin (5,2,0).
btTransform NBody::matrix() const {
    btTransform t = m_rigid.getWorldTransform();
    t.setOrigin(t.getOrigin() - t.getBasis() * m_com);
    return t;
}

void NBody::setMatrix(const btTransform& m) {
    m_rigid.setCenterOfMassTransform(m * translation(m_com));
    if (m_outOfWorld) {
        // Back inside: collides and simulates again.
        m_outOfWorld = false;
        // filterMask is read after m_outOfWorld is cleared; before that it would still return 0.
        if (btBroadphaseProxy* proxy = m_rigid.getBroadphaseHandle()) proxy->m_collisionFilterMask = filterMask();
        // The state has to be forced, because Bullet's plain setter and activate leave
        // DISABLE_SIMULATION as it is.
        m_rigid.forceActivationState(ACTIVE_TAG);
    }
    if (!isStatic() && !m_frozen) m_rigid.activate(true);
    updateAabb();
}

void NBody::setCentreOfMass(const btVector3& com) {
    // The origin matrix is read with the old centre of mass and written back with the new one, so
    // the body stays in place while Bullet's frame moves inside it.
    const btTransform m = matrix();
    m_com = com;
    rebuildShape();
    m_rigid.setCenterOfMassTransform(m * translation(m_com));
    updateAabb();
    NJoint::rebaseAllOf(this);
}

// Ignores the whole call if any value is not finite, and drops signs. The values are stored as
// given for getMassMatrix; only the copy handed to Bullet is clamped.
void NBody::setMassMatrix(btScalar mass, btScalar ixx, btScalar iyy, btScalar izz) {
    if (!std::isfinite(mass) || !std::isfinite(ixx) || !std::isfinite(iyy) || !std::isfinite(izz)) return;
    const bool wasStatic = isStatic();
    mass = std::fabs(mass);
    // Trees are static geometry: a body of a tree stays static whatever mass it is given.
    if (mass < kMinMass || m_shape->kind() == ShapeKind::Tree) {
        m_mass = m_ixx = m_iyy = m_izz = 0;
    } else {
        m_mass = mass;
        m_ixx = std::fabs(ixx);
        m_iyy = std::fabs(iyy);
        m_izz = std::fabs(izz);
    }
    btVector3 inertia(0, 0, 0);
    if (!isStatic()) {
        // For a mass of 10 the limits are 0.01 and 1000, so a given inertia of 0 reaches Bullet as
        // 0.01 and still allows a finite inverse.
        const btScalar lo = kMinInertia * m_mass, hi = kMaxInertia * m_mass;
        inertia.setValue(std::min(hi, std::max(lo, m_ixx)), std::min(hi, std::max(lo, m_iyy)),
                         std::min(hi, std::max(lo, m_izz)));
    }
    m_rigid.setMassProps(m_mass, inertia);
    // setMassProps changes only the local inertia; the world-space inverse that addPointVelocity
    // reads has to be refreshed separately.
    m_rigid.updateInertiaTensor();
    if (isStatic()) {
        // Without this a body turned static would go on reporting its last motion through the
        // velocity getters.
        m_rigid.setLinearVelocity(btVector3(0, 0, 0));
        m_rigid.setAngularVelocity(btVector3(0, 0, 0));
    }
    if (wasStatic != isStatic()) {
        // Static and dynamic bodies live in different lists and filter groups of the Bullet world.
        reinsert();
        if (!isStatic() && !m_outOfWorld) m_rigid.activate(true);
    }
}

// Returns the absolute values before the inertia clamp, or four zeros while the body is static.
void NBody::getMassMatrix(btScalar& mass, btScalar& ixx, btScalar& iyy, btScalar& izz) const {
    mass = m_mass;
    ixx = m_ixx;
    iyy = m_iyy;
    izz = m_izz;
}

void NBody::setCollision(NShape* shape) {
    // The new reference is taken before the old one is released, so setting the shape the body
    // already has cannot drop its last reference.
    shape->addRef();
    NShape* old = m_shape;
    // rebuildShape reads m_shape, so the switch comes first and is undone if the rebuild throws.
    m_shape = shape;
    try {
        rebuildShape();
    } catch (...) {
        m_shape = old;
        shape->release();
        throw;
    }
    old->release();
    // A tree makes a moving body static, and setMassMatrix also moves it to the static group.
    if (!isStatic() && shape->kind() == ShapeKind::Tree) setMassMatrix(0, 0, 0, 0);
    if (!isStatic() && !m_outOfWorld && !m_frozen) m_rigid.activate(true);
}

// A value that is not finite leaves the old damping; others are limited to 0..1, so 1.5 becomes 1.
void NBody::setLinearDamping(btScalar d) {
    if (std::isfinite(d)) m_linearDamping = clamp01(d);
}

// Each axis is checked by itself, so one bad component keeps its old value while the others
// change.
void NBody::setAngularDamping(const btVector3& d) {
    for (int i = 0; i < 3; ++i)
        if (std::isfinite(d[i])) m_angularDamping[i] = clamp01(d[i]);
}

// Uses the smallest side of the unrotated box: for a side of 0.5 the motion threshold is 0.25 and
// the swept sphere's radius 0.2. A threshold of 0 turns Bullet's continuous test off.
void NBody::setContinuousCollision(bool on) {
    m_ccd = on;
    btVector3 lo, hi;
    m_rigid.getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
    const btVector3 ext = hi - lo;
    const btScalar smallest = ext[ext.minAxis()];
    m_rigid.setCcdMotionThreshold(on ? kCcdMotionFraction * smallest : 0);
    m_rigid.setCcdSweptSphereRadius(on ? kCcdSphereFraction * smallest : 0);
}

// Puts the body to sleep at once, past the calm levels. This is not a lock: Bullet may wake the
// body, and endSubStep then clears the flag. Outside the world only the flag changes, and static
// bodies ignore the call.
void NBody::setFreeze(bool frozen) {
    if (isStatic()) return;
    m_frozen = frozen;
    if (frozen) {
        if (!m_outOfWorld) m_rigid.forceActivationState(ISLAND_SLEEPING);
    } else if (!m_outOfWorld) {
        m_rigid.activate(true);
    }
}

int NBody::sleepState() const {
    // A static body counts as awake until it has been marked with a generation other than the one
    // it was created in.
    if (isStatic()) return m_steppedGeneration != m_createdGeneration ? 1 : 0;
    // A body outside the world also reports asleep, because Bullet does not count
    // DISABLE_SIMULATION as active.
    return m_rigid.isActive() ? 0 : 1;
}

// Changes the velocity of the body at a world-space point by dv, choosing an impulse that also
// accounts for the spin it causes. A dv of zero applies nothing but still wakes the body.
void NBody::addPointVelocity(const btVector3& dv, const btVector3& point) {
    m_frozen = false;
    if (isStatic() || m_outOfWorld) return;  // outside the world only a new matrix brings it back
    if (!dv.isZero()) {
        // The impulse p that changes the point's velocity by dv: dv = K p with
        // K = (1/m) E - [r]x I^-1 [r]x, r from the centre of mass to the point.
        const btVector3 r = point - m_rigid.getCenterOfMassPosition();
        const btMatrix3x3 rx = skew(r);
        const btScalar invMass = m_rigid.getInvMass();
        btMatrix3x3 k = rx * m_rigid.getInvInertiaTensorWorld() * rx;
        // At the centre of mass r is zero, K is just 1/m on the diagonal, and the impulse becomes
        // m * dv.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) k[i][j] = (i == j ? invMass : 0) - k[i][j];
        const btScalar det = k.determinant();
        // The limit scales with the cube of the inverse mass, as the determinant does. A mass of
        // 1000 gives about 1e-9 at the centre, which a fixed epsilon in single precision would
        // take for singular.
        if (std::isfinite(det) && std::fabs(det) > SIMD_EPSILON * invMass * invMass * invMass) {
            m_rigid.applyImpulse(k.inverse() * dv, r);
        }
    }
    m_rigid.activate(true);
}

void NBody::setVelocity(const btVector3& v) {
    m_rigid.setLinearVelocity(v);
    // Only a sleeping body needs the flag; wakeIfPending acts on it later, so setting a velocity
    // does not change the sleep state at once.
    if (!isStatic() && !m_rigid.isActive()) m_wakePending = true;
}

void NBody::setOmega(const btVector3& w) {
    m_rigid.setAngularVelocity(w);
    if (!isStatic() && !m_rigid.isActive()) m_wakePending = true;
}

void NBody::wakeIfPending() {
    if (!m_wakePending) return;
    // The request is dropped even if the body may not wake now, so it cannot take effect at some
    // later time.
    m_wakePending = false;
    if (!m_destroyed && !m_outOfWorld && !isStatic()) m_rigid.activate(true);
}

void NBody::leaveWorld() {
    // Asleep and out of collision until the body's matrix is set again.
    m_outOfWorld = true;
    // setMatrix does not touch velocities, so without this a body brought back would resume its
    // old motion.
    m_rigid.setLinearVelocity(btVector3(0, 0, 0));
    m_rigid.setAngularVelocity(btVector3(0, 0, 0));
    m_rigid.forceActivationState(DISABLE_SIMULATION);
    if (btBroadphaseProxy* proxy = m_rigid.getBroadphaseHandle()) {
        // Writing the mask into the proxy stops new collisions without taking the body out of
        // Bullet's lists. Cleaning the pairs then drops the contact algorithms cached from before.
        proxy->m_collisionFilterMask = 0;
        m_world->broadphase()->getOverlappingPairCache()->cleanProxyFromPairs(proxy, m_world->dispatcher());
    }
}

void NBody::beginSubStep(btScalar dt) {
    // Newton's damping: each sub-step removes a fixed share of the velocities, whatever the step's length;
    // the angular share is per body axis.
    m_rigid.setLinearVelocity(m_rigid.getLinearVelocity() * (1 - kDampingRate * m_linearDamping));
    const btMatrix3x3& basis = m_rigid.getWorldTransform().getBasis();
    // The spin is turned into body axes, scaled there per axis and turned back, since Bullet keeps
    // it in world axes.
    btVector3 local = basis.transpose() * m_rigid.getAngularVelocity();
    for (int i = 0; i < 3; ++i) local[i] *= 1 - kDampingRate * m_angularDamping[i];
    m_rigid.setAngularVelocity(basis * local);

    // Cleared before the callback, so a body without a callback, or whose callback sets nothing,
    // gets no force, and nothing carries over from the sub-step before.
    force.setZero();
    torque.setZero();
    if (forceCallback) forceCallback(this, dt, 0);
    // Bullet's apply calls add up, so its own sums are cleared before this sub-step's force and
    // torque go in.
    m_rigid.clearForces();
    m_rigid.applyCentralForce(force);
    m_rigid.applyTorque(torque);
}

// Runs after the sub-step has moved the body. It keeps a separate calm count for each sleep level,
// and one level whose count is long enough makes the body ask for sleep.
void NBody::endSubStep(btScalar dt, btScalar islandFall) {
    const btVector3 v = m_rigid.getLinearVelocity();
    const btVector3 w = m_rigid.getAngularVelocity();
    const btVector3 at = m_rigid.getCenterOfMassPosition();
    if (m_rigid.isActive()) m_frozen = false;  // something woke it
    // A body Bullet may not deactivate is never calm (the layer makes none; a benchmark keeps its bodies so).
    if (m_rigid.isActive() && m_rigid.getActivationState() != DISABLE_DEACTIVATION) {
        // At rest: slow, not speeding up (a body at the top of its flight is slow but accelerating) and not
        // being pushed out of a penetration (which moves it without a velocity); see kSleepLevels.
        const btScalar v2 = v.length2(), w2 = w.length2();
        const btScalar speed = std::sqrt(v2), spin = std::sqrt(w2);
        const btScalar dv2 = (v - m_prevVelocity).length2(), dw2 = (w - m_prevOmega).length2();
        const btScalar moved2 = (at - m_prevPosition).length2();
        const btTransform& pose = m_rigid.getWorldTransform();
        // A figure that topples slowly on its limbs can creep steadily for seconds before it falls over.
        const bool falling = islandFall >= kSleepFall;
        bool calm = false;
        for (int i = 0; i < kSleepLevelCount; ++i) {
            const SleepLevel& level = kSleepLevels[i];
            bool still = v2 < level.speed * level.speed && w2 < level.spin * level.spin;
            // The limit is a change of velocity per sub-step: with dt 0.01 it is 0.001 m/s, and
            // the same number in rad/s.
            const btScalar accel = kSleepAccel * dt;
            const bool steady = dv2 < accel * accel && dw2 < accel * accel;
            // The slowest values take in this sub-step before the rise is tested. With a slowest
            // speed of 0.010, a later 0.016 counts as rising and 0.014 does not.
            if (still && m_calmSteps[i] > 0) {
                m_calmSpeed[i] = std::min(m_calmSpeed[i], speed);
                m_calmSpin[i] = std::min(m_calmSpin[i], spin);
            }
            const bool rising =
                m_calmSteps[i] > 0 && (speed >= m_calmSpeed[i] + kSleepRise || spin >= m_calmSpin[i] + kSleepRise);
            if (level.steady) {
                // The distance the level's speed limit would cover in one sub-step: 0.00005 m at
                // the first level with dt 0.01. Moving further means the position was corrected
                // without a matching velocity.
                const btScalar drift = level.speed * dt;
                still = still && steady && !rising && moved2 < drift * drift;
            } else if (still && m_calmSteps[i] > 0) {
                // While the velocities hold steady only a rise ends the calm, however far the body
                // creeps. When they jitter, it must stay near the pose where the calm began. The
                // first calm sub-step has no such pose yet and skips this test.
                still = steady ? !rising
                               : (pose.getOrigin() - m_calmFrom[i].getOrigin()).length2() < kSleepDrift * kSleepDrift &&
                                     turnedLessThanSleepTurn(m_calmFrom[i].getBasis(), pose.getBasis());
            }
            if (!still) {
                // Only this level starts over; a looser one may go on counting through the same
                // sub-step.
                m_calmSteps[i] = 0;
                continue;
            }
            if (m_calmSteps[i]++ == 0) {
                m_calmFrom[i] = pose;
                m_calmSpeed[i] = speed;
                m_calmSpin[i] = spin;
            }
            // The count must exceed the level's steps: the first level passes on its first calm
            // sub-step, the second on its eleventh. While the island falls each level needs 301,
            // but the count keeps running, so it can pass as soon as the fall ends.
            if (m_calmSteps[i] > (falling ? std::max(level.steps, kSleepFallSteps) : level.steps)) calm = true;
        }
        const int state = m_rigid.getActivationState();
        if (calm) {
            // This is only a request: Bullet lets an island sleep once none of its bodies is
            // plainly active, so one restless body keeps the others awake.
            if (state == ACTIVE_TAG) m_rigid.setActivationState(WANTS_DEACTIVATION);
        } else if (state == WANTS_DEACTIVATION) {
            m_rigid.setActivationState(ACTIVE_TAG);
            m_rigid.setDeactivationTime(0);
        }
    } else if (!m_rigid.isActive()) {
        // Woken again, it has to calm down anew.
        for (int& n : m_calmSteps) n = 0;
    }
    // Kept up to date for sleeping bodies too, so the first sub-step after waking is compared with
    // the latest motion.
    m_prevVelocity = v;
    m_prevOmega = w;
    m_prevPosition = at;
}

}  // namespace newton

using newton::NBody;
using newton::NShape;
using newton::NWorld;

extern "C" {

// The new body is static until it is given a mass. The shortfall check comes after construction,
// because a body built from the reserve is complete and has to be destroyed through its world.
NewtonBody* NewtonCreateBody(const NewtonWorld* world, const NewtonCollision* collision, const dFloat* matrix) {
    if (!world || !collision) return nullptr;
    btTransform m;
    if (!newton::readMatrix(matrix, m)) return nullptr;
    if (!newton::memoryReady()) return nullptr;
    const newton::ShortfallWatch watch;
    NBody* body = nullptr;
    try {
        body = new NBody(NWorld::from(world), NShape::from(collision), m);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (watch.failed()) {
        body->world()->destroyBody(body);
        return nullptr;
    }
    return body;
}

void NewtonDestroyBody(const NewtonWorld* world, const NewtonBody* body) {
    if (!body) return;
    NBody* b = NBody::from(body);
    (void)world;  // the body knows its world
    // Exceptions must not pass through the C interface to the caller.
    try {
        b->world()->destroyBody(b);
    } catch (const std::bad_alloc&) {
    }
}

void NewtonBodySetUserData(const NewtonBody* body, void* userData) {
    if (body) NBody::from(body)->userData = userData;
}

void* NewtonBodyGetUserData(const NewtonBody* body) { return body ? NBody::from(body)->userData : nullptr; }

void NewtonBodySetMatrix(const NewtonBody* body, const dFloat* matrix) {
    btTransform m;
    if (body && matrix && newton::readMatrix(matrix, m)) NBody::from(body)->setMatrix(m);
}

void NewtonBodyGetMatrix(const NewtonBody* body, dFloat* matrix) {
    if (body && matrix) newton::writeMatrix(NBody::from(body)->matrix(), matrix);
}

void NewtonBodySetVelocity(const NewtonBody* body, const dFloat* velocity) {
    if (body && velocity && newton::finite3(velocity)) NBody::from(body)->setVelocity(newton::vec3(velocity));
}

void NewtonBodyGetVelocity(const NewtonBody* body, dFloat* velocity) {
    if (body && velocity) newton::store3(NBody::from(body)->rigid()->getLinearVelocity(), velocity);
}

void NewtonBodySetOmega(const NewtonBody* body, const dFloat* omega) {
    if (body && omega && newton::finite3(omega)) NBody::from(body)->setOmega(newton::vec3(omega));
}

void NewtonBodyGetOmega(const NewtonBody* body, dFloat* omega) {
    if (body && omega) newton::store3(NBody::from(body)->rigid()->getAngularVelocity(), omega);
}

// beginSubStep clears the force just before the callback, so a value set outside the callback
// never reaches Bullet. A second call replaces the first instead of adding to it.
void NewtonBodySetForce(const NewtonBody* body, const dFloat* force) {
    if (body && force && newton::finite3(force)) NBody::from(body)->force = newton::vec3(force);
}

void NewtonBodyGetMassMatrix(const NewtonBody* body, dFloat* mass, dFloat* Ixx, dFloat* Iyy, dFloat* Izz) {
    if (!body) return;
    btScalar m, x, y, z;
    NBody::from(body)->getMassMatrix(m, x, y, z);
    // Each output pointer is optional, so a caller can ask for the mass alone.
    if (mass) *mass = m;
    if (Ixx) *Ixx = x;
    if (Iyy) *Iyy = y;
    if (Izz) *Izz = z;
}

void NewtonBodySetMassMatrix(const NewtonBody* body, dFloat mass, dFloat Ixx, dFloat Iyy, dFloat Izz) {
    if (!body) return;
    try {
        NBody::from(body)->setMassMatrix(mass, Ixx, Iyy, Izz);
    } catch (const std::bad_alloc&) {
    }
}

void NewtonBodySetCentreOfMass(const NewtonBody* body, const dFloat* com) {
    if (!body || !com || !newton::finite3(com)) return;
    try {
        NBody::from(body)->setCentreOfMass(newton::vec3(com));
    } catch (const std::bad_alloc&) {
    }
}

void NewtonBodySetLinearDamping(const NewtonBody* body, dFloat linearDamp) {
    if (body) NBody::from(body)->setLinearDamping(linearDamp);
}

void NewtonBodySetAngularDamping(const NewtonBody* body, const dFloat* angularDamp) {
    // No finite check is needed here, since setAngularDamping tests each axis.
    if (body && angularDamp) NBody::from(body)->setAngularDamping(newton::vec3(angularDamp));
}

void NewtonBodySetForceAndTorqueCallback(const NewtonBody* body, NewtonApplyForceAndTorque callback) {
    if (body) NBody::from(body)->forceCallback = callback;
}

void NewtonBodySetMaterialGroupID(const NewtonBody* body, int id) {
    if (body) NBody::from(body)->materialGroup = id;
}

void NewtonBodySetContinuousCollisionMode(const NewtonBody* body, unsigned state) {
    if (body) NBody::from(body)->setContinuousCollision(state != 0);
}

void NewtonBodySetCollision(const NewtonBody* body, const NewtonCollision* collision) {
    if (!body || !collision) return;
    try {
        NBody::from(body)->setCollision(NShape::from(collision));
    } catch (const std::bad_alloc&) {
    }
}

// Hands out the body's own shape without adding a reference for the caller.
NewtonCollision* NewtonBodyGetCollision(const NewtonBody* body) {
    return body ? NBody::from(body)->shape() : nullptr;
}

int NewtonBodyGetFreezeState(const NewtonBody* body) { return body && NBody::from(body)->frozen() ? 1 : 0; }

void NewtonBodySetFreezeState(const NewtonBody* body, int state) {
    if (body) NBody::from(body)->setFreeze(state != 0);
}

int NewtonBodyGetSleepState(const NewtonBody* body) { return body ? NBody::from(body)->sleepState() : 0; }

// Despite the name, pointDeltaVeloc is a change of velocity, not an impulse; pointPosit is in
// world space.
void NewtonBodyAddImpulse(const NewtonBody* body, const dFloat* pointDeltaVeloc, const dFloat* pointPosit) {
    if (!body || !pointDeltaVeloc || !pointPosit || !newton::finite3(pointDeltaVeloc) || !newton::finite3(pointPosit))
        return;
    NBody::from(body)->addPointVelocity(newton::vec3(pointDeltaVeloc), newton::vec3(pointPosit));
}

}  // extern "C"
