// The module's globals: the copy of the host table, the viewport and the atlas image.
#ifndef WDG_HOST_H
#define WDG_HOST_H

#include <cstring>

#include "wdg.h"

namespace wdg {

class cViewport;

// Allocation tags the toolkit uses with Mem_AllocTagged.
enum { TAG_WIDGET = 16, TAG_COMMAND_TEXT = 24 };

extern wdg_host_t g_host;       // every host call goes through this copy
extern cViewport* g_viewport;   // null when not started
extern uint16_t g_atlas;        // the picture atlas "gameui/wdg"

// A font as the host's text functions take it: handle in bits 0-15, style 16-23, sized 24-31.
inline uint32_t fontValue(const Font& font)
{
    uint32_t value;
    std::memcpy(&value, &font, sizeof value);
    return value;
}

}  // namespace wdg

#endif
