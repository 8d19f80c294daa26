// A host program for the physics module: it loads libphysics.so with dlopen as the game does,
// hands it a host table of its own, builds a floor as a serialised tree through the Newton layer
// (as the collision tool does), registers it as the world and drops a crate onto it, printing
// the crate's height every few frames and each touch the module reports.
#include <dlfcn.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Newton.h"
#include "physics.h"

namespace {

constexpr float FLOOR_HALF = 10.0f;      // metres either side of the origin
constexpr float WORLD_HEIGHT = 10.0f;    // metres above the floor
constexpr float FRAME = 1.0f / 60.0f;    // seconds
// 150 frames of 1/60 s make 2.5 s of simulated time, and a line every 6 frames gives 25 lines, one
// for each 0.1 s.
constexpr int FRAMES = 150;
constexpr int PRINT_EVERY = 6;

// Each record is a raw byte buffer viewed as a PhysicsActor. Adding another entity does not move
// the existing buffers, so pointers handed to the module stay valid.
std::map<int, std::vector<uint8_t>> entities;  // entity records by number
std::map<std::string, HostCvar> cvars;
int frameNumber = 0;
int touches = 0;

PhysicsActor* entity(int number)
{
    auto it = entities.find(number);
    return it == entities.end() ? nullptr : reinterpret_cast<PhysicsActor*>(it->second.data());
}

// Fills the record with zeros, so fields the caller does not set read as zero or null. Calling it
// again for the same number wipes that entity.
PhysicsActor* addEntity(int number)
{
    entities[number].assign(ACTOR_MIN_SIZE, 0);
    PhysicsActor* e = entity(number);
    e->number = number;
    return e;
}

void reportError(int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::printf("  [error %d] ", level);
    std::vprintf(format, args);
    std::printf("\n");
    va_end(args);
}

// A size of zero or less still yields a one-byte block, so null means only that memory ran out.
// The block is zeroed even when the zero argument does not ask for it.
void* allocTagged(int size, int tag, const char* name, int zero)
{
    (void)tag, (void)name, (void)zero;
    return std::calloc(1, size > 0 ? static_cast<size_t>(size) : 1);
}

void freeBlock(void* block)
{
    std::free(block);
}

void print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::printf("  [console] ");
    std::vprintf(format, args);
    va_end(args);
}

// Only names already put into cvars are found, and looking one up does not create it. The returned
// address stays valid as others are added, because map entries do not move.
HostCvar* cvarLookup(const char* name)
{
    auto it = cvars.find(name);
    return it == cvars.end() ? nullptr : &it->second;
}

void msgBegin(int, int, int, const float*) {}
void msgInt(int) {}
void msgFloat(float) {}
void msgEnd() {}

PhysicsActor* entForNumber(int number)
{
    return entity(number);
}

HostModelHeader* entGetModel(PhysicsActor*)
{
    return nullptr;
}

// The counter is tested before it is raised and is not reset, so a single line is printed in the
// whole run. Number 0 is the world entity, which may arrive as either argument.
void entTouch(PhysicsActor* a, PhysicsActor* b)
{
    // One line for the first touch of a frame run; later ones are only counted.
    if (touches++ == 0)
        std::printf("  frame %3d: Ent_Touch(%d, %d)%s\n", frameNumber, a->number, b->number,
                    a->number == 0 || b->number == 0 ? ": the crate touches the world" : "");
}

int entShouldCollide(PhysicsActor*, PhysicsActor*)
{
    return 1;
}

// Stays 0 during the set-up and then changes with every step, as main's loop advances frameNumber.
int currentStamp()
{
    return frameNumber;
}

PhysicsHostTable makeHost()
{
    PhysicsHostTable host;
    std::memset(&host, 0, sizeof host);
    host.size = PHYSICS_HOST_TABLE_SIZE;
    host.Com_ReportError = reportError;
    host.Mem_AllocTagged = allocTagged;
    host.Mem_FreeBlock = freeBlock;
    host.Con_PrintMessage = print;
    host.Cvar_Lookup = cvarLookup;
    host.Msg_Begin = msgBegin;
    host.Msg_WriteCount = msgInt;
    host.Msg_WriteEntityNumber = msgInt;
    host.Msg_WriteFloat = msgFloat;
    host.Msg_End = msgEnd;
    host.Ent_ForNumber = entForNumber;
    host.Ent_GetModel = entGetModel;
    host.Ent_Touch = entTouch;
    host.Ent_ShouldCollide = entShouldCollide;
    host.Com_CurrentStamp = currentStamp;
    return host;
}

// Serialisation may deliver the data in several pieces. Each is appended in order to the vector
// that floorTree passes as the handle.
void appendBytes(void* handle, const void* buffer, int size)
{
    auto* out = static_cast<std::vector<unsigned char>*>(handle);
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    out->insert(out->end(), bytes, bytes + size);
}

