// Saving an indexed image as an ETRLE sprite: every layer a page in stack
// order (bottom first) at its offsets from the origin, the colour map as
// the palette (palette_map.h), with what the open kept (kept_facts.h).
#ifndef GIMP_STI_SAVE_INDEXED_H
#define GIMP_STI_SAVE_INDEXED_H

#include <libgimp/gimp.h>

#include <string>

namespace gimp_sti {

// `image` must be indexed. On failure the file at `path` is as it was.
bool save_indexed(gint32 image, const char* path, std::string* error);

}  // namespace gimp_sti

#endif
