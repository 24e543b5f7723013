#include "load.h"

#include <new>
#include <vector>

#include "image_owner.h"
#include "layer_pixels.h"
#include "parasites.h"
#include "sprite_open.h"
#include "sprite_save.h"
#include "sti_file.h"

namespace gimp_sti {

namespace {

using sti_sprite::SpriteDocument;
using sti_sprite::SpriteLayer;

bool create_image(const SpriteDocument& document, ImageOwner* owner, std::string* error) {
    const GimpImageBaseType type = document.mode == sti_sprite::kModeIndexed ? GIMP_INDEXED : GIMP_RGB;
    owner->image = gimp_image_new((gint)document.width, (gint)document.height, type);
    if (owner->image == -1) {
        *error = "GIMP could not create an image of " + std::to_string(document.width) + " x " +
                 std::to_string(document.height) + " pixels.";
        return false;
    }
    gimp_image_undo_disable(owner->image);
    if (type == GIMP_INDEXED &&
        !gimp_image_set_colormap(owner->image, document.colormap.data(), (gint)(document.colormap.size() / 3))) {
        *error = "GIMP could not take the file's palette.";
        return false;
    }
    return true;
}

GimpImageType layer_type(sti_sprite::SpritePixels form) {
    switch (form) {
        case sti_sprite::kPixelsRgb:
            return GIMP_RGB_IMAGE;
        case sti_sprite::kPixelsIndexed:
            return GIMP_INDEXED_IMAGE;
        default:
            return GIMP_INDEXEDA_IMAGE;
    }
}

// Layer `index` of the document on top of the stack.
bool add_layer(gint32 image, const SpriteLayer& from, uint32_t index, std::string* error) {
    const bool rgb = from.form == sti_sprite::kPixelsRgb;
    const gint32 layer = gimp_layer_new(image, from.name.c_str(), (gint)from.width, (gint)from.height,
                                        layer_type(from.form), 100, GIMP_LAYER_MODE_NORMAL);
    if (layer == -1 || !gimp_image_insert_layer(image, layer, 0, 0) || !gimp_layer_set_offsets(layer, from.x, from.y)) {
        *error = "GIMP could not add the layer \"" + from.name + "\".";
        return false;
    }
    std::string refused;
    if (!attach_facts(layer, false, from.facts, &refused)) {
        *error = sti_sprite::fact_not_kept_message(refused, index);
        return false;
    }
    if (!fill_layer(layer, from)) {
        *error = rgb ? "GIMP could not take the picture's pixels."
                     : "GIMP could not take the pixels of page " + std::to_string(index) + ".";
        return false;
    }
    return true;
}

// The document as a new GIMP image: the layers bottom first, the guides,
// the image's facts.
bool build_image(const SpriteDocument& document, ImageOwner* owner, std::string* error) {
    if (!create_image(document, owner, error)) return false;
    const gint32 image = owner->image;
    // Each layer goes on top of the ones before it: the first ends at the bottom.
    for (uint32_t i = 0; i < document.layers.size(); ++i) {
        if (!add_layer(image, document.layers[i], i, error)) return false;
    }
    for (const sti_sprite::SpriteGuide& guide : document.guides) {
        const gint32 added = guide.orientation == sti_sprite::kGuideHorizontal
                                 ? gimp_image_add_hguide(image, guide.position)
                                 : gimp_image_add_vguide(image, guide.position);
        if (added == -1) {
            *error = "GIMP could not mark the sprite's origin.";
            return false;
        }
    }
    std::string refused;
    if (!attach_facts(image, true, document.facts, &refused)) {
        *error = sti_sprite::fact_not_kept_message(refused, 0);
        return false;
    }
    return true;
}

}  // namespace

bool load_image(const char* path, gint32* image, std::string* error) {
    try {
        sti_sprite::FileBytes bytes;
        SpriteDocument document;
        std::vector<std::string> warnings;
        if (!sti_sprite::read_sti_file(path, &bytes, error) ||
            !sti_sprite::open_sprite(bytes.data.get(), bytes.size, path, &document, &warnings, error))
            return false;
        bytes = sti_sprite::FileBytes();
        ImageOwner owner;
        if (!build_image(document, &owner, error)) return false;
        gimp_image_set_filename(owner.image, path);
        gimp_image_undo_enable(owner.image);
        *image = owner.release();
        return true;
    } catch (const std::bad_alloc&) {
        *error = "Out of memory.";
        return false;
    }
}

bool load_thumbnail(const char* path, gint32* image, gint* width, gint* height, std::string* error) {
    try {
        sti_sprite::FileBytes bytes;
        SpriteDocument thumbnail;
        uint32_t fullWidth = 0, fullHeight = 0;
        if (!sti_sprite::read_sti_file(path, &bytes, error) ||
            !sti_sprite::open_sprite_thumbnail(bytes.data.get(), bytes.size, &thumbnail, &fullWidth, &fullHeight,
                                               error))
            return false;
        ImageOwner owner;
        if (!build_image(thumbnail, &owner, error)) return false;
        gimp_image_undo_enable(owner.image);
        *width = (gint)fullWidth;
        *height = (gint)fullHeight;
        *image = owner.release();
        return true;
    } catch (const std::bad_alloc&) {
        *error = "Out of memory.";
        return false;
    }
}

}  // namespace gimp_sti
