// A host program: loads the toolkit with dlopen, as the game does, and reports its exports.
#include <dlfcn.h>

#include <cstdio>
#include <initializer_list>

int main(int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : "libwdg.so";
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "demo: cannot load %s: %s\n", path, dlerror());
        return 1;
    }
    int missing = 0;
    for (const char* name : {"wdg_startup", "wdg_shutdown", "wdg_getViewport"}) {
        void* symbol = dlsym(library, name);
        std::printf("demo: %-16s %s\n", name, symbol ? "found" : "MISSING");
        missing += symbol ? 0 : 1;
    }
    dlclose(library);
    return missing ? 1 : 0;
}
