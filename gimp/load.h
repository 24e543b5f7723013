// The load procedures: a whole STI file as one GIMP image, and the first
// picture of a file as a thumbnail for the Open dialog. On failure nothing
// is left behind and *error holds the message GIMP shows.
#ifndef GIMP_STI_LOAD_H
#define GIMP_STI_LOAD_H

#include <libgimp/gimp.h>

#include <string>

namespace gimp_sti {

// An indexed file becomes an INDEXED image, every page an INDEXEDA layer
// "Page N (replace)" (or "Page N (empty)", 1 x 1 and transparent) at its
// offsets, the first page at the bottom, the origin marked by two guides;
// a 16-bit file becomes an RGB image of one layer. The file's other facts
// go into parasites (parasites.h).
bool load_image(const char* path, gint32* image, std::string* error);

// The first non-empty page alone (the 16-bit picture for a 16-bit file),
// and the size load_image would give the whole image.
bool load_thumbnail(const char* path, gint32* image, gint* width, gint* height, std::string* error);

}  // namespace gimp_sti

#endif
