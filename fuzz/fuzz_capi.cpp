// The C interface's open and save entries, and its converter entries, on
// any bytes. Byte 0 chooses edits made through the interface before the
// save (bit 0: the first layer's first pixel made opaque index 0; bit 1:
// the top layer removed; bit 2: the bottom layer moved to the top; bit 3:
// the guides removed) and the converter's arguments (bits 4 and 5: the
// sheet's columns, 0 a square; bit 6: a GIF delay of 30 ms, not 0; bit 7:
// the GIF's pages 0-1 only); the rest is the file, and also, split at its
// line ends, the paths of a tree to plan.
//
// Checks: every refusal carries a message and hands out no handle; an
// opened document's layers hold the pixels their size and form say, and
// each page's layer the index and alpha pairs the file's own page
// decodes to; a document saved unedited gives the file's pages again,
// their sizes, offsets and indices; and any saved file, opened and saved
// again, gives the same bytes. Of the converter's: info's text names the
// file first and ends a line; export lists each page with a size once,
// in table order, sti.json last, and each page's picture is the indices
// the file entries decode; a sheet holds its pixels; every GIF frame lies
// inside its canvas and is its page's indices; a tree's plan takes only
// STI names among the paths, each at most once.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <string>
#include <vector>

#include "capi/sti_capi.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Pixels decoded per input at most, so that headers claiming 65535 x 65535
// pages keep each run fast and small; larger inputs are still parsed.
const uint64_t kPixelBudget = (uint64_t)1 << 20;

void require(bool condition, const char* what) {
    if (condition) return;
    fprintf(stderr, "invariant broken: %s\n", what);
    abort();
}

// A call's answer: true on success; a failure must carry a message.
// `error` is read only here, after the call has run.
bool Succeeded(int32_t answer, StiCapiError*& error) {
    if (answer == 1) {
        require(error == nullptr, "a success carries no error");
        return true;
    }
    require(answer == 0 && error != nullptr, "a failure answers 0 with an error");
    require(sti_capi_error_message(error)[0] != '\0', "a failure carries a message");
    sti_capi_error_free(error);
    return false;
}

#define CALL(call) (error = nullptr, Succeeded(call, error))
#define MUST(call) require(CALL(call), #call)

const char kName[] = "FUZZ.STI";

struct Page {
    StiCapiPageInfo info;
    bool decoded;
    Bytes indices;
};

// The file's pages as the file entries give them; false when the file is
// refused or its pages are past the budget.
bool ReadPages(const uint8_t* data, size_t size, std::vector<Page>* pages, bool* rgb) {
    StiCapiError* error = nullptr;
    StiCapiFile* file = nullptr;
    if (!CALL(sti_capi_file_open(data, size, &file, &error))) {
        require(file == nullptr, "a refused file hands out no handle");
        return false;
    }
    StiCapiFileInfo info;
    MUST(sti_capi_file_info(file, &info, &error));
    *rgb = info.form == STI_CAPI_FORM_RGB16;
    uint64_t pixels = *rgb ? (uint64_t)info.width * info.height : 0;
    for (uint32_t i = 0; i < info.pageCount; ++i) {
        Page page{};
        MUST(sti_capi_file_page(file, i, &page.info, &error));
        pixels += (uint64_t)page.info.width * page.info.height;
        pages->push_back(page);
    }
    if (pixels > kPixelBudget) {
        sti_capi_file_free(file);
        return false;
    }
    for (uint32_t i = 0; i < info.pageCount; ++i) {
        Page& page = (*pages)[i];
        // Exactly the page's size, so that the sanitizers catch a write past it.
        page.indices.resize((size_t)page.info.width * page.info.height);
        page.decoded = CALL(sti_capi_file_decode_page(file, i, page.indices.data(), page.indices.size(), &error));
    }
    sti_capi_file_free(file);
    return true;
}

