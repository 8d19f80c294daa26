// The module's globals and its exported entry points.
#include "host.h"

#include <new>

#include "cViewport.h"

namespace wdg {

wdg_host_t g_host;
cViewport* g_viewport;
uint16_t g_atlas = Texture::NONE;

// Destroys the running viewport, and with it the whole widget tree. Called from a callback
// while the viewport dispatches an event, it only ends the viewport's part in the toolkit; the
// viewport deletes itself once the event is done.
static void destroyViewport()
{
    cViewport* viewport = g_viewport;
    if (!viewport)
        return;
    if (viewport->isDispatching()) {
        g_viewport = nullptr;
        viewport->closeWhenIdle();
        return;
    }
    delete static_cast<cWidget*>(viewport);
    g_viewport = nullptr;
}

}  // namespace wdg

using namespace wdg;

extern "C" WDG_API bool wdg_startup(const wdg_host_t* host, const wdg_screen_t* screen)
{
    destroyViewport();
    // A missing record is refused like a wrong size; there is no host to tell yet.
    if (!host || host->size != WDG_HOST_SIZE)
        return false;
    std::memcpy(&g_host, host, sizeof g_host);
    if (!screen || screen->size != WDG_SCREEN_SIZE)
        return false;
    g_viewport = new (std::nothrow) cViewport(screen);
    if (!g_viewport)
        return false;
    g_atlas = g_host.R_LoadImage("gameui/wdg", 4);
    g_viewport->getWidget()->setVisible(true);
    return true;
}

extern "C" WDG_API void wdg_shutdown()
{
    destroyViewport();
}

extern "C" WDG_API IViewport* wdg_getViewport()
{
    return g_viewport;
}
