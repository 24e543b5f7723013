// The tests' entries: the interface linked into the test program.
#include "capi_entries.h"

const CapiEntries& Capi() {
    static const CapiEntries linked = [] {
        CapiEntries entries;
#define STI_CAPI_LINK(name) entries.name = &::sti_capi_##name;
        STI_CAPI_ENTRIES(STI_CAPI_LINK)
#undef STI_CAPI_LINK
        return entries;
    }();
    return linked;
}
