#include "save_rgb16.h"

#include "c_block.h"
#include "image_owner.h"
#include "kept_facts.h"
#include "layer_pixels.h"
#include "page_records.h"
#include "sti/sti.h"
#include "sti_file.h"

namespace gimp_sti {

namespace {

const gint kMaxSide = 65535;

// The image as one 8-bit RGB layer of its size, in a copy that `copy` owns.
bool flatten_copy(gint32 image, ImageOwner* copy, gint32* layer, std::string* error) {
    // The duplicate goes straight into its owner, so the early returns below need no cleanup of
    // their own.
    copy->image = gimp_image_duplicate(image);
    if (copy->image == -1) {
        *error = "GIMP could not copy the image to flatten it.";
        return false;
    }
    gimp_image_undo_disable(copy->image);
    // GIMP converts to RGB only from grey or indexed images, so an image already in RGB must skip
    // that call. The precision is handled the same way, and a failure of either leaves the layer
    // at -1.
    const bool converted =
        (gimp_image_base_type(copy->image) == GIMP_RGB || gimp_image_convert_rgb(copy->image)) &&
        (gimp_image_get_precision(copy->image) == GIMP_PRECISION_U8_GAMMA ||
         gimp_image_convert_precision(copy->image, GIMP_PRECISION_U8_GAMMA));
    *layer = converted ? gimp_image_flatten(copy->image) : -1;
    if (*layer == -1) {
        *error = "GIMP could not flatten the image to one 8-bit RGB picture.";
        return false;
    }
    return true;
}

bool write_picture(const uint8_t* rgb, uint16_t width, uint16_t height, const KeptFacts& facts, CBlock* file,
                   uint64_t* size, std::string* error) {
    StiRgb16Input input{};
    input.width = width;
    input.height = height;
    // The three channels share one buffer and differ only in where they start. With a step of 3,
    // pixel 2 has its red at byte 6, green at 7 and blue at 8.
    input.red = rgb;
    input.green = rgb + 1;
    input.blue = rgb + 2;
    input.pixelStep = 3;
    input.appData = facts.appData.empty() ? nullptr : facts.appData.data();
    input.appDataSize = (uint32_t)facts.appData.size();
    input.kept = kept_header_of_form(facts, STI_FORM_RGB16);
    uint8_t* out = nullptr;
    char message[256] = "";
    if (!sti_write_rgb16(&input, &out, size, message, sizeof message)) {
        *error = message;
        return false;
    }
    file->reset(out);
    return true;
}

}  // namespace

bool save_rgb16(gint32 image, const char* path, std::string* error) {
    const gint width = gimp_image_width(image), height = gimp_image_height(image);
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        *error = "The image is " + std::to_string(width) + " x " + std::to_string(height) +
                 " pixels, larger than an STI picture can be (65535 x 65535).";
        return false;
    }
    KeptFacts facts;
    std::vector<std::string> warnings;
    if (!read_kept_facts(image, &facts, error)) return false;
    picture_app_data_to_save(image, layers_bottom_first(image), &facts.appData, &warnings);
    ImageOwner copy;
    gint32 layer = -1;
    if (!flatten_copy(image, &copy, &layer, error)) return false;
    // Both sides at most 65535: three bytes a pixel fit size_t on 64-bit builds.
    CBlock rgb = allocate_block((size_t)width * (size_t)height * 3);
    if (!rgb) {
        *error = "Out of memory.";
        return false;
    }
    if (!read_rgb_layer(layer, (uint32_t)width, (uint32_t)height, rgb.get())) {
        *error = "Could not read the flattened picture's pixels.";
        return false;
    }
    CBlock file;
    uint64_t size = 0;
    if (!write_picture(rgb.get(), (uint16_t)width, (uint16_t)height, facts, &file, &size, error) ||
        !write_whole_file(path, file.get(), (size_t)size, error))
        return false;
    show_warnings(warnings);
    return true;
}

}  // namespace gimp_sti
