#include "NSolver.h"

#include <algorithm>

#include "NJoint.h"

namespace newton {
namespace {

NJoint* jointOf(const btTypedConstraint* constraint) {
    if (constraint->getUserConstraintType() != kLayerJointType) return nullptr;
    return static_cast<NJoint*>(const_cast<btTypedConstraint*>(constraint)->getUserConstraintPtr());
}

// The velocity a row's bodies have along it as the step starts (Bullet's rel_vel, forces of the step included).
btScalar rowVelocity(const btSolverConstraint& c, const btSolverBody& a, const btSolverBody& b) {
    return c.m_contactNormal1.dot(a.m_linearVelocity + a.m_externalForceImpulse) +
           c.m_relpos1CrossNormal.dot(a.m_angularVelocity + a.m_externalTorqueImpulse) +
           c.m_contactNormal2.dot(b.m_linearVelocity + b.m_externalForceImpulse) +
           c.m_relpos2CrossNormal.dot(b.m_angularVelocity + b.m_externalTorqueImpulse);
}

}  // namespace

void NSolver::convertJoints(btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info) {
    btSequentialImpulseConstraintSolver::convertJoints(constraints, numConstraints, info);
    splitLimitRows(constraints, numConstraints, info);
    if (!(info.m_solverMode & SOLVER_USE_WARMSTARTING)) return;
    int row = 0;
    for (int i = 0; i < numConstraints; ++i) {
        const int rows = m_tmpConstraintSizesPool[i].m_numConstraintRows;
        NJoint* joint = jointOf(constraints[i]);
        if (joint && joint->impulses.rows > 0 && rows <= kMaxJointRows) {
            const JointImpulses& kept = joint->impulses;
            // The pivot's three rows come first, the limits' after them as the limits hold now.
            const int carried = rows == kept.rows && joint->activeLimits() == kept.limits ? rows : std::min(rows, kPivotRows);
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

void NSolver::splitLimitRows(btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info) {
    m_limitRows.resize(0);
    if (!info.m_splitImpulse || !(info.m_splitImpulseTurnErp > 0)) return;
    // Bullet moves a body by a share of its turn recovery only; the limits' rows ask for the whole of theirs.
    const btScalar turnScale = 1 / info.m_splitImpulseTurnErp;
    int row = 0;
    for (int i = 0; i < numConstraints; ++i) {
        const int rows = m_tmpConstraintSizesPool[i].m_numConstraintRows;
        if (jointOf(constraints[i])) {
            // After the pivot's three rows, the limits'. Bullet gave each the velocity that undoes its
            // error: the velocity part stays, the error goes to the recovery pass.
            for (int j = kPivotRows; j < rows; ++j) {
                btSolverConstraint& c = m_tmpSolverNonContactConstraintPool[row + j];
                const btScalar velocityPart =
                    -rowVelocity(c, m_tmpSolverBodyPool[c.m_solverBodyIdA], m_tmpSolverBodyPool[c.m_solverBodyIdB]) *
                    c.m_jacDiagABInv;
                c.m_rhsPenetration = (c.m_rhs - velocityPart) * turnScale;
                c.m_rhs = velocityPart;
                c.m_appliedPushImpulse = 0;
                m_limitRows.push_back(row + j);
            }
        }
        row += rows;
    }
}

void NSolver::solveGroupCacheFriendlySplitImpulseIterations(btCollisionObject** bodies, int numBodies,
                                                            btPersistentManifold** manifolds, int numManifolds,
                                                            btTypedConstraint** constraints, int numConstraints,
                                                            const btContactSolverInfo& info, btIDebugDraw* debug) {
    btSequentialImpulseConstraintSolver::solveGroupCacheFriendlySplitImpulseIterations(
        bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, debug);
    for (int pass = 0; pass < info.m_numIterations; ++pass) {
        for (int k = 0; k < m_limitRows.size(); ++k) {
            btSolverConstraint& c = m_tmpSolverNonContactConstraintPool[m_limitRows[k]];
            btSolverBody& a = m_tmpSolverBodyPool[c.m_solverBodyIdA];
            btSolverBody& b = m_tmpSolverBodyPool[c.m_solverBodyIdB];
            btScalar delta = c.m_rhsPenetration - c.m_appliedPushImpulse * c.m_cfm;
            delta -= (c.m_contactNormal1.dot(a.internalGetPushVelocity()) +
                      c.m_relpos1CrossNormal.dot(a.internalGetTurnVelocity())) *
                     c.m_jacDiagABInv;
            delta -= (c.m_contactNormal2.dot(b.internalGetPushVelocity()) +
                      c.m_relpos2CrossNormal.dot(b.internalGetTurnVelocity())) *
                     c.m_jacDiagABInv;
            // A limit pushes one way only: either bound may be the open one (the twist's lower side).
            const btScalar sum = std::min(c.m_upperLimit, std::max(c.m_lowerLimit, c.m_appliedPushImpulse + delta));
            delta = sum - c.m_appliedPushImpulse;
            c.m_appliedPushImpulse = sum;
            a.internalApplyPushImpulse(c.m_contactNormal1 * a.internalGetInvMass(), c.m_angularComponentA, delta);
            b.internalApplyPushImpulse(c.m_contactNormal2 * b.internalGetInvMass(), c.m_angularComponentB, delta);
        }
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
