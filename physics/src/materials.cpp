// Material groups, pair defaults, the pair filters and the contact callback.
#include "materials.h"

#include "module.h"
#include "physics.h"
#include "world.h"

// Decides which bodies may collide, how their surfaces behave and who hears of a contact.
// Physics_SetupMaterials binds friction, a filter and the contact callback to each pairing of the
// two groups; it needs g_world to exist and has to run before a ragdoll bone's body takes
// g_ragdollMaterial. Newton then asks the filter about bodies whose bounds overlap, and
// Physics_ContactsProcess hands the touches of admitted pairs to the host.
int g_defaultMaterial = 0;
int g_ragdollMaterial = 0;

namespace {

PhysicsActor* entityOf(const NewtonBody* body)
{
    return static_cast<PhysicsActor*>(NewtonBodyGetUserData(body));
}

void setPair(int id0, int id1, float staticFriction, float kineticFriction, NewtonOnAABBOverlap filter)
{
    NewtonMaterialSetDefaultCollidable(g_world, id0, id1, 1);
    NewtonMaterialSetDefaultElasticity(g_world, id0, id1, MATERIAL_ELASTICITY);
    NewtonMaterialSetDefaultSoftness(g_world, id0, id1, MATERIAL_SOFTNESS);
    NewtonMaterialSetDefaultFriction(g_world, id0, id1, staticFriction, kineticFriction);
    NewtonMaterialSetCollisionCallback(g_world, id0, id1, nullptr, filter, Physics_ContactsProcess);
}

// Whether `other` keeps ragdolls off: its flags against the mask its pose hold selects.
bool blocksRagdolls(const PhysicsActor* other)
{
    // The mask follows the pose hold of `other`, not of the ragdoll, so the same flags can block
    // in one state and let through in the other.
    const int mask = other->poseHold != 0 ? RAGDOLL_MASK_POSE_HELD : RAGDOLL_MASK_FREE;
    return (other->flags & mask) != 0;
}

bool isRagdoll(const PhysicsActor* entity)
{
    return (entity->physicsState & PHYSICS_STATE_RAGDOLL) != 0;
}

}  // namespace

void Physics_SetupMaterials()
{
    g_defaultMaterial = NewtonMaterialGetDefaultGroupID(g_world);
    g_ragdollMaterial = NewtonMaterialCreateGroupID(g_world);
    const int d = g_defaultMaterial, r = g_ragdollMaterial;
    setPair(d, d, MATERIAL_STATIC_FRICTION, MATERIAL_KINETIC_FRICTION, Physics_AABBOverlapDefault);
    setPair(d, r, MATERIAL_RAGDOLL_STATIC_FRICTION, MATERIAL_RAGDOLL_KINETIC_FRICTION,
            Physics_AABBOverlapRagdoll);
    setPair(r, d, MATERIAL_RAGDOLL_STATIC_FRICTION, MATERIAL_RAGDOLL_KINETIC_FRICTION,
            Physics_AABBOverlapRagdoll);
    setPair(r, r, MATERIAL_RAGDOLL_STATIC_FRICTION, MATERIAL_RAGDOLL_KINETIC_FRICTION,
            Physics_AABBOverlapRagdoll);
}

int Physics_AABBOverlapDefault(const NewtonMaterial* material, const NewtonBody* body0,
                               const NewtonBody* body1, int threadIndex)
{
    (void)material, (void)threadIndex;
    PhysicsActor* e0 = entityOf(body0);
    PhysicsActor* e1 = entityOf(body1);
    if (!e0 || !e1)
        return 1;
    if (e0->solid == 0 || e1->solid == 0)
        return 0;
    // Both entities are non-null here, so an absent owner never matches.
    if (e0->owner == e1 || e1->owner == e0)
        return 0;
    return g_host.Ent_ShouldCollide(e0, e1) != 0 ? 1 : 0;
}

int Physics_AABBOverlapRagdoll(const NewtonMaterial* material, const NewtonBody* body0,
                               const NewtonBody* body1, int threadIndex)
{
    (void)material, (void)threadIndex;
    PhysicsActor* e0 = entityOf(body0);
    PhysicsActor* e1 = entityOf(body1);
    if (!e0 || !e1)
        return 1;
    // Has to come before the tests below, which would otherwise put a ragdoll's own flags to
    // blocksRagdolls. A null cvar counts as 0: the bones then pass through each other.
    if (e0 == e1)  // two bones of one ragdoll
        return g_ragdollSelfCollideCvar && g_ragdollSelfCollideCvar->intValue != 0 ? 1 : 0;
    if (e0->solid == 0 || e1->solid == 0)
        return 0;
    if (g_host.Ent_ShouldCollide(e0, e1) == 0)
        return 0;
    // Either body may be the ragdoll, hence two tests. When both are, each is checked against the
    // other and one blocker is enough to drop the pair.
    if (isRagdoll(e0) && blocksRagdolls(e1))
        return 0;
    if (isRagdoll(e1) && blocksRagdolls(e0))
        return 0;
    return 1;
}

void Physics_ContactsProcess(const NewtonJoint* contact, dFloat timestep, int threadIndex)
{
    (void)timestep, (void)threadIndex;
    PhysicsActor* e0 = entityOf(NewtonJointGetBody0(contact));
    PhysicsActor* e1 = entityOf(NewtonJointGetBody1(contact));
    // Compared before the world entity is filled in, so two bodies without entities also count as
    // equal and report nothing.
    if (e0 == e1)  // also two bones of one ragdoll
        return;
    if (!e0)
        e0 = g_host.Ent_ForNumber(0);
    if (!e1)
        e1 = g_host.Ent_ForNumber(0);
    g_host.Ent_Touch(e0, e1);
}
