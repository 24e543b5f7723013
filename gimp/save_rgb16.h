// Saving an image opened from a 16-bit file back in that form: the image
// flattened (transparent areas take GIMP's background colour, as in any
// export to a form without transparency) to one picture of its size, every
// pixel rounded to 5-6-5 by the codec, with what the open kept.
#ifndef GIMP_STI_SAVE_RGB16_H
#define GIMP_STI_SAVE_RGB16_H

#include <libgimp/gimp.h>

#include <string>

namespace gimp_sti {

// Any mode and precision; the image itself is not changed. On failure the
// file at `path` is as it was.
bool save_rgb16(gint32 image, const char* path, std::string* error);

}  // namespace gimp_sti

#endif
