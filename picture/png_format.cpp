#include "picture/png_format.h"

namespace picture {

bool check_png_format(const PngFormat& format, std::string* error) {
    const bool indexed = format.palette != nullptr;
    if (format.width >= 1 && format.height >= 1 && format.channels >= 1 && format.channels <= 4 &&
        (!indexed || format.channels == 1))
        return true;
    *error = "cannot encode PNG: an empty or inconsistent picture";
    return false;
}

}  // namespace picture
