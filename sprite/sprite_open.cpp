#include "sprite_open.h"

#include <new>
#include <stdexcept>

#include "app_data_facts.h"
#include "c_block.h"
#include "fact_names.h"
#include "fact_text.h"
#include "sprite_layout.h"
#include "sprite_pages.h"
#include "sti/sti.h"

namespace sti_sprite {

namespace {

const char kRgbLayerName[] = "Picture";
const char kOutOfMemory[] = "Out of memory.";

// A parsed file and its header as read (kept for the bytes no reader
// interprets); releases the record on scope exit.
struct ParsedFile {
    StiImage image{};
    const uint8_t* header = nullptr;

    ParsedFile() = default;
    ~ParsedFile() { sti_free(&image); }
    ParsedFile(const ParsedFile&) = delete;
    ParsedFile& operator=(const ParsedFile&) = delete;

    bool isRgb565() const { return (image.flags & STI_RGB) != 0; }
};

bool parse_file(const uint8_t* bytes, size_t size, ParsedFile* file, std::string* error) {
    char message[256] = "";
    if (!sti_parse(bytes, size, &file->image, message, sizeof message)) {
        *error = message;
        return false;
    }
    // A parsed file holds at least the header.
    file->header = bytes;
    return true;
}

std::string page_layer_name(uint32_t index, bool empty) {
    return "Page " + std::to_string(index) + (empty ? " (empty)" : " (replace)");
}

// A 1 x 1 transparent layer.
void make_transparent_stand_in(SpriteLayer* layer) {
    layer->width = 1;
    layer->height = 1;
    layer->form = kPixelsIndexedAlpha;
    layer->pixels.assign(2, 0);
}

// Page `index` as a layer with its top-left pixel at (x, y) on the canvas:
// index 0 transparent, every other index opaque; an empty page a
// transparent stand-in that keeps its size.
bool make_page_layer(const StiImage& image, uint32_t index, int32_t x, int32_t y, SpriteLayer* layer,
                     std::string* error) {
    const SpritePage page = sprite_page(image, index);
    layer->name = page_layer_name(index, page.empty());
    layer->x = x;
    layer->y = y;
    if (page.empty()) {
        make_transparent_stand_in(layer);
        layer->facts.push_back(pair_fact(kEmptyPageFact, page.width, page.height));
        return true;
    }
    CBlock indices;
    if (!decode_sprite_page(image, index, &indices, error)) return false;
    // decode_sprite_page holds a page to kMaxPagePixels: twice that fits size_t.
    const size_t count = (size_t)page.width * page.height;
    layer->width = page.width;
    layer->height = page.height;
    layer->form = kPixelsIndexedAlpha;
    layer->pixels.resize(2 * count);
    const uint8_t* in = indices.get();
    for (size_t i = 0; i < count; ++i) {
        layer->pixels[2 * i] = in[i];
        layer->pixels[2 * i + 1] = in[i] != 0 ? 255 : 0;
    }
    return true;
}

// Whether the header has page 0's size (`image` has at least one page).
bool header_has_page_size(const StiImage& image) {
    const SpritePage page = sprite_page(image, 0);
    return page.width == image.width && page.height == image.height;
}

// The facts every STI image keeps beside its pixels; the layers must be
// the pages already.
void add_file_facts(const ParsedFile& file, const char* form, SpriteDocument* document) {
    const StiImage& s = file.image;
    document->facts.push_back(text_fact(kFormFact, form));
    document->facts.push_back(pair_fact(kHeaderSizeFact, s.width, s.height));
    document->facts.push_back(bytes_fact(kHeaderFact, file.header, STI_HEADER_SIZE));
    keep_app_data(s.appData, s.appDataSize, document);
}

bool open_indexed(const ParsedFile& file, const std::string& fileName, SpriteDocument* document,
                  std::string* error) {
    const StiImage& s = file.image;
    std::vector<PagePlacement> placements;
    const SpriteCanvas canvas = sprite_canvas(s, &placements);
    // Refused before any page is decoded.
    *error = check_sprite_pixels(fileName, placements.data(), placements.size());
    if (!error->empty()) return false;
    document->mode = kModeIndexed;
    document->width = canvas.width;
    document->height = canvas.height;
    document->colormap.assign(s.palette, s.palette + STI_PALETTE_SIZE);
    document->layers.resize(placements.size());
    for (uint32_t i = 0; i < placements.size(); ++i) {
        if (!make_page_layer(s, i, placements[i].x + canvas.originX, placements[i].y + canvas.originY,
                             &document->layers[i], error))
            return false;
    }
    document->guides = {{kGuideHorizontal, canvas.originY}, {kGuideVertical, canvas.originX}};
    document->facts.push_back(pair_fact(kOriginFact, canvas.originX, canvas.originY));
    add_file_facts(file, kFormIndexed, document);
    // A single picture's header describes it: kept_facts.h says when a save follows it.
    if (placements.size() == 1 && header_has_page_size(s))
        document->facts.push_back(text_fact(kHeaderFollowsFact, kHeaderFollowsPage));
    return true;
}

bool open_rgb16(const ParsedFile& file, SpriteDocument* document, std::string* error) {
    const StiImage& s = file.image;
    *error = check_picture_size("The 16-bit picture", s.width, s.height);
    if (!error->empty()) return false;
    // At most kMaxPagePixels pixels: three bytes each fit size_t.
    std::vector<uint8_t> rgb((size_t)s.width * s.height * 3);
    char message[256] = "";
    if (!sti_decode_rgb565(&s, rgb.data(), message, sizeof message)) {
        *error = message;
        return false;
    }
    document->mode = kModeRgb;
    document->width = s.width;
    document->height = s.height;
    SpriteLayer layer;
    layer.name = kRgbLayerName;
    layer.width = s.width;
    layer.height = s.height;
    layer.form = kPixelsRgb;
    layer.pixels = rgb;
    document->layers.push_back(std::move(layer));
    document->picture = std::move(rgb);
    add_file_facts(file, kFormRgb565, document);
    return true;
}

// The first non-empty page alone at 0, 0.
bool open_sprite_preview(const StiImage& s, SpriteDocument* thumbnail, std::string* error) {
    thumbnail->mode = kModeIndexed;
    thumbnail->colormap.assign(s.palette, s.palette + STI_PALETTE_SIZE);
    thumbnail->layers.resize(1);
    SpriteLayer& layer = thumbnail->layers[0];
    const int32_t first = (s.flags & STI_ETRLE) ? sti_primary_sub(&s) : 0;
    if (first < 0) {
        layer.name = page_layer_name(0, true);
        make_transparent_stand_in(&layer);
    } else if (!make_page_layer(s, (uint32_t)first, 0, 0, &layer, error)) {
        return false;
    }
    thumbnail->width = layer.width;
    thumbnail->height = layer.height;
    return true;
}

// Runs `open` with the document and warnings cleared; a shortage of
// memory is a refusal like any other.
template <typename Open>
bool open_guarded(SpriteDocument* document, std::string* error, Open open) {
    *document = SpriteDocument();
    error->clear();
    try {
        if (open()) return true;
    } catch (const std::bad_alloc&) {
        *error = kOutOfMemory;
    } catch (const std::length_error&) {
        *error = kOutOfMemory;
    }
    *document = SpriteDocument();
    return false;
}

}  // namespace

bool open_sprite(const uint8_t* bytes, size_t size, const std::string& fileName, SpriteDocument* document,
                 std::vector<std::string>* warnings, std::string* error) {
    warnings->clear();
    return open_guarded(document, error, [&] {
        ParsedFile file;
        if (!parse_file(bytes, size, &file, error)) return false;
        return file.isRgb565() ? open_rgb16(file, document, error)
                               : open_indexed(file, fileName, document, error);
    });
}

bool open_sprite_thumbnail(const uint8_t* bytes, size_t size, SpriteDocument* thumbnail, uint32_t* fullWidth,
                           uint32_t* fullHeight, std::string* error) {
    return open_guarded(thumbnail, error, [&] {
        ParsedFile file;
        if (!parse_file(bytes, size, &file, error)) return false;
        const StiImage& s = file.image;
        if (file.isRgb565()) {
            if (!open_rgb16(file, thumbnail, error)) return false;
            *fullWidth = s.width;
            *fullHeight = s.height;
            return true;
        }
        if (!open_sprite_preview(s, thumbnail, error)) return false;
        std::vector<PagePlacement> placements;
        const SpriteCanvas canvas = sprite_canvas(s, &placements);
        *fullWidth = canvas.width;
        *fullHeight = canvas.height;
        return true;
    });
}

}  // namespace sti_sprite
