#include "NSolver.h"

#include <emmintrin.h>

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

// Bullet's rows in SSE2, for the builds in which Bullet leaves out its own SIMD rows (all but Visual C++ and
// Apple's). The same operations in the same order as Bullet's scalar rows, so the same bits come out: a dot
// product adds x, y and z in turn, an impulse is scaled component by component as internalApplyImpulse does
// it. The fourth lane of the bodies' velocities is left as it was.
inline __m128 load(const btVector3& v) { return _mm_loadu_ps(v.m_floats); }
inline void store(btVector3& v, __m128 x) { _mm_storeu_ps(v.m_floats, x); }

inline float dot3(__m128 a, __m128 b) {
    const __m128 p = _mm_mul_ps(a, b);
    const __m128 xy = _mm_add_ss(p, _mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 1, 1, 1)));
    return _mm_cvtss_f32(_mm_add_ss(xy, _mm_shuffle_ps(p, p, _MM_SHUFFLE(2, 2, 2, 2))));
}

// What a row asks of its bodies' velocities before clamping.
[[gnu::always_inline]] inline btScalar rowDelta(const btSolverBody& a, const btSolverBody& b,
                                                const btSolverConstraint& c) {
    btScalar delta = c.m_rhs - btScalar(c.m_appliedImpulse) * c.m_cfm;
    const btScalar v1 = dot3(load(c.m_contactNormal1), load(a.m_deltaLinearVelocity)) +
                        dot3(load(c.m_relpos1CrossNormal), load(a.m_deltaAngularVelocity));
    const btScalar v2 = dot3(load(c.m_contactNormal2), load(b.m_deltaLinearVelocity)) +
                        dot3(load(c.m_relpos2CrossNormal), load(b.m_deltaAngularVelocity));
    delta -= v1 * c.m_jacDiagABInv;
    delta -= v2 * c.m_jacDiagABInv;
    return delta;
}

// btSolverBody::internalApplyImpulse.
[[gnu::always_inline]] inline void applyImpulse(btSolverBody& body, const btVector3& normal, const btVector3& angular,
                                                btScalar impulse) {
    if (!body.m_originalBody) return;
    const __m128 xyz = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
    const __m128 m = _mm_set1_ps(impulse);
    const __m128 linear =
        _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(load(normal), load(body.m_invMass)), m), load(body.m_linearFactor));
    const __m128 turn = _mm_mul_ps(load(angular), _mm_mul_ps(m, load(body.m_angularFactor)));
    store(body.m_deltaLinearVelocity, _mm_add_ps(load(body.m_deltaLinearVelocity), _mm_and_ps(linear, xyz)));
    store(body.m_deltaAngularVelocity, _mm_add_ps(load(body.m_deltaAngularVelocity), _mm_and_ps(turn, xyz)));
}

// A row clamped to its bounds, and its residual. Contacts are bounded below only; joints and friction on both
// sides.
template <bool kBothSides>
[[gnu::always_inline]] inline btScalar resolveRow(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
    btScalar delta = rowDelta(a, b, c);
    const btScalar sum = btScalar(c.m_appliedImpulse) + delta;
    if (sum < c.m_lowerLimit) {
        delta = c.m_lowerLimit - c.m_appliedImpulse;
        c.m_appliedImpulse = c.m_lowerLimit;
    } else if (kBothSides && sum > c.m_upperLimit) {
        delta = c.m_upperLimit - c.m_appliedImpulse;
        c.m_appliedImpulse = c.m_upperLimit;
    } else {
        c.m_appliedImpulse = sum;
    }
    applyImpulse(a, c.m_contactNormal1, c.m_angularComponentA, delta);
    applyImpulse(b, c.m_contactNormal2, c.m_angularComponentB, delta);
    return delta * (1. / c.m_jacDiagABInv);
}

btScalar resolveRowGeneric(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
    return resolveRow<true>(a, b, c);
}

btScalar resolveRowLowerLimit(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
    return resolveRow<false>(a, b, c);
}

}  // namespace

btScalar NSolver::solveGroupCacheFriendlySetup(btCollisionObject** bodies, int numBodies,
                                               btPersistentManifold** manifolds, int numManifolds,
                                               btTypedConstraint** constraints, int numConstraints,
                                               const btContactSolverInfo& info, btIDebugDraw* debug) {
    const btScalar r = btSequentialImpulseConstraintSolver::solveGroupCacheFriendlySetup(
        bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, debug);
    // Bullet picks its rows here whenever the solver mode changes.
    m_resolveSingleConstraintRowGeneric = &resolveRowGeneric;
    m_resolveSingleConstraintRowLowerLimit = &resolveRowLowerLimit;
    return r;
}

