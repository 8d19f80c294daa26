// The library has no work to do when it is loaded or unloaded.
#if defined(_WIN32)
#include <windows.h>

// The entry point of wdg.dll: TRUE for every reason, and nothing else.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
#endif
