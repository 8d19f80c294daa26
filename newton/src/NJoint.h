// The layer's ball and socket joint behind NewtonJoint: a Bullet cone-twist constraint between a child body and a
// parent body (or the world). Its frames are kept relative to each body's origin, so a change of a body's centre
// of mass moves nothing; every body lists its joints, which die with it.
#pragma once

#include <btBulletDynamicsCommon.h>

#include "Memory.h"
#include "NContactJoint.h"
#include "NSolver.h"

namespace newton {

class NBody;
class NWorld;

// Stiffness of a new joint, and the share of the joint's position error that a stiffness of 1 corrects per
// sub-step.
constexpr btScalar kDefaultJointStiffness = btScalar(0.9);
constexpr btScalar kJointErpAtFullStiffness = btScalar(0.25);
// A swing or twist span this wide never binds (both angles stay within pi): the motion is free.
constexpr btScalar kFreeSpan = btScalar(4);
// A limit's row is in the solver from this share of its span on (Bullet's limit softness), and lets the child
// move on up to the limit itself within a sub-step (NSolver). A row that came only once the limit was passed
// would come and go with a limb resting against it: pushed back inside, the limb is free for a sub-step, falls
// against the limit again and overshoots it.
constexpr btScalar kLimitReach = btScalar(0.9);

class NJoint : public NewtonJoint, public LayerObject {
public:
    // A ball joint of child to parent (NULL: the world) at the global point pivot; throws std::bad_alloc.
    NJoint(NWorld* world, NBody* child, NBody* parent, const btVector3& pivot);
    ~NJoint();
    NJoint(const NJoint&) = delete;
    NJoint& operator=(const NJoint&) = delete;

    static NJoint* from(const NewtonJoint* j) { return static_cast<NJoint*>(const_cast<NewtonJoint*>(j)); }

    NBody* child() const { return m_child; }
    NBody* parent() const { return m_parent; }
    btConeTwistConstraint* constraint() { return &m_constraint; }

    // Cone about the global axis pin, fixed in the parent's frame; zero angles leave the motion free.
    void setConeLimits(const btVector3& pin, btScalar cone, btScalar twist);
    void setCollision(bool collide);
    bool collision() const { return m_collide; }
    void setStiffness(btScalar stiffness);
    btScalar stiffness() const { return m_stiffness; }
    btScalar coneLimit() const { return m_cone; }
    btScalar twistLimit() const { return m_twist; }

    // Bits of the limits the constraint enforces in this sub-step (1 swing, 2 twist).
    int activeLimits() {
        return (m_constraint.getSolveSwingLimit() ? 1 : 0) | (m_constraint.getSolveTwistLimit() ? 2 : 0);
    }
    // How far before the swing (limit bit 1) or twist (bit 2) limit its row starts, in radians; 0 for a limit
    // whose row holds no angle of its own (a cone too narrow for Bullet's cone test).
    btScalar limitMargin(int limit) const;
    // The constraint's impulses of the last sub-step (NSolver).
    JointImpulses impulses;

    // Bullet's frames follow the bodies' centres of mass.
    void rebase();
    // Destroys every joint of body (before the body goes).
    static void destroyAllOf(NBody* body);
    // Called when body's centre of mass moved.
    static void rebaseAllOf(NBody* body);

private:
    void attach();
    void detach();

    NWorld* m_world;
    NBody* m_child;
    NBody* m_parent;
    btConeTwistConstraint m_constraint;
    btTransform m_frameChild;   // joint frame relative to the child's origin
    btTransform m_frameParent;  // relative to the parent's origin, or global without a parent
    btScalar m_stiffness = kDefaultJointStiffness;
    btScalar m_cone = 0, m_twist = 0;
    bool m_collide = false;
    bool m_attached = false;
};

}  // namespace newton