void CheckLayers(StiCapiDocument* document, const std::vector<Page>& pages, bool rgb) {
    StiCapiError* error = nullptr;
    StiCapiDocumentInfo info;
    MUST(sti_capi_document_info(document, &info, &error));
    require(rgb || info.layerCount == (pages.empty() ? 1 : pages.size()), "a layer for every page");
    for (uint32_t i = 0; i < info.layerCount; ++i) {
        StiCapiLayerInfo layer;
        const uint8_t* pixels = nullptr;
        uint64_t size = 0;
        MUST(sti_capi_document_layer(document, i, &layer, &error));
        MUST(sti_capi_document_layer_pixels(document, i, &pixels, &size, &error));
        const uint64_t perPixel = layer.form == STI_CAPI_PIXELS_RGB ? 3 : 2;
        require(size == (uint64_t)layer.width * layer.height * perPixel, "a layer holds its pixels");
        if (rgb || i >= pages.size() || pages[i].indices.empty()) continue;
        require(pages[i].decoded, "an opened page decodes");
        require(size == 2 * pages[i].indices.size(), "a page's layer has its size");
        for (size_t k = 0; k < pages[i].indices.size(); ++k) {
            const uint8_t index = pages[i].indices[k];
            require(pixels[2 * k] == index && pixels[2 * k + 1] == (index != 0 ? 255 : 0), "a page's pairs");
        }
    }
}

void Edit(StiCapiDocument* document, uint8_t edits) {
    StiCapiError* error = nullptr;
    StiCapiDocumentInfo info;
    MUST(sti_capi_document_info(document, &info, &error));
    if ((edits & 1) && info.layerCount != 0) {
        StiCapiLayerInfo layer;
        const uint8_t* pixels = nullptr;
        uint64_t size = 0;
        const char* name = nullptr;
        MUST(sti_capi_document_layer(document, 0, &layer, &error));
        MUST(sti_capi_document_layer_pixels(document, 0, &pixels, &size, &error));
        MUST(sti_capi_document_layer_name(document, 0, &name, &error));
        if (layer.form == STI_CAPI_PIXELS_INDEXED_ALPHA && size >= 2) {
            Bytes changed(pixels, pixels + size);
            const std::string kept = name;
            changed[0] = 0;
            changed[1] = 255;
            MUST(sti_capi_document_set_layer(document, 0, &layer, kept.c_str(), changed.data(), changed.size(), &error));
        }
    }
    if ((edits & 2) && info.layerCount != 0) MUST(sti_capi_document_remove_layer(document, info.layerCount - 1, &error));
    MUST(sti_capi_document_info(document, &info, &error));
    if ((edits & 4) && info.layerCount != 0) MUST(sti_capi_document_move_layer(document, 0, info.layerCount - 1, &error));
    if (edits & 8) MUST(sti_capi_document_set_guides(document, nullptr, 0, &error));
}

// The document's saved file; false when the save refuses it.
bool Save(const StiCapiDocument* document, Bytes* file) {
    StiCapiError* error = nullptr;
    StiCapiSaved* saved = nullptr;
    if (!CALL(sti_capi_document_save(document, &saved, &error))) {
        require(saved == nullptr, "a refused save hands out no handle");
        return false;
    }
    const uint8_t* data = nullptr;
    uint64_t size = 0;
    uint32_t warnings = 0;
    MUST(sti_capi_saved_file(saved, &data, &size, &error));
    MUST(sti_capi_saved_warning_count(saved, &warnings, &error));
    for (uint32_t i = 0; i < warnings; ++i) {
        const char* text = nullptr;
        MUST(sti_capi_saved_warning(saved, i, &text, &error));
        require(text[0] != '\0', "a warning says something");
    }
    file->assign(data, data + size);
    sti_capi_saved_free(saved);
    return true;
}

void CheckSavedPages(const Bytes& file, const std::vector<Page>& pages) {
    std::vector<Page> again;
    bool rgb = false;
    require(ReadPages(file.data(), file.size(), &again, &rgb), "a saved file opens");
    require(again.size() == pages.size(), "the pages come back");
    for (size_t i = 0; i < pages.size(); ++i) {
        const StiCapiPageInfo& a = pages[i].info;
        const StiCapiPageInfo& b = again[i].info;
        require(a.width == b.width && a.height == b.height && a.x == b.x && a.y == b.y, "a page's place and size");
        require(again[i].decoded && again[i].indices == pages[i].indices, "a page's indices");
    }
}

