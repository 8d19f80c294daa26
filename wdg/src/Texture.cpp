#include "host.h"

namespace wdg {

// The blend mode is never read while there is no image; it still starts at the default.
Texture::Texture() : handle(NONE), blendMode(RE_BLENDMODE_DEFAULT) {}

Texture::Texture(const char* name, int flags)
    : handle(g_host.R_LoadImage(name, flags)), blendMode(RE_BLENDMODE_DEFAULT)
{
}

Texture::Texture(const char* name, int flags, re_blendmode_e mode)
    : handle(g_host.R_LoadImage(name, flags)), blendMode(mode)
{
}

Texture::Texture(unsigned short handle) : handle(handle), blendMode(RE_BLENDMODE_DEFAULT) {}

Texture::Texture(unsigned short handle, re_blendmode_e mode) : handle(handle), blendMode(mode) {}

bool Texture::isValid()
{
    return handle != NONE;
}

void Texture::assignHandle(unsigned short newHandle)
{
    handle = newHandle;
}

Texture& Texture::operator=(const Texture& other)
{
    handle = other.handle;
    blendMode = other.blendMode;
    return *this;
}

}  // namespace wdg
