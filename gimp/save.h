// The save procedure's work: the GIMP image moved into a sprite document
// (image_document.h) and written by the sprite layer (sprite/sprite_save.h),
// which decides everything: the form, the refusals and their messages, the
// warnings GIMP's messages show.
#ifndef GIMP_STI_SAVE_H
#define GIMP_STI_SAVE_H

#include <libgimp/gimp.h>

#include <string>

namespace gimp_sti {

// Whether the image is saved as a 16-bit picture (it was opened from a
// 16-bit file), so that GIMP's export step flattens it instead of making
// it indexed.
bool is_rgb565_image(gint32 image);

// Writes the image to `path`; on failure the file there is left as it was.
bool save_image(gint32 image, const char* path, std::string* error);

}  // namespace gimp_sti

#endif
