// The save procedure's work: an indexed GIMP image as an STI file, every
// layer a page in stack order (bottom first) at its offsets from the
// sprite's origin, with the facts kept in parasites at open written back.
// Refusals come with a message naming what to change.
#ifndef GIMP_STI_SAVE_H
#define GIMP_STI_SAVE_H

#include <libgimp/gimp.h>

#include <string>

namespace gimp_sti {

// Why the image cannot be exported as it is (not indexed, or opened from a
// 16-bit file, which cannot be written yet); empty when it can.
std::string check_image_mode(gint32 image);

// Whether the image was opened from a 16-bit file and is still RGB: such a
// save is refused before GIMP's export step would convert it.
bool is_unsaved_rgb565(gint32 image);

// Writes the image to `path`; on failure the file there is left as it was.
bool save_image(gint32 image, const char* path, std::string* error);

}  // namespace gimp_sti

#endif
