// The library has no work to do when it is loaded or unloaded; everything is set up by
// Initialize and the init operation.
#if defined(_WIN32)
#include <windows.h>

// The entry point of physics.dll: TRUE for every reason, and nothing else.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
#endif