// The picture's pixels, checked against its size and format.
Bytes TakePicture(StiCapiPicture* picture) {
    StiCapiError* error = nullptr;
    StiCapiPictureInfo info;
    const uint8_t* pixels = nullptr;
    const uint8_t* palette = nullptr;
    uint64_t size = 0, paletteSize = 0;
    MUST(sti_capi_picture_info(picture, &info, &error));
    MUST(sti_capi_picture_pixels(picture, &pixels, &size, &error));
    MUST(sti_capi_picture_palette(picture, &palette, &paletteSize, &error));
    const bool indexed = info.format == STI_CAPI_PICTURE_INDEXED;
    require(size == (uint64_t)info.width * info.height * (indexed ? 1 : 3), "a picture holds its pixels");
    require(paletteSize == (indexed ? 768u : 0u) && info.transparentIndex == (indexed ? 0 : -1), "its palette");
    Bytes taken(pixels, pixels + size);
    sti_capi_picture_free(picture);
    return taken;
}

void CheckInfo(const uint8_t* data, size_t size) {
    StiCapiError* error = nullptr;
    for (uint32_t json = 0; json <= 1; ++json) {
        StiCapiInfo* info = nullptr;
        if (!CALL(sti_capi_info_make(data, size, kName, json, &info, &error))) {
            require(info == nullptr, "a refused info hands out no handle");
            continue;
        }
        const char* text = nullptr;
        const char* failure = nullptr;
        uint64_t length = 0;
        MUST(sti_capi_info_text(info, &text, &length, &error));
        MUST(sti_capi_info_failure(info, &failure, &error));
        const std::string printed(text, length);
        require(!printed.empty() && printed.back() == '\n', "info prints whole lines");
        require(json == 1 || printed.compare(0, sizeof kName, std::string(kName) + "\n") == 0, "info names the file");
        sti_capi_info_free(info);
    }
}

// `pages` are the file entries' pages (none for a file they refuse or one
// past the budget, whose pictures are then not decoded).
void CheckExport(const uint8_t* data, size_t size, const std::vector<Page>& pages) {
    StiCapiError* error = nullptr;
    StiCapiExport* exported = nullptr;
    if (!CALL(sti_capi_export_make(data, size, kName, &exported, &error))) {
        require(exported == nullptr, "a refused export hands out no handle");
        return;
    }
    uint32_t count = 0;
    MUST(sti_capi_export_count(exported, &count, &error));
    int64_t lastPage = -1;
    for (uint32_t i = 0; i < count; ++i) {
        StiCapiOutputInfo info;
        const char* name = nullptr;
        MUST(sti_capi_export_output(exported, i, &info, &name, &error));
        require((i + 1 == count) == (strcmp(name, "sti.json") == 0), "sti.json comes last");
        if (info.kind != STI_CAPI_OUTPUT_PICTURE) continue;
        require(info.page > lastPage && info.width != 0 && info.height != 0, "pages with a size, in table order");
        lastPage = info.page;
        if ((size_t)info.page >= pages.size()) continue;
        StiCapiPicture* picture = nullptr;
        const bool decoded = CALL(sti_capi_export_picture(exported, i, &picture, &error));
        require(decoded == pages[info.page].decoded, "a page exports when it decodes");
        if (decoded) require(TakePicture(picture) == pages[info.page].indices, "a page exports its indices");
    }
    sti_capi_export_free(exported);
}

// The sheet only when its cells cannot hold more than the budget's pixels.
void CheckSheet(const uint8_t* data, size_t size, const std::vector<Page>& pages, uint32_t columns) {
    uint64_t shown = 0, widest = 0, tallest = 0;
    for (const Page& page : pages) {
        if (page.indices.empty()) continue;
        ++shown;
        widest = page.info.width > widest ? page.info.width : widest;
        tallest = page.info.height > tallest ? page.info.height : tallest;
    }
    // Columns times rows is at most twice the pages shown.
    if (shown == 0 || 2 * shown * (widest + 2) * (tallest + 2) > kPixelBudget) return;
    StiCapiError* error = nullptr;
    StiCapiPicture* sheet = nullptr;
    if (CALL(sti_capi_sheet_make(data, size, kName, columns, &sheet, &error))) {
        TakePicture(sheet);
    } else {
        require(sheet == nullptr, "a refused sheet hands out no handle");
    }
}

