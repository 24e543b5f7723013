#include "image_document.h"

#include <algorithm>
#include <vector>

#include "image_owner.h"
#include "layer_pixels.h"
#include "parasites.h"

namespace gimp_sti {

namespace {

using sti_sprite::SpriteDocument;
using sti_sprite::SpriteLayer;

// The image's layers, bottom first (GIMP lists the top one first).
std::vector<gint32> layers_bottom_first(gint32 image) {
    gint count = 0;
    gint* layers = gimp_image_get_layers(image, &count);
    std::vector<gint32> out;
    for (gint i = count - 1; layers != nullptr && i >= 0; --i) out.push_back(layers[i]);
    g_free(layers);
    return out;
}

std::string item_name(gint32 item) {
    gchar* name = gimp_item_get_name(item);
    std::string text = name != nullptr ? name : "";
    g_free(name);
    return text;
}

sti_sprite::SpriteMode image_mode(gint32 image) {
    switch (gimp_image_base_type(image)) {
        case GIMP_INDEXED:
            return sti_sprite::kModeIndexed;
        case GIMP_GRAY:
            return sti_sprite::kModeGray;
        default:
            return sti_sprite::kModeRgb;
    }
}

std::vector<uint8_t> image_colormap(gint32 image) {
    gint colours = 0;
    guchar* colormap = gimp_image_get_colormap(image, &colours);
    std::vector<uint8_t> out;
    if (colormap != nullptr && colours > 0) out.assign(colormap, colormap + 3 * (size_t)colours);
    g_free(colormap);
    return out;
}

std::vector<sti_sprite::SpriteGuide> image_guides(gint32 image) {
    std::vector<sti_sprite::SpriteGuide> guides;
    for (gint32 guide = gimp_image_find_next_guide(image, 0); guide > 0;
         guide = gimp_image_find_next_guide(image, guide)) {
        const bool horizontal = gimp_image_get_guide_orientation(image, guide) == GIMP_ORIENTATION_HORIZONTAL;
        guides.push_back({horizontal ? sti_sprite::kGuideHorizontal : sti_sprite::kGuideVertical,
                          gimp_image_get_guide_position(image, guide)});
    }
    return guides;
}

uint32_t side(gint value) { return value > 0 ? (uint32_t)value : 0; }

SpriteLayer read_layer(gint32 layer) {
    SpriteLayer out;
    out.name = item_name(layer);
    gint x = 0, y = 0;
    gimp_drawable_offsets(layer, &x, &y);
    out.x = x;
    out.y = y;
    out.width = side(gimp_drawable_width(layer));
    out.height = side(gimp_drawable_height(layer));
    out.isGroup = gimp_item_is_group(layer);
    out.facts = read_facts(layer, false);
    return out;
}

// The image as one 8-bit RGB layer of its size, in a copy that `copy` owns.
bool flatten_copy(gint32 image, ImageOwner* copy, gint32* layer, std::string* error) {
    copy->image = gimp_image_duplicate(image);
    if (copy->image == -1) {
        *error = "GIMP could not copy the image to flatten it.";
        return false;
    }
    gimp_image_undo_disable(copy->image);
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

}  // namespace

SpriteDocument read_document(gint32 image) {
    SpriteDocument document;
    document.mode = image_mode(image);
    document.width = side(gimp_image_width(image));
    document.height = side(gimp_image_height(image));
    document.guides = image_guides(image);
    if (document.mode == sti_sprite::kModeIndexed) document.colormap = image_colormap(image);
    for (gint32 layer : layers_bottom_first(image)) document.layers.push_back(read_layer(layer));
    document.facts = read_facts(image, true);
    return document;
}

bool read_layer_pixels(gint32 image, SpriteDocument* document, std::string* error) {
    const std::vector<gint32> layers = layers_bottom_first(image);
    for (size_t i = 0; i < layers.size() && i < document->layers.size(); ++i) {
        SpriteLayer& layer = document->layers[i];
        if (!read_indexed_layer(layers[i], layer.width, layer.height, &layer.form, &layer.pixels)) {
            *error = "Could not read the pixels of layer \"" + layer.name + "\".";
            return false;
        }
    }
    return true;
}

bool read_flattened_picture(gint32 image, SpriteDocument* document, std::string* error) {
    ImageOwner copy;
    gint32 layer = -1;
    if (!flatten_copy(image, &copy, &layer, error)) return false;
    if (!read_rgb_layer(layer, document->width, document->height, &document->picture)) {
        *error = "Could not read the flattened picture's pixels.";
        return false;
    }
    return true;
}

}  // namespace gimp_sti
