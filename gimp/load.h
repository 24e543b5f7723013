// The load procedures: a whole STI file as one GIMP image, and the first
// picture of a file as a thumbnail for the Open dialog, each the sprite
// layer's document (sprite/sprite_open.h) moved into GIMP. On failure
// nothing is left behind and *error holds the message GIMP shows.
#ifndef GIMP_STI_LOAD_H
#define GIMP_STI_LOAD_H

#include <libgimp/gimp.h>

#include <string>

namespace gimp_sti {

bool load_image(const char* path, gint32* image, std::string* error);

// The preview, and the size load_image would give the whole image.
bool load_thumbnail(const char* path, gint32* image, gint* width, gint* height, std::string* error);

}  // namespace gimp_sti

#endif
