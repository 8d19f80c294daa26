// The layer's constraint solver: Bullet's sequential impulses with two changes for joints. A joint's
// impulses are carried from one sub-step to the next, as Bullet carries the contacts', and the joints get
// a few passes of their own after the shared ones. Started from nothing, ten shared passes leave part of a
// loaded joint's work undone every sub-step (a limb lying on the floor or on another body, a chain holding a
// load): the joint sags by millimetres, its error correction pushes the bodies back, and jointed bodies at
// rest tremble and never sleep. Carried and finished this way, the joint holds its pivot to hundredths of
// a millimetre.
//
// The joints' limits undo their error as the contacts undo a penetration: the error goes into the
// bodies' positions in Bullet's recovery pass, not into their velocities. Bullet's own limit rows ask for
// the velocity that closes the error in one sub-step, and the body keeps it afterwards: a limb at its cone
// or twist limit, pressed there by a contact, bounces off the limit every sub-step and never sleeps. A limit's
// row starts a margin before the limit (NJoint's kLimitReach), where it lets the child move on as far as the
// limit within the sub-step and no further, so the row of a limb resting against its limit stays in the solver.
#pragma once

#include <btBulletDynamicsCommon.h>

namespace newton {

// Bullet's user constraint type of the layer's joints (NJoint), whose user pointer is the joint.
constexpr int kLayerJointType = 0x4e4a;
// The most solver rows a joint has (three for the pivot, the rest for its limits).
constexpr int kMaxJointRows = 6;
// A joint's rows: the pivot's come first.
constexpr int kPivotRows = 3;
// The joints' own passes after the shared ones.
constexpr int kJointEndPasses = 3;

// What a joint keeps of its rows from one sub-step to the next.
struct JointImpulses {
    btScalar impulse[kMaxJointRows] = {};
    int rows = 0;    // rows solved in the last sub-step; 0: the next starts from nothing
    int limits = 0;  // which limits those rows held (NJoint::activeLimits)
};

class NSolver : public btSequentialImpulseConstraintSolver {
protected:
    // Overrides btSequentialImpulseConstraintSolver::solveGroupCacheFriendlySetup: Bullet's set-up, then the
    // layer's SSE2 rows in place of Bullet's scalar ones (the same arithmetic, four lanes at a time).
    btScalar solveGroupCacheFriendlySetup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                                          int numManifolds, btTypedConstraint** constraints, int numConstraints,
                                          const btContactSolverInfo& info, btIDebugDraw* debug) override;
    // Overrides btSequentialImpulseConstraintSolver::solveSingleIteration: Bullet's pass in Bullet's order with
    // the rows above called in place, for the solver modes the layer uses (others go to Bullet's).
    btScalar solveSingleIteration(int iteration, btCollisionObject** bodies, int numBodies,
                                  btPersistentManifold** manifolds, int numManifolds, btTypedConstraint** constraints,
                                  int numConstraints, const btContactSolverInfo& info, btIDebugDraw* debug) override;
    // Overrides btSequentialImpulseConstraintSolver::convertJoints: after Bullet's rows, applies the last
    // sub-step's impulses to the pivot's rows, and to the limits' rows while the same limits hold.
    void convertJoints(btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info) override;
    // Overrides btSequentialImpulseConstraintSolver::solveGroupCacheFriendlySplitImpulseIterations: Bullet's
    // recovery passes for the contacts, then as many for the joints' limits.
    void solveGroupCacheFriendlySplitImpulseIterations(btCollisionObject** bodies, int numBodies,
                                                       btPersistentManifold** manifolds, int numManifolds,
                                                       btTypedConstraint** constraints, int numConstraints,
                                                       const btContactSolverInfo& info, btIDebugDraw* debug) override;
    // Overrides btSequentialImpulseConstraintSolver::solveGroupCacheFriendlyIterations: Bullet's passes, then
    // the joints' own.
    btScalar solveGroupCacheFriendlyIterations(btCollisionObject** bodies, int numBodies,
                                               btPersistentManifold** manifolds, int numManifolds,
                                               btTypedConstraint** constraints, int numConstraints,
                                               const btContactSolverInfo& info, btIDebugDraw* debug) override;
    // Overrides btSequentialImpulseConstraintSolver::solveGroupCacheFriendlyFinish: keeps the joints'
    // impulses for the next sub-step.
    btScalar solveGroupCacheFriendlyFinish(btCollisionObject** bodies, int numBodies,
                                           const btContactSolverInfo& info) override;

private:
    // Moves the error of the layer joints' limit rows out of their velocity target into their recovery
    // target, and lists those rows for the recovery passes.
    void splitLimitRows(btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info);

    btAlignedObjectArray<int> m_limitRows;  // rows of m_tmpSolverNonContactConstraintPool
};

}  // namespace newton
