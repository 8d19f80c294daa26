/*
 * Ties two bodies, or a body and the world, together at a point through a Bullet cone-twist
 * constraint, and exposes this as C functions. The C functions check their arguments and then call
 * the class. Joint frames are stored against body origins, and rebase() turns them into the
 * centre-of-mass frames Bullet solves with, so it has to follow each change to either. The
 * constraint's place in the world and the joint lists of both bodies are set up by the constructor
 * and undone by the destructor.
 */
#include "NJoint.h"

#include <algorithm>
#include <cmath>

#include "Matrix.h"
#include "NBody.h"
#include "NWorld.h"

namespace newton {
namespace {

// Bullet's shared fixed body stands in for a null one, so a joint to the world uses the same
// two-body constraint.
btRigidBody& rigidOf(NBody* body) { return body ? *body->rigid() : btTypedConstraint::getFixedBody(); }

// Origin frame of a body, or the world's.
btTransform originOf(NBody* body) { return body ? body->matrix() : btTransform::getIdentity(); }

// The frame relative to a body's origin as Bullet wants it: relative to its centre of mass.
btTransform bulletFrame(NBody* body, const btTransform& fromOrigin) {
    if (!body) return fromOrigin;
    // With unrotated axes and the centre of mass at x = 1 from the origin, a frame at x = 3 from
    // the origin becomes x = 2.
    return body->rigid()->getWorldTransform().inverse() * body->matrix() * fromOrigin;
}

void forget(NBody* body, NJoint* joint) {
    if (!body) return;
    LayerVector<NJoint*>& list = body->joints;
    list.erase(std::remove(list.begin(), list.end(), joint), list.end());
}

btScalar span(btScalar limit) {
    const btScalar a = std::fabs(limit);
    return a > 0 && a < SIMD_PI ? a : kFreeSpan;
}

}  // namespace

NJoint::NJoint(NWorld* world, NBody* child, NBody* parent, const btVector3& pivot)
    : m_world(world),
      m_child(child),
      m_parent(parent),
      m_constraint(rigidOf(child), rigidOf(parent), btTransform::getIdentity(), btTransform::getIdentity()) {
    body0 = child;
    body1 = parent;
    const btTransform at(btMatrix3x3::getIdentity(), pivot);
    // Both frames come from one global point with global axes, so the joint starts without
    // position or angle error.
    m_frameChild = child->matrix().inverse() * at;
    m_frameParent = originOf(parent).inverse() * at;
    m_constraint.setUserConstraintType(kLayerJointType);
    m_constraint.setUserConstraintPtr(this);
    m_constraint.setLimit(kFreeSpan, kFreeSpan, kFreeSpan, kLimitReach);
    setStiffness(kDefaultJointStiffness);
    rebase();
    // Room is made before attach(), so the push_backs below cannot throw while the world already
    // points at this constraint; a constructor that throws gets no destructor call to take it out.
    child->joints.reserve(child->joints.size() + 1);
    if (parent) parent->joints.reserve(parent->joints.size() + 1);
    attach();
    child->joints.push_back(this);
    if (parent) parent->joints.push_back(this);
}

NJoint::~NJoint() {
    // Comes first because it still reads and wakes both bodies.
    detach();
    forget(m_child, this);
    forget(m_parent, this);
}

void NJoint::attach() {
    // Linked bodies skip each other in Bullet's collision test while the joint keeps collision off.
    m_world->dynamics()->addConstraint(&m_constraint, !m_collide);
    m_attached = true;
    if (!m_child->isStatic() && !m_child->frozen()) m_child->rigid()->activate(true);
}

void NJoint::detach() {
    if (!m_attached) return;
    m_world->dynamics()->removeConstraint(&m_constraint);
    m_attached = false;
    // A body that fell asleep while the joint held it would otherwise stay hanging once the joint
    // is gone.
    if (m_parent && !m_parent->isStatic() && !m_parent->frozen() && !m_parent->outOfWorld())
        m_parent->rigid()->activate(true);
    if (!m_child->isStatic() && !m_child->frozen() && !m_child->outOfWorld()) m_child->rigid()->activate(true);
}

void NJoint::rebase() { m_constraint.setFrames(bulletFrame(m_child, m_frameChild), bulletFrame(m_parent, m_frameParent)); }

void NJoint::setConeLimits(const btVector3& pin, btScalar cone, btScalar twist) {
    // Both frames become one global frame whose x axis is the pin, at the child's pivot as it is now.
    const btVector3 x = pin.normalized();
    btVector3 y, z;
    btPlaneSpace1(x, y, z);
    const btVector3 pivot = m_child->matrix() * m_frameChild.getOrigin();
    // btMatrix3x3 takes its numbers row by row, so x, y and z end up as columns.
    const btTransform frame(btMatrix3x3(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z()), pivot);
    // Deriving both frames from the same global one makes the bodies' present pose the zero of
    // swing and twist.
    m_frameChild = m_child->matrix().inverse() * frame;
    m_frameParent = originOf(m_parent).inverse() * frame;
    // The angles are kept as given, while the constraint gets them through span().
    m_cone = cone;
    m_twist = twist;
    m_constraint.setLimit(span(cone), span(cone), span(twist), kLimitReach);
    rebase();
}

// The cast only serves to call Bullet's getters; nothing is changed. A cone span of 0.5 gives a
// margin of 0.5 * (1 - 0.9) = 0.05.
btScalar NJoint::limitMargin(int limit) const {
    btConeTwistConstraint& c = const_cast<btConeTwistConstraint&>(m_constraint);
    if (limit == 1) {
        const btScalar cone = c.getSwingSpan1();
        return cone >= c.getFixThresh() && c.getSwingSpan2() >= c.getFixThresh() ? cone * (1 - kLimitReach) : 0;
    }
    return c.getTwistSpan() * (1 - kLimitReach);
}

void NJoint::setCollision(bool collide) {
    if (collide == m_collide) return;
    // Bullet records the linked bodies when the constraint is added: take it out and put it back.
    detach();
    // Must change between detach() and attach(), which reads it.
    m_collide = collide;
    attach();
    if (!collide && m_parent) {
        // Contacts the two bodies already have must not push any more.
        btBroadphaseProxy* a = m_child->rigid()->getBroadphaseHandle();
        btBroadphaseProxy* b = m_parent->rigid()->getBroadphaseHandle();
        // A body without a broadphase proxy has no pair to look up.
        if (a && b) {
            if (btBroadphasePair* pair = m_world->broadphase()->getOverlappingPairCache()->findPair(a, b)) {
                if (pair->m_algorithm) {
                    btManifoldArray manifolds;
                    pair->m_algorithm->getAllContactManifolds(manifolds);
                    for (int i = 0; i < manifolds.size(); ++i) manifolds[i]->clearManifold();
                }
            }
        }
    }
}

void NJoint::setStiffness(btScalar stiffness) {
    if (!std::isfinite(stiffness)) return;
    // The default 0.9 becomes an error correction of 0.9 * 0.25 = 0.225; 3 is clamped to 1 and
    // gives 0.25.
    m_stiffness = std::min(btScalar(1), std::max(btScalar(0), stiffness));
    for (int axis = 0; axis < 3; ++axis)
        m_constraint.setParam(BT_CONSTRAINT_ERP, m_stiffness * kJointErpAtFullStiffness, axis);
}

// Each delete takes the joint out of this list through forget(), which ends the loop and rules out
// iterating over the list here.
void NJoint::destroyAllOf(NBody* body) {
    while (!body->joints.empty()) delete body->joints.back();
}

void NJoint::rebaseAllOf(NBody* body) {
    for (NJoint* j : body->joints) j->rebase();
}

}  // namespace newton