// A square floor at the physics world's height 0 (the host's z = 0), serialised.
std::vector<unsigned char> floorTree()
{
    // This world exists only to build the tree. The bytes are copied out before the tree and then
    // the world are released, so the result depends on neither.
    NewtonWorld* tool = NewtonCreate();
    NewtonCollision* tree = NewtonCreateTreeCollision(tool, 0);
    NewtonTreeCollisionBeginBuild(tree);
    const float h = FLOOR_HALF;
    // Height is the y axis here. The corner order makes the face point up: the first two edges,
    // (0, 0, 20) and (20, 0, 0), have the cross product (0, 400, 0). Reversing the order would
    // turn the face downwards.
    const float quad[4][3] = {{-h, 0, -h}, {-h, 0, h}, {h, 0, h}, {h, 0, -h}};
    NewtonTreeCollisionAddFace(tree, 4, &quad[0][0], 3 * sizeof(float), 0);
    NewtonTreeCollisionEndBuild(tree, 1);
    std::vector<unsigned char> bytes;
    NewtonCollisionSerialize(tool, tree, appendBytes, &bytes);
    NewtonReleaseCollision(tool, tree);
    NewtonDestroy(tool);
    return bytes;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : "libphysics.so";
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "physics demo: cannot load %s: %s\n", path, dlerror());
        return 1;
    }
    auto initialize =
        reinterpret_cast<int (*)(const PhysicsHostTable*, PhysicsExports*)>(dlsym(library, "Initialize"));
    if (!initialize) {
        std::fprintf(stderr, "physics demo: %s lacks Initialize\n", path);
        return 1;
    }

    std::printf("Starting the physics module\n");
    const PhysicsHostTable host = makeHost();
    PhysicsExports physics;
    // Both forms of the value are set, since a reader may use either field. This and the world
    // entity are in place before the module starts, so look-ups made during its start find them.
    cvars["sv_gravity"].floatValue = 800.0f;
    cvars["sv_gravity"].intValue = 800;
    addEntity(0);  // the world entity
    // The short circuit matters: physics holds no usable function pointers until initialize has
    // succeeded.
    if (!initialize(&host, &physics) || !physics.Physics_Init()) {
        std::fprintf(stderr, "physics demo: the module did not start\n");
        return 1;
    }

    std::printf("\nBuilding the world: a 20 m square floor, serialised and registered as tree 0\n");
    const std::vector<unsigned char> floor = floorTree();
    std::printf("  the floor tree takes %zu bytes\n", floor.size());
    const float h = FLOOR_HALF;
    // The bounds run from (-10, -1, -10) to (10, 10, 10) in metres, with y as height. Starting one
    // metre below the floor keeps the flat face off the edge of the box.
    physics.NewtonCollide_RegisterTree(0, -h, -1, -h, h, WORLD_HEIGHT, h, static_cast<int>(floor.size()),
                                       floor.data());
    physics.Physics_CreateWorld();

    std::printf("\nA crate of mass 10, 16 inches on a side, 100 inches above the floor (sv_gravity 800)\n");
    PhysicsActor* crate = addEntity(1);
    crate->collisionType = 0;
    // The box reaches 8 inches to each side but rises from 0 to 16, so the origin sits at the
    // centre of the bottom face. That is why origin[2] can be printed as the height of the crate's
    // bottom.
    for (int i = 0; i < 3; ++i) {
        crate->mins[i] = i < 2 ? -8.0f : 0.0f;
        crate->maxs[i] = i < 2 ? 8.0f : 16.0f;
        crate->size[i] = 16.0f;
    }
    crate->origin[2] = 100.0f;
    crate->mass = 10.0f;
    crate->gravityDirection[2] = -1.0f;
    crate->solid = 1;
    physics.Physics_CreateRigidBody(crate);
    // The record began zeroed, so a null here means that the call above attached no body.
    if (!crate->physicsObject) {
        std::fprintf(stderr, "physics demo: the crate has no body\n");
        return 1;
    }

    std::printf("\nFrames of 1/60 s; the height of the crate's bottom in inches:\n");
    // Uses the global counter and not a local one, so that entTouch and currentStamp see the
    // number of the step in progress.
    for (frameNumber = 1; frameNumber <= FRAMES; ++frameNumber) {
        physics.Physics_Simulate(FRAME);
        physics.Physics_BodyToEntity(crate);
        if (frameNumber % PRINT_EVERY == 0) {
            // Tiny speeds would print as zero with a stray sign: -0.003 would show as -0.00, and
            // this makes it +0.00.
            const float vz = std::fabs(crate->velocity[2]) < 0.005f ? 0.0f : crate->velocity[2];
            std::printf("  frame %3d: z %7.2f  vertical velocity %+8.2f inches/s\n", frameNumber,
                        crate->origin[2], vz);
        }
    }
    std::printf("  %d touches reported in all\n", touches);

    std::printf("\nClearing the level and shutting down\n");
    // Teardown goes from the inside out: the body, the world it was in, the module, and last the
    // library that holds the code for these calls.
    physics.Physics_DestroyRigidBody(crate);
    physics.Physics_ClearWorld();
    physics.Physics_Shutdown();
    dlclose(library);
    return 0;
}
