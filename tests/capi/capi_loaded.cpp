// The tests' entries: the built library at STI_CAPI_LIBRARY, loaded once
// as a front end loads it. A library that cannot be loaded ends the run.
#include <stdio.h>
#include <stdlib.h>

#include "capi_entries.h"

const CapiEntries& Capi() {
    static const CapiEntries loaded = [] {
        CapiEntries entries;
        std::string error;
        if (!LoadCapiEntries(STI_CAPI_LIBRARY, &entries, &error)) {
            fprintf(stderr, "%s\n", error.c_str());
            exit(1);
        }
        return entries;
    }();
    return loaded;
}