using newton::NBody;
using newton::NJoint;
using newton::NWorld;

extern "C" {

NewtonJoint* NewtonConstraintCreateBall(const NewtonWorld* world, const dFloat* pivotPoint,
                                        const NewtonBody* childBody, const NewtonBody* parentBody) {
    if (!world || !pivotPoint || !childBody || childBody == parentBody || !newton::finite3(pivotPoint))
        return nullptr;
    NBody* child = NBody::from(childBody);
    NBody* parent = parentBody ? NBody::from(parentBody) : nullptr;
    NWorld* w = NWorld::from(world);
    // Both bodies must belong to the given world and not be marked destroyed; a null parent
    // passes.
    if (child->world() != w || child->destroyed() || (parent && (parent->world() != w || parent->destroyed())))
        return nullptr;
    if (!newton::memoryReady()) return nullptr;
    const newton::ShortfallWatch watch;
    NJoint* joint = nullptr;
    try {
        joint = new NJoint(w, child, parent, newton::vec3(pivotPoint));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // A shortfall the watch reports ends like a thrown bad_alloc: no joint is left behind and the
    // caller gets null.
    if (watch.failed()) {
        delete joint;
        return nullptr;
    }
    return joint;
}

void NewtonBallSetConeLimits(const NewtonJoint* ball, const dFloat* pin, dFloat maxConeAngle, dFloat maxTwistAngle) {
    if (!ball || !pin || !newton::finite3(pin) || !std::isfinite(maxConeAngle) || !std::isfinite(maxTwistAngle))
        return;
    const btVector3 axis = newton::vec3(pin);
    // A pin of almost no length has no direction to normalize, so the old limits stay.
    if (!(axis.length2() > SIMD_EPSILON)) return;
    NJoint::from(ball)->setConeLimits(axis, maxConeAngle, maxTwistAngle);
}

void NewtonJointSetCollisionState(const NewtonJoint* joint, int state) {
    if (!joint) return;
    try {
        NJoint::from(joint)->setCollision(state != 0);
    } catch (const std::bad_alloc&) {
    }
}

int NewtonJointGetCollisionState(const NewtonJoint* joint) {
    return joint && NJoint::from(joint)->collision() ? 1 : 0;
}

void NewtonJointSetStiffness(const NewtonJoint* joint, dFloat state) {
    if (joint) NJoint::from(joint)->setStiffness(state);
}

// Returns the clamped value, which can differ from the one passed in.
dFloat NewtonJointGetStiffness(const NewtonJoint* joint) { return joint ? NJoint::from(joint)->stiffness() : 0; }

void NewtonDestroyJoint(const NewtonWorld* world, const NewtonJoint* joint) {
    (void)world;  // the joint knows its world
    if (joint) delete NJoint::from(joint);
}

}  // extern "C"
