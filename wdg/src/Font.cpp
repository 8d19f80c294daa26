/*
 * Wraps a font handle loaded by the host, valid while it is not NONE; copies share the handle, and
 * nothing here gives it back to the host.
 */
#include "host.h"

namespace wdg {

Font::Font() : handle(NONE), style(false), sized(0), size(DEFAULT_SIZE) {}

Font::Font(const char* name) : handle(g_host.R_LoadFont(name)), style(false), sized(0), size(DEFAULT_SIZE) {}

Font::Font(const char* name, bool style)
    : handle(g_host.R_LoadFont(name)), style(style), sized(0), size(DEFAULT_SIZE)
{
}

bool Font::isValid() const
{
    return handle != NONE;
}

Font& Font::operator=(const Font& other)
{
    handle = other.handle;
    style = other.style;
    sized = other.sized;
    size = other.size;
    return *this;
}

}  // namespace wdg
