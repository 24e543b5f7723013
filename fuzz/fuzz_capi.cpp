// The C interface's open and save entries on any bytes. Byte 0 chooses
// edits made through the interface before the save (bit 0: the first
// layer's first pixel made opaque index 0; bit 1: the top layer removed;
// bit 2: the bottom layer moved to the top; bit 3: the guides removed);
// the rest is the file.
//
// Checks: every refusal carries a message and hands out no handle; an
// opened document's layers hold the pixels their size and form say, and
// each page's layer the index and alpha pairs the file's own page
// decodes to; a document saved unedited gives the file's pages again,
// their sizes, offsets and indices; and any saved file, opened and saved
// again, gives the same bytes.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t edits = data[0];
    const uint8_t* bytes = data + 1;
    const size_t length = size - 1;
    std::vector<Page> pages;
    bool rgb = false;
    if (!ReadPages(bytes, length, &pages, &rgb)) return 0;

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
