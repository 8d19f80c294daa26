// The layer's rigid body behind NewtonBody. Newton's matrix is the body origin, Bullet's transform the centre
// of mass: the body keeps its local centre of mass and its shape sits shifted by minus that point.
#pragma once

#include <btBulletDynamicsCommon.h>

#include "Memory.h"
#include "Newton.h"

struct NewtonBody {};

namespace newton {

class NWorld;
class NShape;
class NJoint;

// Mass limits: below kMinMass a body is static; the dynamics clamp the inertia to [kMinInertia, kMaxInertia]
// times the mass.
constexpr btScalar kMinMass = btScalar(0.001);
constexpr btScalar kMinInertia = btScalar(0.001);
constexpr btScalar kMaxInertia = 100;
// Default damping of a new body; each sub-step the velocities lose kDampingRate x damping of themselves.
constexpr btScalar kDefaultDamping = btScalar(0.1045);
constexpr btScalar kDampingRate = btScalar(0.02);
// Sleeping: a body is calm at a level while its speed and spin (m/s, rad/s) stay within the level's limits,
// and it sleeps once it has been calm at some level for more sub-steps than that level asks. The first levels
// (`steady`) ask too that its velocities change by at most accel (m/s^2, rad/s^2) in every sub-step: a body at
// the turning point of a swing or a bob is slow but not calm; the first of them sleeps a body that is all but
// still at once, the next waits some sub-steps. The looser levels ask instead that the body has moved and
// turned by at most kSleepDrift and kSleepTurn since it became calm, or that its velocities still change by
// at most accel: a swing or bob wider than that never sleeps, while the tremble of a jointed body resting on
// the floor does, and so does a limb creeping steadily along its limit or on another body. At every level a
// calm ends once the speed or spin has risen by kSleepRise above the slowest it was in it, unless the body
// trembles in place: past a turning point, or as a figure balanced on its limbs begins to tip over, a body
// speeds up again, however gently. (A body creeping at a steady speed still sleeps, whatever it creeps towards,
// except while its island still falls: while the island's centre of mass sinks along the forces applied to it by
// kSleepFall m/s or more, every level holds the body for at least kSleepFallSteps. A limb creeping along its limit
// or on another body moves the island's centre of mass all but not at all, a figure tipping over on its limbs
// lowers it.)
struct SleepLevel {
    btScalar speed;
    btScalar spin;
    int steps;
    bool steady;
};
constexpr SleepLevel kSleepLevels[] = {
    {btScalar(0.005), btScalar(0.005), 0, true},
    {btScalar(0.032), btScalar(0.032), 10, true},
    {btScalar(0.05), btScalar(0.05), 20, false},
    {btScalar(0.08), btScalar(0.08), 80, false},
    {btScalar(0.12), btScalar(0.12), 300, false},
};
constexpr btScalar kSleepAccel = btScalar(0.1);
constexpr btScalar kSleepDrift = btScalar(0.002);
constexpr btScalar kSleepTurn = btScalar(0.02);
constexpr btScalar kSleepRise = btScalar(0.005);
constexpr btScalar kSleepFall = btScalar(0.0002);
constexpr int kSleepFallSteps = 300;
constexpr int kSleepLevelCount = static_cast<int>(sizeof(kSleepLevels) / sizeof(kSleepLevels[0]));
// Continuous collision: motion threshold and swept sphere as fractions of the body's smallest extent.
constexpr btScalar kCcdMotionFraction = btScalar(0.5);
constexpr btScalar kCcdSphereFraction = btScalar(0.4);

class NBody : public NewtonBody, public LayerObject {
public:
    // A static body of shape at the body-origin matrix m; throws std::bad_alloc.
    NBody(NWorld* world, NShape* shape, const btTransform& m);
    ~NBody();
    NBody(const NBody&) = delete;
    NBody& operator=(const NBody&) = delete;

