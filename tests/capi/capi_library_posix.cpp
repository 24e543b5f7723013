// Loading the library natively: dlopen, then dlsym of each entry.
#include <dlfcn.h>

#include "capi_entries.h"

bool LoadCapiEntries(const char* path, CapiEntries* entries, std::string* error) {
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        *error = std::string("cannot load ") + path + ": " + dlerror();
        return false;
    }
#define STI_CAPI_LOOK_UP(name)                                                                   \
    entries->name = reinterpret_cast<decltype(entries->name)>(dlsym(library, "sti_capi_" #name)); \
    if (entries->name == nullptr) {                                                              \
        *error = std::string(path) + " has no entry sti_capi_" #name;                            \
        return false;                                                                            \
    }
    STI_CAPI_ENTRIES(STI_CAPI_LOOK_UP)
#undef STI_CAPI_LOOK_UP
    return true;
}
