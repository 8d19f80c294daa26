#include "NSolver.h"

#include <algorithm>

#include "NJoint.h"

namespace newton {
namespace {

NJoint* jointOf(const btTypedConstraint* constraint) {
    if (constraint->getUserConstraintType() != kLayerJointType) return nullptr;
    return static_cast<NJoint*>(const_cast<btTypedConstraint*>(constraint)->getUserConstraintPtr());
}

}  // namespace

void NSolver::convertJoints(btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info) {
    btSequentialImpulseConstraintSolver::convertJoints(constraints, numConstraints, info);
    if (!(info.m_solverMode & SOLVER_USE_WARMSTARTING)) return;
    int row = 0;
    for (int i = 0; i < numConstraints; ++i) {
        const int rows = m_tmpConstraintSizesPool[i].m_numConstraintRows;
        NJoint* joint = jointOf(constraints[i]);
        if (joint && joint->impulses.rows > 0 && rows <= kMaxJointRows) {
            const JointImpulses& kept = joint->impulses;
            // The pivot's three rows come first, the limits' after them as the limits hold now.
            const int carried = rows == kept.rows && joint->activeLimits() == kept.limits ? rows : std::min(rows, 3);
            for (int j = 0; j < carried; ++j) {
                btSolverConstraint& c = m_tmpSolverNonContactConstraintPool[row + j];
                const btScalar impulse =
                    std::min(c.m_upperLimit, std::max(c.m_lowerLimit, kept.impulse[j] * info.m_warmstartingFactor));
                c.m_appliedImpulse = impulse;
                btSolverBody& a = m_tmpSolverBodyPool[c.m_solverBodyIdA];
                btSolverBody& b = m_tmpSolverBodyPool[c.m_solverBodyIdB];
                a.internalApplyImpulse(c.m_contactNormal1 * a.internalGetInvMass(), c.m_angularComponentA, impulse);
                b.internalApplyImpulse(c.m_contactNormal2 * b.internalGetInvMass(), c.m_angularComponentB, impulse);
            }
        }
        row += rows;
    }
}

btScalar NSolver::solveGroupCacheFriendlyIterations(btCollisionObject** bodies, int numBodies,
                                                    btPersistentManifold** manifolds, int numManifolds,
                                                    btTypedConstraint** constraints, int numConstraints,
                                                    const btContactSolverInfo& info, btIDebugDraw* debug) {
    const btScalar residual = btSequentialImpulseConstraintSolver::solveGroupCacheFriendlyIterations(
        bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, debug);
    for (int pass = 0; pass < kJointEndPasses; ++pass) {
        for (int j = 0; j < m_tmpSolverNonContactConstraintPool.size(); ++j) {
            btSolverConstraint& c = m_tmpSolverNonContactConstraintPool[j];
            resolveSingleConstraintRowGeneric(m_tmpSolverBodyPool[c.m_solverBodyIdA],
                                              m_tmpSolverBodyPool[c.m_solverBodyIdB], c);
        }
    }
    return residual;
}

btScalar NSolver::solveGroupCacheFriendlyFinish(btCollisionObject** bodies, int numBodies,
                                                const btContactSolverInfo& info) {
    // A constraint's rows lie together, in the order it gave them.
    const int count = m_tmpSolverNonContactConstraintPool.size();
    for (int row = 0; row < count;) {
        const void* owner = m_tmpSolverNonContactConstraintPool[row].m_originalContactPoint;
        int end = row + 1;
        while (end < count && m_tmpSolverNonContactConstraintPool[end].m_originalContactPoint == owner) ++end;
        if (NJoint* joint = jointOf(static_cast<const btTypedConstraint*>(owner))) {
            JointImpulses& kept = joint->impulses;
            kept.rows = end - row <= kMaxJointRows ? end - row : 0;
            kept.limits = joint->activeLimits();
            for (int j = 0; j < kept.rows; ++j)
                kept.impulse[j] = m_tmpSolverNonContactConstraintPool[row + j].m_appliedImpulse;
        }
        row = end;
    }
    return btSequentialImpulseConstraintSolver::solveGroupCacheFriendlyFinish(bodies, numBodies, info);
}

}  // namespace newton
