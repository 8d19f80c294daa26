/*
 * Newton.h: the Newton Dynamics 2.x flat C interface as the physics module uses it.
 *
 * Conventions of this interface:
 * - Every real number is a single-precision float (dFloat).
 * - A matrix is 16 floats, row-major 4 x 4: rows 0 to 2 are the local x, y and z axes in global
 *   space, row 3 is the position followed by 1 (elements 12 to 14 hold the translation).
 * - Vectors are 3 floats unless a function says otherwise.
 * - Handles are opaque; the library owns what they point to.
 */
#ifndef NEWTON_H
#define NEWTON_H

#ifdef __cplusplus
extern "C" {
#endif

typedef float dFloat;

typedef struct NewtonWorld NewtonWorld;
typedef struct NewtonBody NewtonBody;
typedef struct NewtonCollision NewtonCollision;
typedef struct NewtonJoint NewtonJoint;
typedef struct NewtonMaterial NewtonMaterial;

/* ---- callback types ---- */

/* Memory hooks: every later library allocation goes through them (process-wide). */
typedef void* (*NewtonAllocMemory)(int sizeInBytes);
typedef void (*NewtonFreeMemory)(void* ptr, int sizeInBytes);

/* Called once per sub-step for every awake dynamic body that has it. */
typedef void (*NewtonApplyForceAndTorque)(const NewtonBody* body, dFloat timestep, int threadIndex);

/* Supplies the fluid plane (nx, ny, nz, d) to the buoyancy force; non-zero means use the plane. */
typedef int (*NewtonGetBuoyancyPlane)(const int collisionID, void* context, const dFloat* globalSpaceMatrix,
                                      dFloat* globalSpacePlane);

/* Visits one body of an iteration. */
typedef void (*NewtonBodyIterator)(const NewtonBody* body, void* userData);

/* Pair filter of a material pair: non-zero lets the two bodies collide. */
typedef int (*NewtonOnAABBOverlap)(const NewtonMaterial* material, const NewtonBody* body0, const NewtonBody* body1,
                                   int threadIndex);

/* Contact callback of a material pair: once per pair of bodies that touch in a step. */
typedef void (*NewtonContactsProcess)(const NewtonJoint* contact, dFloat timestep, int threadIndex);

/* Ray-cast callbacks: the prefilter says whether a body is tested, the filter receives each hit. */
typedef unsigned (*NewtonWorldRayPrefilterCallback)(const NewtonBody* body, const NewtonCollision* collision,
                                                    void* userData);
typedef dFloat (*NewtonWorldRayFilterCallback)(const NewtonBody* body, const dFloat* hitNormal, int collisionID,
                                               void* userData, dFloat intersectParam);

/* Serialisation streams: write size bytes from buffer, or read size bytes into buffer. */
typedef void (*NewtonSerialize)(void* serializeHandle, const void* buffer, int size);
typedef void (*NewtonDeserialize)(void* serializeHandle, void* buffer, int size);

/* Visits one polygon of a collision: vertexCount points of 3 floats each. */
typedef void (*NewtonCollisionIterator)(void* userData, int vertexCount, const dFloat* faceArray, int faceId);

/* ---- memory and world ---- */

/* Routes every later allocation through the pair; a NULL pair restores the runtime heap. A block is always
 * freed through the pair that allocated it. Each world takes a reserve from the pair when it is made: when the
 * pair refuses a block, the call under way goes on from the reserve, and until the pair gives the library a
 * whole reserve again, creators return NULL, NewtonUpdate steps nothing and casts and iterations find nothing. */
void NewtonSetMemorySystem(NewtonAllocMemory malloc, NewtonFreeMemory mfree);

/* A new world (world box +-100 m, default material group 0), or NULL when memory runs out (see above). */
NewtonWorld* NewtonCreate(void);
/* Destroys the world with every body and collision it still holds. */
void NewtonDestroy(const NewtonWorld* world);
/* Destroys every body (and its joints) and resets the world box to +-100 m. */
void NewtonDestroyAllBodies(const NewtonWorld* world);
/* Accepted for compatibility; has no observable effect. */
void NewtonSetPlatformArchitecture(const NewtonWorld* world, int mode);
/* 0 exact, 1 adaptive, n > 1: n solver passes. */
void NewtonSetSolverModel(const NewtonWorld* world, int model);
/* Accepted for compatibility: friction is always exact Coulomb. */
void NewtonSetFrictionModel(const NewtonWorld* world, int model);
/* Frame rate (clamped to 60..1000) below which an update is cut into sub-steps. */
void NewtonSetMinimumFrameRate(const NewtonWorld* world, dFloat frameRate);
/* Advances the world by timestep seconds in ceil(timestep x minimum frame rate) equal sub-steps. One call
 * advances at most 0.5 s (a longer frame is cut to that); a time that is not finite or not positive steps
 * nothing. Bodies may be created and destroyed from the callbacks that run inside. */
void NewtonUpdate(const NewtonWorld* world, dFloat timestep);
/* Bodies whose box leaves [minPoint, maxPoint] go to sleep outside collision until their matrix is set. */
void NewtonSetWorldSize(const NewtonWorld* world, const dFloat* minPoint, const dFloat* maxPoint);
/* Flushes contact caches and wakes every body. Not to be called during an update. */
void NewtonInvalidateCache(const NewtonWorld* world);
/* Calls callback for every body whose box overlaps [p0, p1], sleeping and static bodies included. */
void NewtonWorldForEachBodyInAABBDo(const NewtonWorld* world, const dFloat* p0, const dFloat* p1,
                                    NewtonBodyIterator callback, void* userData);

/* ---- convex collisions ---- */
/* Every creator returns a collision holding one reference for the caller, or NULL on failure. offsetMatrix may
 * be NULL (identity). Cylinder, cone, capsule and chamfer cylinder lie along their local x axis. */

/* Box of full edge lengths dx, dy, dz centred on the offset. */
NewtonCollision* NewtonCreateBox(const NewtonWorld* world, dFloat dx, dFloat dy, dFloat dz, int shapeID,
                                 const dFloat* offsetMatrix);
/* Sphere when the three radii are equal, otherwise an ellipsoid. */
NewtonCollision* NewtonCreateSphere(const NewtonWorld* world, dFloat radiusX, dFloat radiusY, dFloat radiusZ,
                                    int shapeID, const dFloat* offsetMatrix);
/* Cone of base radius r at x = -height/2 and apex at x = +height/2. */
NewtonCollision* NewtonCreateCone(const NewtonWorld* world, dFloat radius, dFloat height, int shapeID,
                                  const dFloat* offsetMatrix);
/* Capsule whose height is tip to tip (at least 2 x radius + 0.02). */
NewtonCollision* NewtonCreateCapsule(const NewtonWorld* world, dFloat radius, dFloat height, int shapeID,
                                     const dFloat* offsetMatrix);
NewtonCollision* NewtonCreateCylinder(const NewtonWorld* world, dFloat radius, dFloat height, int shapeID,
                                      const dFloat* offsetMatrix);
/* Disc of outer radius r and thickness height whose rim is rounded with radius height/2. */
NewtonCollision* NewtonCreateChamferCylinder(const NewtonWorld* world, dFloat radius, dFloat height, int shapeID,
                                             const dFloat* offsetMatrix);
/* Convex hull of count points strideInBytes apart; points closer than tolerance are welded. NULL when the
 * points span no volume. */
NewtonCollision* NewtonCreateConvexHull(const NewtonWorld* world, int count, const dFloat* vertexCloud,
                                        int strideInBytes, dFloat tolerance, int shapeID, const dFloat* offsetMatrix);
/* Compound of count convex collisions, each placed by its own offset; takes a reference to each. */
NewtonCollision* NewtonCreateCompoundCollision(const NewtonWorld* world, int count,
                                               NewtonCollision* const collisionPrimitiveArray[], int shapeID);
/* Drops one reference; the collision is freed when none is left. */
void NewtonReleaseCollision(const NewtonWorld* world, const NewtonCollision* collision);
/* Unit-mass principal moments (Ixx, Iyy, Izz) about the centroid and the centroid itself, both in the frame the
 * collision is placed in (its offset included). */
void NewtonConvexCollisionCalculateInertialMatrix(const NewtonCollision* collision, dFloat* inertia,
                                                  dFloat* origin);

/* ---- material groups and pairs ---- */
/* A pair (id0, id1) is the same pair as (id1, id0). */

/* The world's default group (0). */
int NewtonMaterialGetDefaultGroupID(const NewtonWorld* world);
/* A new group id. */
int NewtonMaterialCreateGroupID(const NewtonWorld* world);
/* Forgets every group and pair; only the default group is left. */
void NewtonMaterialDestroyAllGroupID(const NewtonWorld* world);
/* Whether bodies of the two groups collide at all. */
void NewtonMaterialSetDefaultCollidable(const NewtonWorld* world, int id0, int id1, int state);
/* Restitution of the pair, clamped to [0.01, 2]. */
void NewtonMaterialSetDefaultElasticity(const NewtonWorld* world, int id0, int id1, dFloat elasticCoef);
/* Softness of the pair's contacts, clamped to [0.01, 1]. */
void NewtonMaterialSetDefaultSoftness(const NewtonWorld* world, int id0, int id1, dFloat value);
/* Static and kinetic friction of the pair; a static value below 0.01 switches friction off. */
void NewtonMaterialSetDefaultFriction(const NewtonWorld* world, int id0, int id1, dFloat staticFriction,
                                      dFloat kineticFriction);
/* aabbOverlap is asked every sub-step for every overlapping pair of bodies of the two groups (0 drops the pair
 * for that sub-step); process runs once per pair that has contacts, per sub-step. Either may be NULL. */
void NewtonMaterialSetCollisionCallback(const NewtonWorld* world, int id0, int id1, void* userData,
                                        NewtonOnAABBOverlap aabbOverlap, NewtonContactsProcess process);

/* ---- tree collisions (static geometry) ---- */

/* An empty tree, filled between NewtonTreeCollisionBeginBuild and NewtonTreeCollisionEndBuild. */
NewtonCollision* NewtonCreateTreeCollision(const NewtonWorld* world, int shapeID);
void NewtonTreeCollisionBeginBuild(const NewtonCollision* treeCollision);
/* One polygon of vertexCount (at least 3) points strideInBytes apart, with its face attribute. */
void NewtonTreeCollisionAddFace(const NewtonCollision* treeCollision, int vertexCount, const dFloat* vertexPtr,
                                int strideInBytes, int faceAttribute);
/* Finishes the tree; optimize merges coplanar neighbouring faces of the same attribute. */
void NewtonTreeCollisionEndBuild(const NewtonCollision* treeCollision, int optimize);

/* ---- serialisation and polygons ---- */

/* Writes the collision in Newton Dynamics 2.34's serialisation format through serializeFunction, in the pieces
 * that library writes. */
void NewtonCollisionSerialize(const NewtonWorld* world, const NewtonCollision* collision,
                              NewtonSerialize serializeFunction, void* serializeHandle);
/* Reads a collision in Newton Dynamics 2.34's serialisation format (what NewtonCollisionSerialize writes, here or
 * by that library), asking deserializeFunction for the pieces that library asks for: a new collision (one
 * reference) or NULL when the bytes are not a valid collision within the layer's limits. It reads at most 64 MB
 * and no further than the blob's end marker. */
NewtonCollision* NewtonCreateCollisionFromSerialization(const NewtonWorld* world, NewtonDeserialize deserializeFunction,
                                                        void* serializeHandle);
/* Calls callback once per face of the collision placed at matrix (NULL: identity) before returning; the face id
 * is a tree face's attribute and 0 for the faces of convex collisions. */
void NewtonCollisionForEachPolygonDo(const NewtonCollision* collision, const dFloat* matrix,
                                     NewtonCollisionIterator callback, void* userData);

/* ---- rigid bodies ---- */

/* A static body holding a reference to collision, placed at matrix (the body origin). */
NewtonBody* NewtonCreateBody(const NewtonWorld* world, const NewtonCollision* collision, const dFloat* matrix);
/* Destroys the body and its joints; inside an update it goes at the end of the sub-step. */
void NewtonDestroyBody(const NewtonWorld* world, const NewtonBody* body);

void NewtonBodySetUserData(const NewtonBody* body, void* userData);
void* NewtonBodyGetUserData(const NewtonBody* body);
/* Body-origin matrix; setting it wakes the body and brings it back into a world it had left. */
void NewtonBodySetMatrix(const NewtonBody* body, const dFloat* matrix);
void NewtonBodyGetMatrix(const NewtonBody* body, dFloat* matrix);
/* Global velocity of the centre of mass. */
void NewtonBodySetVelocity(const NewtonBody* body, const dFloat* velocity);
void NewtonBodyGetVelocity(const NewtonBody* body, dFloat* velocity);
/* Global angular velocity. */
void NewtonBodySetOmega(const NewtonBody* body, const dFloat* omega);
void NewtonBodyGetOmega(const NewtonBody* body, dFloat* omega);
/* Replaces the net force of this step (inside the force callback). */
void NewtonBodySetForce(const NewtonBody* body, const dFloat* force);
/* The mass and inertia last given (all zero for a static body). */
void NewtonBodyGetMassMatrix(const NewtonBody* body, dFloat* mass, dFloat* Ixx, dFloat* Iyy, dFloat* Izz);
/* Mass below 0.001 makes the body static. */
void NewtonBodySetMassMatrix(const NewtonBody* body, dFloat mass, dFloat Ixx, dFloat Iyy, dFloat Izz);
/* Centre of mass in the body's local frame; the body matrix does not move. */
void NewtonBodySetCentreOfMass(const NewtonBody* body, const dFloat* com);
/* Per sub-step the velocity loses 2% x damping; clamped to [0, 1]. */
void NewtonBodySetLinearDamping(const NewtonBody* body, dFloat linearDamp);
void NewtonBodySetAngularDamping(const NewtonBody* body, const dFloat* angularDamp);
void NewtonBodySetForceAndTorqueCallback(const NewtonBody* body, NewtonApplyForceAndTorque callback);
void NewtonBodySetMaterialGroupID(const NewtonBody* body, int id);
void NewtonBodySetContinuousCollisionMode(const NewtonBody* body, unsigned state);
/* Swaps the body's collision (references follow); the caller sets the mass again. */
void NewtonBodySetCollision(const NewtonBody* body, const NewtonCollision* collision);
/* The body's collision; no reference is added. */
NewtonCollision* NewtonBodyGetCollision(const NewtonBody* body);
int NewtonBodyGetFreezeState(const NewtonBody* body);
void NewtonBodySetFreezeState(const NewtonBody* body, int state);
/* Non-zero while the body sleeps; static bodies report 1 once the world has stepped. */
int NewtonBodyGetSleepState(const NewtonBody* body);
/* Gives the global point pointPosit the velocity change pointDeltaVeloc, and wakes the body. */
void NewtonBodyAddImpulse(const NewtonBody* body, const dFloat* pointDeltaVeloc, const dFloat* pointPosit);

/* Inside the force callback: adds the buoyancy of the part of the body below the plane that buoyancyPlane
 * gives (the fluid is where n.p + d < 0), and the fluid's drag. */
void NewtonBodyAddBuoyancyForce(const NewtonBody* body, dFloat fluidDensity, dFloat fluidLinearViscosity,
                                dFloat fluidAngularViscosity, const dFloat* gravityVector,
                                NewtonGetBuoyancyPlane buoyancyPlane, void* context);

/* ---- ray and convex casts ---- */

/* One contact of a convex cast at the time of impact, all in global space. */
typedef struct NewtonWorldConvexCastReturnInfoTag {
    dFloat m_point[4];            /* contact point (x, y, z, 1) */
    dFloat m_normal[4];           /* contact normal, pointing from the body hit towards the cast shape */
    dFloat m_normalOnHitPoint[4]; /* normal of the hit body's surface at the point (as a ray cast reports it) */
    dFloat m_penetration;         /* depth by which the shapes overlap there (0 when they only touch) */
    int m_contactID;              /* collision id of the part of the body hit */
    const NewtonBody* m_hitBody;  /* the body hit */
} NewtonWorldConvexCastReturnInfo;

/* Casts the segment p0 -> p1 through the world. The bodies whose boxes it crosses are taken nearest box first;
 * prefilter (may be NULL) is asked for each whose box starts before the current limit: 0 skips the body. filter
 * is called once for a body whose surface the segment enters before the limit, with that surface's global
 * normal, the collision id there (a tree's face attribute) and the fraction of the segment; what it returns
 * becomes the new limit (the fraction clips the segment there and only nearer hits follow, 1 keeps it whole, 0
 * ends the cast). A segment starting inside a convex body does not hit it. The callbacks may create and
 * destroy bodies; a body destroyed from them goes when the cast ends. */
void NewtonWorldRayCast(const NewtonWorld* world, const dFloat* p0, const dFloat* p1, NewtonWorldRayFilterCallback filter,
                        void* userData, NewtonWorldRayPrefilterCallback prefilter);
/* Sweeps the convex shape from matrix to the position target (orientation kept). Returns how many contacts (at
 * most maxContactsCount) it wrote to info at the earliest time of impact, which goes to *hitParam as a
 * fraction of the sweep (0 when the shape starts touching or inside a body, 1 when nothing is met). Bodies met
 * within a few millimetres of the earliest impact add their contacts too. prefilter (may be NULL) is asked once
 * for each body whose box the swept shape's box overlaps. */
int NewtonWorldConvexCast(const NewtonWorld* world, const dFloat* matrix, const dFloat* target,
                          const NewtonCollision* shape, dFloat* hitParam, void* userData,
                          NewtonWorldRayPrefilterCallback prefilter, NewtonWorldConvexCastReturnInfo* info,
                          int maxContactsCount, int threadIndex);

/* ---- joints ---- */

/* The two bodies of a joint or of a contact joint handed to a contacts process callback. */
NewtonBody* NewtonJointGetBody0(const NewtonJoint* joint);
NewtonBody* NewtonJointGetBody1(const NewtonJoint* joint);

/* A ball and socket holding childBody to parentBody (NULL: to the world) at the global point pivotPoint. A new
 * joint has no limits, stiffness 0.9 and collision between its two bodies off. NULL on failure. */
NewtonJoint* NewtonConstraintCreateBall(const NewtonWorld* world, const dFloat* pivotPoint,
                                        const NewtonBody* childBody, const NewtonBody* parentBody);
/* Limits the ball's child to a cone of half angle maxConeAngle about the global axis pin and its twist about the
 * pin to +-maxTwistAngle (radians); the cone is fixed in the parent's frame. A zero angle leaves that motion free. */
void NewtonBallSetConeLimits(const NewtonJoint* ball, const dFloat* pin, dFloat maxConeAngle, dFloat maxTwistAngle);
/* Whether the two bodies of the joint collide with each other (1) or not (0). */
void NewtonJointSetCollisionState(const NewtonJoint* joint, int state);
int NewtonJointGetCollisionState(const NewtonJoint* joint);
/* Share of the joint's error corrected by its reaction, clamped to [0, 1]. */
void NewtonJointSetStiffness(const NewtonJoint* joint, dFloat state);
dFloat NewtonJointGetStiffness(const NewtonJoint* joint);
/* Destroys the joint. A body's joints are destroyed with it. */
void NewtonDestroyJoint(const NewtonWorld* world, const NewtonJoint* joint);

#ifdef __cplusplus
}
#endif

#endif /* NEWTON_H */
