/*
 * Chooses the writer for an image by its form parasite first and its GIMP mode second, so an image
 * marked rgb565 goes to save_rgb16 in whatever mode it is now.
 */
#include "save.h"

#include "parasites.h"
#include "save_indexed.h"
#include "save_rgb16.h"

namespace gimp_sti {

bool is_rgb565_image(gint32 image) { return image_text_is(image, kFormParasite, kFormRgb565); }

std::string check_image_mode(gint32 image) {
    if (is_rgb565_image(image) || gimp_image_base_type(image) == GIMP_INDEXED) return std::string();
    return "STI holds indexed images: convert the image with Image > Mode > Indexed before saving it as STI.";
}

bool save_image(gint32 image, const char* path, std::string* error) {
    if (is_rgb565_image(image)) return save_rgb16(image, path, error);
    *error = check_image_mode(image);
    // An empty message means the mode is accepted; otherwise the refusal is already in *error and
    // nothing is written.
    return error->empty() && save_indexed(image, path, error);
}

}  // namespace gimp_sti
