// The module's globals and its exported entry points.
#include "host.h"

namespace wdg {

wdg_host_t g_host;
cViewport* g_viewport;
uint16_t g_atlas = Texture::NONE;

}  // namespace wdg

using namespace wdg;

// The viewport, and with it start-up proper, is built on top of the widget base; until then
// start-up checks and copies the host table and reports that no viewport could be made.
extern "C" WDG_API bool wdg_startup(const wdg_host_t* host, const wdg_screen_t* screen)
{
    if (host->size != WDG_HOST_SIZE)
        return false;
    std::memcpy(&g_host, host, sizeof g_host);
    if (screen->size != WDG_SCREEN_SIZE)
        return false;
    return false;
}

extern "C" WDG_API void wdg_shutdown() {}

extern "C" WDG_API IViewport* wdg_getViewport()
{
    return nullptr;
}
