#include "save_indexed.h"

#include <memory>
#include <vector>

#include "c_block.h"
#include "kept_facts.h"
#include "layer_pixels.h"
#include "page_records.h"
#include "palette_map.h"
#include "parasites.h"
#include "sprite_layout.h"
#include "sti/sti.h"
#include "sti_file.h"

namespace gimp_sti {

namespace {

const uint32_t kMaxPageSide = 65535;
const uint32_t kMaxPages = 65535;

// One page encoded: its stream and its table entry.
struct PageStream {
    // Owns the encoded bytes. assemble only borrows the pointer, so the streams must outlive the
    // sti_write_pages call.
    CBlock data;
    uint32_t length = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    // The layer's x and y offsets from the origin, in the form fields_for_layer gives them.
    uint16_t preserved1 = 0;
    uint16_t preserved2 = 0;
};

// GIMP returns an allocated copy of the name, which is freed here after it is copied into the
// string; a null name becomes an empty one.
std::string layer_name(gint32 layer) {
    gchar* name = gimp_item_get_name(layer);
    std::string text = name != nullptr ? name : "";
    g_free(name);
    return text;
}

bool make_image_palette(gint32 image, PaletteMap* map, std::string* error) {
    gint colours = 0;
    guchar* colormap = gimp_image_get_colormap(image, &colours);
    const bool ok = make_palette_map(colormap, colours, map, error);
    g_free(colormap);
    return ok;
}

// The origin in image coordinates (sprite_layout.h says how it is found).
void find_origin(gint32 image, int64_t* x, int64_t* y) {
    std::vector<int32_t> horizontal, vertical;
    // GIMP starts the guide search at 0 and returns 0 after the last guide, so an image without
    // guides skips the loop.
    for (gint32 guide = gimp_image_find_next_guide(image, 0); guide > 0;
         guide = gimp_image_find_next_guide(image, guide)) {
        const gint position = gimp_image_get_guide_position(image, guide);
        // A horizontal guide marks a y position and a vertical one an x position, which is why the
        // two lists swap over in the calls below.
        if (gimp_image_get_guide_orientation(image, guide) == GIMP_ORIENTATION_HORIZONTAL)
            horizontal.push_back(position);
        else
            vertical.push_back(position);
    }
    int64_t keptX = 0, keptY = 0;
    // When the parasite is absent or malformed, kept is false and the origin rests on the guides
    // or the canvas corner.
    const bool kept = image_pair(image, kOriginParasite, INT32_MIN, INT32_MAX, &keptX, &keptY);
    *x = origin_on_axis(vertical.data(), vertical.size(), kept, keptX);
    *y = origin_on_axis(horizontal.data(), horizontal.size(), kept, keptY);
}

// An empty page's layer: still 1 x 1, transparent, and marked at open.
bool empty_page_size(gint32 layer, uint32_t width, uint32_t height, uint16_t* pageWidth, uint16_t* pageHeight) {
    int64_t w = 0, h = 0;
    // A marked layer that has since been resized fails here and is saved as an ordinary page of
    // its present size.
    if (width != 1 || height != 1 || !layer_pair(layer, kEmptyPageParasite, 0, kMaxPageSide, &w, &h)) return false;
    // An empty page has at least one side of zero, such as 0 x 0 or 12 x 0, so "12 34" does not
    // count as a marker. A layer that has been painted on is no longer transparent and is saved
    // with its pixel.
    if ((w != 0 && h != 0) || !layer_is_transparent(layer, width, height)) return false;
    *pageWidth = (uint16_t)w;
    *pageHeight = (uint16_t)h;
    return true;
}

// Encodes at the size already set in the page, so width and height must be filled in first. The
// indices may be null for an empty page, as encode_layer passes them.
bool encode_stream(const uint8_t* indices, PageStream* page, const std::string& name, std::string* error) {
    uint8_t* data = nullptr;
    char message[256] = "";
    if (!sti_encode_page(indices, page->width, page->height, &data, &page->length, message, sizeof message)) {
        *error = "Layer \"" + name + "\": " + message;
        return false;
    }
    // The page owns the codec's block from here on.
    page->data.reset(data);
    return true;
}

bool encode_layer(gint32 layer, const PaletteMap& map, int64_t originX, int64_t originY, PageStream* page,
                  std::string* error) {
    const std::string name = layer_name(layer);
    if (gimp_item_is_group(layer)) {
        *error = "Layer \"" + name + "\" is a layer group; an STI page is one layer. Merge the group first.";
        return false;
    }
    const gint width = gimp_drawable_width(layer), height = gimp_drawable_height(layer);
    // Past this test both sides lie in 1 to 65535, so the later casts to uint16_t lose nothing.
    if (width <= 0 || height <= 0 || (uint32_t)width > kMaxPageSide || (uint32_t)height > kMaxPageSide) {
        *error = "Layer \"" + name + "\" is " + std::to_string(width) + " x " + std::to_string(height) +
                 " pixels, larger than an STI page can be (65535 x 65535).";
        return false;
    }
    gint x = 0, y = 0;
    gimp_drawable_offsets(layer, &x, &y);
    std::string why;
    // The offsets are set before the empty-page case because an empty page keeps its offsets too.
    // A layer at x = 10 with the origin at x = 40 lies at -30, which is stored as 65506.
    if (!fields_for_layer(x, y, originX, originY, &page->preserved1, &page->preserved2, &why)) {
        *error = "Layer \"" + name + "\": " + why + ".";
        return false;
    }
    // On success the page takes the size from the parasite, not the layer's 1 x 1, and null stands
    // for its missing pixels. On failure the page's size is still unset and the lines below fill
    // it in.
    if (empty_page_size(layer, (uint32_t)width, (uint32_t)height, &page->width, &page->height))
        return encode_stream(nullptr, page, name, error);
    page->width = (uint16_t)width;
    page->height = (uint16_t)height;
    // Both sides at most 65535: the count fits size_t on 64-bit builds.
    CBlock indices = allocate_block((size_t)width * (size_t)height);
    if (!indices) {
        *error = "Out of memory.";
        return false;
    }
    return read_layer_indices(layer, name, map, page->width, page->height, indices.get(), error) &&
           encode_stream(indices.get(), page, name, error);
}

// GIMP hands out the layer list as a GLib allocation, so it must go back through g_free and not
// delete.
struct GFreeDeleter {
    void operator()(gint* p) const { g_free(p); }
};

// Every layer, bottom first.
bool encode_layers(gint32 image, const PaletteMap& map, std::vector<PageStream>* pages, std::string* error) {
    gint count = 0;
    const std::unique_ptr<gint, GFreeDeleter> layers(gimp_image_get_layers(image, &count));
    if (!layers || count <= 0) {
        *error = "The image has no layer to save.";
        return false;
    }
    if ((uint32_t)count > kMaxPages) {
        *error = "The image has " + std::to_string(count) + " layers; an STI file holds at most " +
                 std::to_string(kMaxPages) + " pages.";
        return false;
    }
    int64_t originX = 0, originY = 0;
    // Found once for the whole image, so that all pages measure their offsets from the same point.
    find_origin(image, &originX, &originY);
    pages->resize((size_t)count);
    // GIMP lists the top layer first.
    for (gint i = 0; i < count; ++i) {
        // With 3 layers, i = 0 takes layers[2], the bottom one, which becomes page 0.
        if (!encode_layer(layers.get()[count - 1 - i], map, originX, originY, &(*pages)[(size_t)i], error))
            return false;
    }
    return true;
}

bool assemble(const KeptFacts& facts, const PaletteMap& map, const std::vector<PageStream>& streams, CBlock* file,
              uint64_t* size, std::string* error) {
    std::vector<StiKeptSubImage> pages(streams.size());
    for (size_t i = 0; i < streams.size(); ++i) {
        const PageStream& s = streams[i];
        pages[i] = {s.preserved1, s.preserved2, s.height, s.width, s.data.get(), s.length};
    }
    StiPagesInput input{};
    input.palette = map.palette;
    input.pages = pages.data();
    input.pageCount = (uint32_t)pages.size();
    input.appData = facts.appData.empty() ? nullptr : facts.appData.data();
    input.appDataSize = (uint32_t)facts.appData.size();
    // encode_layers gives at least one page.
    header_size_to_save(facts, streams.size(), streams[0].width, streams[0].height, &input.headerWidth,
                        &input.headerHeight);
    uint8_t* out = nullptr;
    char message[256] = "";
    if (!sti_write_pages(&input, &out, size, message, sizeof message)) {
        *error = message;
        return false;
    }
    file->reset(out);
    // The header bytes the file was opened with, when it was indexed.
    const StiPreservedHeader* kept = kept_header_of_form(facts, STI_FORM_INDEXED);
    if (kept != nullptr && !sti_apply_preserved_header(kept, out, *size, message, sizeof message)) {
        *error = message;
        return false;
    }
    return true;
}

}  // namespace

bool save_indexed(gint32 image, const char* path, std::string* error) {
    PaletteMap map;
    KeptFacts facts;
    std::vector<PageStream> pages;
    CBlock file;
    uint64_t size = 0;
    std::vector<std::string> warnings;
    if (!make_image_palette(image, &map, error) || !read_kept_facts(image, &facts, error)) return false;
    // May change facts.appData, so it runs after read_kept_facts has filled it and before assemble
    // reads it.
    app_data_to_save(image, layers_bottom_first(image), &facts.appData, &warnings);
    if (!encode_layers(image, map, &pages, error) || !assemble(facts, map, pages, &file, &size, error)) return false;
    // sti_write_pages keeps files below 4 GiB.
    if (!write_whole_file(path, file.get(), (size_t)size, error)) return false;
    // Shown only once the file is written, so a failed save reports its error alone.
    show_warnings(warnings);
    return true;
}

}  // namespace gimp_sti
