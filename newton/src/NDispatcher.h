// Bullet's collision dispatcher with the material pairs' say: a pair that is not collidable, or that the
// overlap filter dropped in the current sub-step, is never collided, continuous-collision sweeps included.
#pragma once

#include <btBulletDynamicsCommon.h>

namespace newton {

class NDispatcher : public btCollisionDispatcher {
public:
    explicit NDispatcher(btCollisionConfiguration* config);
    // Overrides btCollisionDispatcher::needsCollision.
    bool needsCollision(const btCollisionObject* body0, const btCollisionObject* body1) override;
};

}  // namespace newton