btScalar NSolver::solveSingleIteration(int iteration, btCollisionObject** bodies, int numBodies,
                                       btPersistentManifold** manifolds, int numManifolds,
                                       btTypedConstraint** constraints, int numConstraints,
                                       const btContactSolverInfo& info, btIDebugDraw* debug) {
    if (info.m_solverMode & (SOLVER_RANDMIZE_ORDER | SOLVER_INTERLEAVE_CONTACT_AND_FRICTION_CONSTRAINTS))
        return btSequentialImpulseConstraintSolver::solveSingleIteration(
            iteration, bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, debug);
    btScalar residual = 0;
    auto bodyA = [&](const btSolverConstraint& c) -> btSolverBody& { return m_tmpSolverBodyPool[c.m_solverBodyIdA]; };
    auto bodyB = [&](const btSolverConstraint& c) -> btSolverBody& { return m_tmpSolverBodyPool[c.m_solverBodyIdB]; };
    for (int j = 0; j < m_tmpSolverNonContactConstraintPool.size(); ++j) {
        btSolverConstraint& c = m_tmpSolverNonContactConstraintPool[m_orderNonContactConstraintPool[j]];
        if (iteration < c.m_overrideNumSolverIterations) {
            const btScalar r = resolveRow<true>(bodyA(c), bodyB(c), c);
            residual = btMax(residual, r * r);
        }
    }
    if (iteration >= info.m_numIterations) return residual;
    for (int j = 0; j < numConstraints; ++j) {
        if (!constraints[j]->isEnabled()) continue;
        const int a = getOrInitSolverBody(constraints[j]->getRigidBodyA(), info.m_timeStep);
        const int b = getOrInitSolverBody(constraints[j]->getRigidBodyB(), info.m_timeStep);
        constraints[j]->solveConstraintObsolete(m_tmpSolverBodyPool[a], m_tmpSolverBodyPool[b], info.m_timeStep);
    }
    for (int j = 0; j < m_tmpSolverContactConstraintPool.size(); ++j) {
        const btSolverConstraint& c = m_tmpSolverContactConstraintPool[m_orderTmpConstraintPool[j]];
        const btScalar r = resolveRow<false>(bodyA(c), bodyB(c), c);
        residual = btMax(residual, r * r);
    }
    for (int j = 0; j < m_tmpSolverContactFrictionConstraintPool.size(); ++j) {
        btSolverConstraint& c = m_tmpSolverContactFrictionConstraintPool[m_orderFrictionConstraintPool[j]];
        const btScalar total = m_tmpSolverContactConstraintPool[c.m_frictionIndex].m_appliedImpulse;
        if (total > 0) {
            c.m_lowerLimit = -(c.m_friction * total);
            c.m_upperLimit = c.m_friction * total;
            const btScalar r = resolveRow<true>(bodyA(c), bodyB(c), c);
            residual = btMax(residual, r * r);
        }
    }
    for (int j = 0; j < m_tmpSolverContactRollingFrictionConstraintPool.size(); ++j) {
        btSolverConstraint& c = m_tmpSolverContactRollingFrictionConstraintPool[j];
        const btScalar total = m_tmpSolverContactConstraintPool[c.m_frictionIndex].m_appliedImpulse;
        if (total > 0) {
            const btScalar magnitude = std::min(c.m_friction * total, c.m_friction);
            c.m_lowerLimit = -magnitude;
            c.m_upperLimit = magnitude;
            const btScalar r = resolveRow<true>(bodyA(c), bodyB(c), c);
            residual = btMax(residual, r * r);
        }
    }
    return residual;
}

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
    const btScalar fps = 1 / info.m_timeStep;
    int row = 0;
    for (int i = 0; i < numConstraints; ++i) {
        const int rows = m_tmpConstraintSizesPool[i].m_numConstraintRows;
        if (NJoint* joint = jointOf(constraints[i])) {
            // After the pivot's three rows, the limits' (the swing's first). Bullet gave each the velocity that
            // undoes its error, the error counted from where the row starts, a margin before the limit.
            const btScalar bias = joint->constraint()->getBiasFactor();
            bool swing = joint->activeLimits() & 1;
            for (int j = kPivotRows; j < rows; ++j) {
                btSolverConstraint& c = m_tmpSolverNonContactConstraintPool[row + j];
                const btScalar velocityPart =
                    -rowVelocity(c, m_tmpSolverBodyPool[c.m_solverBodyIdA], m_tmpSolverBodyPool[c.m_solverBodyIdB]) *
                    c.m_jacDiagABInv;
                const btScalar error = c.m_rhs - velocityPart;
                // A cone too narrow for Bullet's cone test holds the child's axis on rows that push both ways:
                // their error goes to the recovery pass as it is.
                const bool oneWay = !(c.m_lowerLimit < 0 && c.m_upperLimit > 0) && bias > 0;
                // The impulse that takes the child to the limit itself in one sub-step: negative short of it.
                const btScalar toLimit =
                    oneWay ? error / bias - joint->limitMargin(swing ? 1 : 2) * fps * c.m_jacDiagABInv : 0;
                if (!oneWay) {
                    c.m_rhsPenetration = error * turnScale;
                    c.m_rhs = velocityPart;
                } else if (toLimit > 0) {
                    // Past the limit: the approach stops, the error goes to the recovery pass.
                    c.m_rhsPenetration = bias * toLimit * turnScale;
                    c.m_rhs = velocityPart;
                } else {
                    // Short of it: the child may go on as far as the limit in this sub-step, no further.
                    c.m_rhsPenetration = 0;
                    c.m_rhs = velocityPart + toLimit;
                }
                swing = false;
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
            resolveRow<true>(m_tmpSolverBodyPool[c.m_solverBodyIdA], m_tmpSolverBodyPool[c.m_solverBodyIdB], c);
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
