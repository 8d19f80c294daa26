#include "NDispatcher.h"

#include "NBody.h"
#include "NMaterialTable.h"
#include "NWorld.h"

namespace newton {

NDispatcher::NDispatcher(btCollisionConfiguration* config) : btCollisionDispatcher(config) {
    setNearCallback(&NMaterialTable::nearCallback);
}

bool NDispatcher::needsCollision(const btCollisionObject* body0, const btCollisionObject* body1) {
    if (!btCollisionDispatcher::needsCollision(body0, body1)) return false;
    const NBody* b0 = NBody::from(body0);
    const NBody* b1 = NBody::from(body1);
    if (!b0 || !b1) return true;
    if (b0->destroyed() || b1->destroyed()) return false;
    return b0->world()->materials().allows(body0, body1, b0->materialGroup, b1->materialGroup);
}

}  // namespace newton
