// What both PNG writers check of a picture before they write it.
#ifndef PICTURE_PNG_FORMAT_H
#define PICTURE_PNG_FORMAT_H

#include <string>

#include "picture/png_io.h"

namespace picture {

// False, with the reason, for a picture of no pixels, a channel count
// other than 1 to 4, or a palette beside other than one channel.
bool check_png_format(const PngFormat& format, std::string* error);

}  // namespace picture

#endif
