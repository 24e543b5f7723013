// The module's own entry routine: the C runtime's start-up and shut-down run
// around it; the module itself has nothing to set up or tear down.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
