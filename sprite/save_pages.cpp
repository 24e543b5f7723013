#include "save_pages.h"

#include "app_data_facts.h"
#include "c_block.h"
#include "fact_names.h"
#include "fact_text.h"
#include "kept_facts.h"
#include "layer_indices.h"
#include "palette_map.h"
#include "sprite_layout.h"
#include "sti/sti.h"

namespace sti_sprite {

namespace {

const uint32_t kMaxPageSide = 65535;
const uint32_t kMaxPages = 65535;

// One page encoded: its stream and its table entry.
struct PageStream {
    CBlock data;
    uint32_t length = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t preserved1 = 0;
    uint16_t preserved2 = 0;
};

bool make_document_palette(const SpriteDocument& document, PaletteMap* map, std::string* error) {
    const std::vector<uint8_t>& colormap = document.colormap;
    // A colour map of 2^31 entries or more is "more than 256" all the same.
    const size_t entries = colormap.size() / 3;
    const int32_t colours = entries > 257 ? 257 : (int32_t)entries;
    return make_palette_map(colormap.empty() ? nullptr : colormap.data(), colours, map, error);
}

// The origin on the canvas (sprite_layout.h says how it is found).
void find_origin(const SpriteDocument& document, int64_t* x, int64_t* y) {
    std::vector<int32_t> horizontal, vertical;
    for (const SpriteGuide& guide : document.guides)
        (guide.orientation == kGuideHorizontal ? horizontal : vertical).push_back(guide.position);
    int64_t keptX = 0, keptY = 0;
    const bool kept = fact_pair(document.facts, kOriginFact, INT32_MIN, INT32_MAX, &keptX, &keptY);
    *x = origin_on_axis(vertical.data(), vertical.size(), kept, keptX);
    *y = origin_on_axis(horizontal.data(), horizontal.size(), kept, keptY);
}

// What refuses one layer before its pixels are read; its table fields go
// to *page.
bool check_layer(const SpriteLayer& layer, int64_t originX, int64_t originY, PageStream* page, std::string* error) {
    if (layer.isGroup) {
        *error = "Layer \"" + layer.name + "\" is a layer group; an STI page is one layer. Merge the group first.";
        return false;
    }
    if (layer.width == 0 || layer.height == 0 || layer.width > kMaxPageSide || layer.height > kMaxPageSide) {
        *error = "Layer \"" + layer.name + "\" is " + std::to_string(layer.width) + " x " +
                 std::to_string(layer.height) + " pixels, larger than an STI page can be (65535 x 65535).";
        return false;
    }
    std::string why;
    if (!fields_for_layer(layer.x, layer.y, originX, originY, &page->preserved1, &page->preserved2, &why)) {
        *error = "Layer \"" + layer.name + "\": " + why + ".";
        return false;
    }
    return true;
}

// The image and its layers' number, before any layer.
bool check_image(const SpriteDocument& document, PaletteMap* map, KeptFacts* facts, std::string* error) {
    if (!make_document_palette(document, map, error) || !read_kept_facts(document, facts, error)) return false;
    const size_t count = document.layers.size();
    if (count == 0) {
        *error = "The image has no layer to save.";
        return false;
    }
    if (count > kMaxPages) {
        *error = "The image has " + std::to_string(count) + " layers; an STI file holds at most " +
                 std::to_string(kMaxPages) + " pages.";
        return false;
    }
    return true;
}

bool encode_stream(const uint8_t* indices, PageStream* page, const std::string& name, std::string* error) {
    uint8_t* data = nullptr;
    char message[256] = "";
    if (!sti_encode_page(indices, page->width, page->height, &data, &page->length, message, sizeof message)) {
        *error = "Layer \"" + name + "\": " + message;
        return false;
    }
    page->data.reset(data);
    return true;
}

bool encode_layer(const SpriteLayer& layer, const PaletteMap& map, int64_t originX, int64_t originY,
                  PageStream* page, std::string* error) {
    if (!check_layer(layer, originX, originY, page, error)) return false;
    if (empty_page_size(layer, &page->width, &page->height)) return encode_stream(nullptr, page, layer.name, error);
    *error = check_indexed_pixels(layer);
    if (!error->empty()) return false;
    page->width = (uint16_t)layer.width;
    page->height = (uint16_t)layer.height;
    // Both sides at most 65535: the count fits size_t on 64-bit builds.
    CBlock indices = allocate_block((size_t)layer.width * layer.height);
    if (!indices) {
        *error = "Out of memory.";
        return false;
    }
    return map_layer_indices(layer, map, indices.get(), error) && encode_stream(indices.get(), page, layer.name, error);
}

bool assemble(const KeptFacts& facts, const PaletteMap& map, const std::vector<PageStream>& streams,
              std::vector<uint8_t>* file, std::string* error) {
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
    // check_image gives at least one page.
    header_size_to_save(facts, streams.size(), streams[0].width, streams[0].height, &input.headerWidth,
                        &input.headerHeight);
    uint8_t* out = nullptr;
    uint64_t size = 0;
    char message[256] = "";
    if (!sti_write_pages(&input, &out, &size, message, sizeof message)) {
        *error = message;
        return false;
    }
    const CBlock owned(out);
    // The header bytes the file was opened with, when it was indexed.
    const StiPreservedHeader* kept = kept_header_of_form(facts, STI_FORM_INDEXED);
    if (kept != nullptr && !sti_apply_preserved_header(kept, out, size, message, sizeof message)) {
        *error = message;
        return false;
    }
    // sti_write_pages keeps files below 4 GiB.
    file->assign(out, out + (size_t)size);
    return true;
}

}  // namespace

std::string check_pages_save(const SpriteDocument& document) {
    PaletteMap map;
    KeptFacts facts;
    std::string error;
    if (!check_image(document, &map, &facts, &error)) return error;
    int64_t originX = 0, originY = 0;
    find_origin(document, &originX, &originY);
    PageStream page;
    for (const SpriteLayer& layer : document.layers) {
        if (!check_layer(layer, originX, originY, &page, &error)) return error;
    }
    return std::string();
}

bool save_pages(const SpriteDocument& document, std::vector<uint8_t>* file, std::vector<std::string>* warnings,
                std::string* error) {
    PaletteMap map;
    KeptFacts facts;
    if (!check_image(document, &map, &facts, error)) return false;
    app_data_for_sprite(image_app_data(document, facts.appData), layer_records(document), &facts.appData, warnings);
    int64_t originX = 0, originY = 0;
    find_origin(document, &originX, &originY);
    std::vector<PageStream> pages(document.layers.size());
    for (size_t i = 0; i < pages.size(); ++i) {
        if (!encode_layer(document.layers[i], map, originX, originY, &pages[i], error)) return false;
    }
    return assemble(facts, map, pages, file, error);
}

}  // namespace sti_sprite