void CheckGif(const uint8_t* data, size_t size, const std::vector<Page>& pages, uint32_t delayMs,
              uint32_t pagesGiven) {
    StiCapiError* error = nullptr;
    StiCapiGif* gif = nullptr;
    const StiCapiGifOptions options{delayMs, pagesGiven, 0, 1};
    if (!CALL(sti_capi_gif_make(data, size, kName, &options, &gif, &error))) {
        require(gif == nullptr, "a refused GIF hands out no handle");
        return;
    }
    StiCapiGifInfo info;
    MUST(sti_capi_gif_info(gif, &info, &error));
    require(info.frameCount != 0 && info.delay >= 2, "a GIF has frames and a delay");
    for (uint32_t k = 0; k < info.frameCount; ++k) {
        StiCapiFrameInfo frame;
        MUST(sti_capi_gif_frame(gif, k, &frame, &error));
        require(frame.x + frame.width <= info.width && frame.y + frame.height <= info.height, "a frame in its canvas");
        if (frame.page >= pages.size()) continue;
        StiCapiPicture* picture = nullptr;
        const bool decoded = CALL(sti_capi_gif_frame_picture(gif, k, &picture, &error));
        require(decoded == pages[frame.page].decoded, "a frame shows when its page decodes");
        if (decoded) require(TakePicture(picture) == pages[frame.page].indices, "a frame is its page");
    }
    sti_capi_gif_free(gif);
}

// The input's lines as the relative paths of a dropped folder's files.
void CheckTree(const uint8_t* data, size_t size) {
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < size && lines.size() <= 64; ++i) {
        if (data[i] == '\n') {
            lines.emplace_back();
        } else if (data[i] != 0) {
            lines.back() += (char)data[i];
        }
    }
    std::vector<const char*> paths;
    for (const std::string& line : lines) paths.push_back(line.c_str());
    StiCapiError* error = nullptr;
    StiCapiTree* tree = nullptr;
    if (!CALL(sti_capi_tree_make("ROOT", "OUT", paths.data(), (uint32_t)paths.size(), &tree, &error))) {
        require(tree == nullptr, "a refused plan hands out no handle");
        return;
    }
    uint32_t count = 0;
    MUST(sti_capi_tree_count(tree, &count, &error));
    std::vector<bool> taken(paths.size());
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t path = 0;
        const char *name = nullptr, *folder = nullptr, *output = nullptr, *failure = nullptr;
        MUST(sti_capi_tree_input(tree, i, &path, &name, &folder, &output, &failure, &error));
        require(path < paths.size() && !taken[path], "each path planned at most once");
        taken[path] = true;
        const std::string given = lines[path];
        require(given.size() > 4 && strcasecmp(given.c_str() + given.size() - 4, ".sti") == 0, "only STI names");
        require(std::string(name) == "ROOT/" + given, "an input named as sticonv names it");
    }
    sti_capi_tree_free(tree);
}

// The converter's entries on the file, and on its lines as paths.
void CheckConverter(const uint8_t* data, size_t size, const std::vector<Page>& pages, uint8_t arguments) {
    CheckInfo(data, size);
    CheckExport(data, size, pages);
    CheckSheet(data, size, pages, arguments & 3);
    CheckGif(data, size, pages, (arguments & 4) != 0 ? 30 : 0, (arguments & 8) != 0 ? 1 : 0);
    CheckTree(data, size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t edits = data[0];
    const uint8_t* bytes = data + 1;
    const size_t length = size - 1;
    std::vector<Page> pages;
    bool rgb = false;
    const bool read = ReadPages(bytes, length, &pages, &rgb);
    CheckConverter(bytes, length, read ? pages : std::vector<Page>(), (uint8_t)(edits >> 4));
    if (!read) return 0;

    StiCapiError* error = nullptr;
    StiCapiDocument* document = nullptr;
    if (!CALL(sti_capi_document_open(bytes, length, "FUZZ.STI", &document, &error))) {
        require(document == nullptr, "a refused open hands out no handle");
        return 0;
    }
    CheckLayers(document, pages, rgb);
    Edit(document, edits);
    Bytes saved;
    const bool wasSaved = Save(document, &saved);
    sti_capi_document_free(document);
    if (edits == 0) require(wasSaved, "an opened document saves unedited");
    if (!wasSaved) return 0;
    if (edits == 0 && !rgb) CheckSavedPages(saved, pages);

    MUST(sti_capi_document_open(saved.data(), saved.size(), "FUZZ.STI", &document, &error));
    Bytes again;
    require(Save(document, &again), "a saved file saves again");
    sti_capi_document_free(document);
    require(again == saved, "a saved file saves again to the same bytes");
    return 0;
}
