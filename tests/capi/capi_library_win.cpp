// Loading the DLL as ctypes does: LoadLibrary, then GetProcAddress of each
// entry. The program is not linked against it.
#include <windows.h>

#include "capi_entries.h"

bool LoadCapiEntries(const char* path, CapiEntries* entries, std::string* error) {
    HMODULE library = LoadLibraryA(path);
    if (library == nullptr) {
        *error = std::string("cannot load ") + path + ": error " + std::to_string(GetLastError());
        return false;
    }
#define STI_CAPI_LOOK_UP(name)                                                                            \
    entries->name = reinterpret_cast<decltype(entries->name)>(                                            \
        reinterpret_cast<void*>(GetProcAddress(library, "sti_capi_" #name)));                             \
    if (entries->name == nullptr) {                                                                       \
        *error = std::string(path) + " has no entry sti_capi_" #name;                                     \
        return false;                                                                                     \
    }
    STI_CAPI_ENTRIES(STI_CAPI_LOOK_UP)
#undef STI_CAPI_LOOK_UP
    return true;
}
