/*
 * Both scalers read the running viewport's size, so g_viewport must not be null.
 */
#include "metrics.h"

#include "cViewport.h"
#include "host.h"

namespace wdg {

float sx(float n)
{
    return scaleX(g_viewport->getWidth(), n);
}

float sy(float n)
{
    return scaleY(g_viewport->getHeight(), n);
}

}  // namespace wdg
