// The save procedure's work: an image opened from a 16-bit file is written
// in that form (save_rgb16.h), any other indexed image as a sprite
// (save_indexed.h). Refusals come with a message naming what to change.
#ifndef GIMP_STI_SAVE_H
#define GIMP_STI_SAVE_H

#include <libgimp/gimp.h>

#include <string>

namespace gimp_sti {

// Whether the image was opened from a 16-bit file (its parasite says so).
bool is_rgb565_image(gint32 image);

// Why the image cannot be saved as it is (an image not from a 16-bit file
// that is not indexed); empty when it can.
std::string check_image_mode(gint32 image);

// Writes the image to `path`; on failure the file there is left as it was.
bool save_image(gint32 image, const char* path, std::string* error);

}  // namespace gimp_sti

#endif
