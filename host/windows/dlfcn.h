// The dlfcn calls with which the demo hosts and the export tests load a module, over the Windows
// loader (LoadLibrary, GetProcAddress, FreeLibrary), so the same sources load wdg.dll and
// physics.dll. A bare name is looked up beside the executable first.
#ifndef HOST_WINDOWS_DLFCN_H
#define HOST_WINDOWS_DLFCN_H

// Only the loader: none of the system-command names (SC_SEPARATOR, ...) that would clash with the
// modules' own, and no min and max macros.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef NOSYSCOMMANDS
#define NOSYSCOMMANDS
#endif
#include <windows.h>

enum { RTLD_NOW = 2, RTLD_LOCAL = 0 };

inline void* dlopen(const char* path, int) { return reinterpret_cast<void*>(LoadLibraryA(path)); }

inline void* dlsym(void* library, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

inline int dlclose(void* library) { return FreeLibrary(static_cast<HMODULE>(library)) ? 0 : 1; }

// The loader's last error code, as text.
inline const char* dlerror()
{
    static char text[32];
    wsprintfA(text, "Windows error %lu", GetLastError());
    return text;
}

#endif
