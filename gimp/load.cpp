#include "load.h"

#include <vector>

#include "image_owner.h"
#include "layer_pixels.h"
#include "page_records.h"
#include "parasites.h"
#include "sprite_layout.h"
#include "sprite_pages.h"
#include "sti_file.h"

namespace gimp_sti {

namespace {

const char kRgbLayerName[] = "Picture";

bool create_image(uint32_t width, uint32_t height, GimpImageBaseType type, ImageOwner* owner, std::string* error) {
    owner->image = gimp_image_new((gint)width, (gint)height, type);
    if (owner->image == -1) {
        *error = "GIMP could not create an image of " + std::to_string(width) + " x " + std::to_string(height) +
                 " pixels.";
        return false;
    }
    gimp_image_undo_disable(owner->image);
    return true;
}

// A new layer on top of the stack, at (x, y) in the image.
bool add_layer(gint32 image, const std::string& name, uint32_t width, uint32_t height, GimpImageType type, gint x,
               gint y, gint32* layer, std::string* error) {
    *layer = gimp_layer_new(image, name.c_str(), (gint)width, (gint)height, type, 100, GIMP_LAYER_MODE_NORMAL);
    if (*layer == -1 || !gimp_image_insert_layer(image, *layer, 0, 0) || !gimp_layer_set_offsets(*layer, x, y)) {
        *error = "GIMP could not add the layer \"" + name + "\".";
        return false;
    }
    return true;
}

// Page `index` as a layer with its top-left pixel at (x, y) in the image.
bool add_page_layer(gint32 image, const StiImage& sti, uint32_t index, gint x, gint y, std::string* error) {
    const SpritePage page = sprite_page(sti, index);
    const PagePlacement placed = page_placement(page);
    const std::string name = "Page " + std::to_string(index) + (page.empty() ? " (empty)" : " (replace)");
    gint32 layer = -1;
    if (!add_layer(image, name, placed.width, placed.height, GIMP_INDEXEDA_IMAGE, x, y, &layer, error)) return false;
    if (page.empty()) {
        // A new layer is transparent already; the parasite keeps the size.
        if (!attach_layer_pair(layer, kEmptyPageParasite, page.width, page.height)) {
            *error = "GIMP could not keep the size of the empty page " + std::to_string(index) + ".";
            return false;
        }
        return true;
    }
    CBlock indices;
    if (!decode_sprite_page(sti, index, &indices, error)) return false;
    if (!fill_indexed_layer(layer, indices.get(), page.width, page.height)) {
        *error = "GIMP could not take the pixels of page " + std::to_string(index) + ".";
        return false;
    }
    return true;
}

// Whether the header has page 0's size (`s` has at least one page).
bool header_has_page_size(const StiImage& s) {
    const SpritePage page = sprite_page(s, 0);
    return page.width == s.width && page.height == s.height;
}

// The facts every STI image keeps beside its pixels.
bool attach_file_facts(gint32 image, const LoadedSti& sti, const char* form, std::string* error) {
    const StiImage& s = sti.image;
    const bool ok = attach_image_text(image, kFormParasite, form) &&
                    attach_image_pair(image, kHeaderSizeParasite, s.width, s.height) &&
                    attach_image_bytes(image, kHeaderParasite, sti.header, sizeof sti.header);
    if (!ok) {
        *error = "GIMP could not keep the file's header.";
        return false;
    }
    // The layers, bottom first, are the pages in table order.
    return keep_app_data(image, layers_bottom_first(image), s.appData, s.appDataSize, error);
}

bool build_sprite_image(const char* path, const LoadedSti& sti, ImageOwner* owner, std::string* error) {
    const StiImage& s = sti.image;
    std::vector<PagePlacement> placements;
    const SpriteCanvas canvas = sprite_canvas(s, &placements);
    // Refused before any layer is made, or the image itself.
    *error = check_sprite_pixels(path, placements.data(), placements.size());
    if (!error->empty()) return false;
    if (!create_image(canvas.width, canvas.height, GIMP_INDEXED, owner, error)) return false;
    const gint32 image = owner->image;
    if (!gimp_image_set_colormap(image, s.palette, 256)) {
        *error = "GIMP could not take the file's palette.";
        return false;
    }
    // Each page goes on top of the ones before it: page 0 ends at the bottom.
    for (uint32_t i = 0; i < placements.size(); ++i) {
        if (!add_page_layer(image, s, i, placements[i].x + canvas.originX, placements[i].y + canvas.originY, error))
            return false;
    }
    if (gimp_image_add_hguide(image, canvas.originY) == -1 || gimp_image_add_vguide(image, canvas.originX) == -1 ||
        !attach_image_pair(image, kOriginParasite, canvas.originX, canvas.originY)) {
        *error = "GIMP could not mark the sprite's origin.";
        return false;
    }
    if (!attach_file_facts(image, sti, kFormIndexed, error)) return false;
    // A single picture's header describes it: kept_facts.h says when a save follows it.
    if (placements.size() == 1 && header_has_page_size(s) &&
        !attach_image_text(image, kHeaderFollowsParasite, kHeaderFollowsPage)) {
        *error = "GIMP could not keep the file's header.";
        return false;
    }
    return true;
}

bool build_rgb_image(const LoadedSti& sti, ImageOwner* owner, std::string* error) {
    const StiImage& s = sti.image;
    *error = check_picture_size("The 16-bit picture", s.width, s.height);
    if (!error->empty()) return false;
    // At most kMaxPagePixels pixels: three bytes each fit size_t.
    CBlock rgb = allocate_block((size_t)s.width * s.height * 3);
    if (!rgb) {
        *error = "Out of memory.";
        return false;
    }
    char message[256] = "";
    if (!sti_decode_rgb565(&s, rgb.get(), message, sizeof message)) {
        *error = message;
        return false;
    }
    if (!create_image(s.width, s.height, GIMP_RGB, owner, error)) return false;
    gint32 layer = -1;
    if (!add_layer(owner->image, kRgbLayerName, s.width, s.height, GIMP_RGB_IMAGE, 0, 0, &layer, error)) return false;
    if (!fill_rgb_layer(layer, rgb.get(), s.width, s.height)) {
        *error = "GIMP could not take the picture's pixels.";
        return false;
    }
    return attach_file_facts(owner->image, sti, kFormRgb565, error);
}

// The first non-empty page alone at 0, 0; a 1 x 1 transparent image when
// every page is empty.
bool build_thumbnail_image(const StiImage& s, ImageOwner* owner, std::string* error) {
    const int32_t first = (s.flags & STI_ETRLE) ? sti_primary_sub(&s) : 0;
    const SpritePage page = first >= 0 ? sprite_page(s, (uint32_t)first) : SpritePage{0, 0, 0, 0};
    const PagePlacement placed = page_placement(page);
    if (!create_image(placed.width, placed.height, GIMP_INDEXED, owner, error)) return false;
    if (!gimp_image_set_colormap(owner->image, s.palette, 256)) {
        *error = "GIMP could not take the file's palette.";
        return false;
    }
    if (first < 0) {
        gint32 layer = -1;
        return add_layer(owner->image, "Page 0 (empty)", 1, 1, GIMP_INDEXEDA_IMAGE, 0, 0, &layer, error);
    }
    return add_page_layer(owner->image, s, (uint32_t)first, 0, 0, error);
}

}  // namespace

bool load_image(const char* path, gint32* image, std::string* error) {
    LoadedSti sti;
    if (!load_sti_file(path, &sti, error)) return false;
    ImageOwner owner;
    const bool built =
        sti.isRgb565() ? build_rgb_image(sti, &owner, error) : build_sprite_image(path, sti, &owner, error);
    if (!built) return false;
    gimp_image_set_filename(owner.image, path);
    gimp_image_undo_enable(owner.image);
    *image = owner.release();
    return true;
}

bool load_thumbnail(const char* path, gint32* image, gint* width, gint* height, std::string* error) {
    LoadedSti sti;
    if (!load_sti_file(path, &sti, error)) return false;
    ImageOwner owner;
    const StiImage& s = sti.image;
    if (sti.isRgb565()) {
        if (!build_rgb_image(sti, &owner, error)) return false;
        *width = s.width;
        *height = s.height;
    } else {
        if (!build_thumbnail_image(s, &owner, error)) return false;
        std::vector<PagePlacement> placements;
        const SpriteCanvas canvas = sprite_canvas(s, &placements);
        *width = (gint)canvas.width;
        *height = (gint)canvas.height;
    }
    gimp_image_undo_enable(owner.image);
    *image = owner.release();
    return true;
}

}  // namespace gimp_sti