    static NBody* from(const NewtonBody* b) { return static_cast<NBody*>(const_cast<NewtonBody*>(b)); }
    static NBody* from(const btCollisionObject* o) { return static_cast<NBody*>(o->getUserPointer()); }

    NWorld* world() const { return m_world; }
    btRigidBody* rigid() { return &m_rigid; }
    NShape* shape() const { return m_shape; }
    // Whether the body's shape can roll on a point contact (a sphere, capsule, cylinder or cone).
    bool isRound() const;
    bool isStatic() const { return m_mass <= 0; }
    bool isAwake() const { return !isStatic() && m_rigid.isActive() && !m_destroyed; }

    btTransform matrix() const;
    void setMatrix(const btTransform& m);
    void setCentreOfMass(const btVector3& com);
    void setMassMatrix(btScalar mass, btScalar ixx, btScalar iyy, btScalar izz);
    void getMassMatrix(btScalar& mass, btScalar& ixx, btScalar& iyy, btScalar& izz) const;
    void setCollision(NShape* shape);
    void setLinearDamping(btScalar d);
    void setAngularDamping(const btVector3& d);
    void setContinuousCollision(bool on);
    void setFreeze(bool frozen);
    bool frozen() const { return m_frozen; }
    int sleepState() const;
    void addPointVelocity(const btVector3& dv, const btVector3& point);
    // Velocities take effect and wake the body at the next update.
    void setVelocity(const btVector3& v);
    void setOmega(const btVector3& w);

    // Stepping, driven by the world.
    void beginSubStep(btScalar dt);
    // islandFall: how fast, in m/s, the centre of mass of the body's island sinks along the forces applied to it.
    void endSubStep(btScalar dt, btScalar islandFall);
    void markStepped(unsigned generation) { m_steppedGeneration = generation; }
    void wakeIfPending();
    void leaveWorld();
    bool outOfWorld() const { return m_outOfWorld; }
    void aabb(btVector3& lo, btVector3& hi) const;

    void* userData = nullptr;
    NewtonApplyForceAndTorque forceCallback = nullptr;
    int materialGroup = 0;
    btVector3 force{0, 0, 0};   // this sub-step's net force and torque, set from the force callback
    btVector3 torque{0, 0, 0};
    size_t worldIndex = 0;      // position in the world's body list
    LayerVector<NJoint*> joints;  // the joints holding this body (NJoint.h); they go before the body
    bool destroyed() const { return m_destroyed; }
    void markDestroyed() { m_destroyed = true; }

private:
    void rebuildShape();
    void reinsert();
    void updateAabb();
    int filterGroup() const;
    int filterMask() const;

    NWorld* m_world;
    NShape* m_shape;
    btCompoundShape* m_compound = nullptr;  // when the shape needs placing inside the body
    btRigidBody m_rigid;
    btVector3 m_com{0, 0, 0};
    btScalar m_mass = 0, m_ixx = 0, m_iyy = 0, m_izz = 0;  // as given (zero while static)
    btScalar m_linearDamping = kDefaultDamping;
    btVector3 m_angularDamping{kDefaultDamping, kDefaultDamping, kDefaultDamping};
    btVector3 m_prevVelocity{0, 0, 0};
    btVector3 m_prevOmega{0, 0, 0};
    btVector3 m_prevPosition{0, 0, 0};  // centre of mass after the last sub-step
    int m_calmSteps[kSleepLevelCount] = {};  // sub-steps in a row calm at each sleep level
    btTransform m_calmFrom[kSleepLevelCount];  // the pose in which each level's calm began
    btScalar m_calmSpeed[kSleepLevelCount] = {};  // the slowest speed and spin in each level's calm
    btScalar m_calmSpin[kSleepLevelCount] = {};
    unsigned m_createdGeneration;
    unsigned m_steppedGeneration;
    bool m_frozen = false;
    bool m_outOfWorld = false;
    bool m_ccd = false;
    bool m_wakePending = false;
    bool m_destroyed = false;
};

}  // namespace newton
