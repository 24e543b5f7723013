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
// STI names among the paths, each at most once. Of the import's: the
// folder export makes of a file imports back to its pages, and edited
// (bits 4 to 7 again: a page added, the last page moved first, offsets
// changed, page 0 removed) imports or fails with a message; the input as
// a manifest, and as the manifest of every exported folder of a tree
// planned from its lines, opens and imports or is refused; the input as
// the pixels of a new file gives index 0 exactly where they are
// transparent.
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

// The input's lines (at most 65), without NUL bytes.
std::vector<std::string> InputLines(const uint8_t* data, size_t size) {
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < size && lines.size() <= 64; ++i) {
        if (data[i] == '\n') {
            lines.emplace_back();
        } else if (data[i] != 0) {
            lines.back() += (char)data[i];
        }
    }
    return lines;
}

// The input's lines as the relative paths of a dropped folder's files.
void CheckTree(const std::vector<std::string>& lines, const std::vector<const char*>& paths) {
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

// Runs an import to its end, giving every picture it asks for as a 2 x 1
// RGBA picture of `colour`'s first entries (which --nearest maps) and
// every application data file as `bytes`. Its steps count its pages up
// and end in a file the file entries open, with its notes; or it fails
// with a message.
bool RunImport(const StiCapiFolder* folder, uint32_t nearest, const uint8_t* colour, Bytes* file) {
    StiCapiError* error = nullptr;
    StiCapiImport* import = nullptr;
    if (!CALL(sti_capi_import_begin(folder, kName, nearest, &import, &error))) {
        require(import == nullptr, "a refused import hands out no handle");
        return false;
    }
    uint32_t done = 0;
    bool made = false;
    for (;;) {
        StiCapiImportStep step;
        const char* name = nullptr;
        if (!CALL(sti_capi_import_next(import, &step, &name, &error))) break;
        require(step.pagesDone >= done && step.pagesDone <= step.pageCount, "an import counts its pages up");
        done = step.pagesDone;
        const bool needs = step.kind == STI_CAPI_IMPORT_NEEDS_PICTURE || step.kind == STI_CAPI_IMPORT_NEEDS_BYTES;
        require(needs == (name[0] != '\0'), "a file is named only when one is needed");
        if (step.kind == STI_CAPI_IMPORT_DONE) {
            const uint8_t* bytes = nullptr;
            uint64_t size = 0;
            MUST(sti_capi_import_file(import, &bytes, &size, &error));
            require(size == step.fileSize, "the file is the size DONE says");
            const char* text = nullptr;
            for (uint32_t i = 0; i < step.noteCount; ++i) MUST(sti_capi_import_note(import, i, &text, &error));
            require(!CALL(sti_capi_import_note(import, step.noteCount, &text, &error)), "the notes DONE counts");
            StiCapiFile* opened = nullptr;
            MUST(sti_capi_file_open(bytes, size, &opened, &error));
            sti_capi_file_free(opened);
            file->assign(bytes, bytes + size);
            made = true;
            break;
        }
        if (step.kind == STI_CAPI_IMPORT_NEEDS_BYTES) {
            if (!CALL(sti_capi_import_give_bytes(import, colour, 6, &error))) break;
        } else if (step.kind == STI_CAPI_IMPORT_NEEDS_PICTURE) {
            const StiCapiPngInfo info{2, 1, 6, 0};
            const uint8_t rgba[8] = {colour[0], colour[1], colour[2], 255, colour[3], colour[4], colour[5], 100};
            if (!CALL(sti_capi_import_give_picture(import, &info, rgba, 8, nullptr, 0, nullptr, 0, &error))) break;
        }
    }
    sti_capi_import_free(import);
    return made;
}

// The folder export makes of the file, imported unedited: the pages come
// back with their sizes, offsets and indices. Then edited as `edits` says
// (bit 0: a page added first; bit 1: the last page moved first; bit 2:
// page 0's offsets changed; bit 3: page 0 removed), it imports or fails
// with a message.
void CheckImport(const uint8_t* data, size_t size, const std::vector<Page>& pages, bool rgb, uint8_t edits) {
    StiCapiError* error = nullptr;
    StiCapiFolder* folder = nullptr;
    if (!CALL(sti_capi_folder_from_file(data, size, kName, "FUZZ", &folder, &error))) {
        require(folder == nullptr, "a refused folder hands out no handle");
        return;
    }
    const uint8_t colour[6] = {1, 2, 3, 250, 251, 252};
    Bytes file;
    bool whole = true;
    for (const Page& page : pages) whole = whole && (page.decoded || page.info.width == 0 || page.info.height == 0);
    const bool made = RunImport(folder, 0, colour, &file);
    if (whole && !rgb) {
        require(made, "an exported file imports back");
        std::vector<Page> again;
        bool againRgb = false;
        require(ReadPages(file.data(), file.size(), &again, &againRgb) && again.size() == pages.size(),
                "an imported file has the pages");
        for (size_t i = 0; i < pages.size(); ++i)
            require(again[i].indices == pages[i].indices && again[i].info.x == pages[i].info.x &&
                        again[i].info.y == pages[i].info.y,
                    "each page comes back with its offsets and indices");
    }
    StiCapiFolderInfo info;
    const char* fileName = nullptr;
    MUST(sti_capi_folder_info(folder, &info, &fileName, &error));
    const StiCapiPngInfo png{2, 1, 6, 0};
    const uint8_t rgba[8] = {9, 9, 9, 255, 0, 0, 0, 0};
    if (edits & 1) MUST(sti_capi_folder_add_page(folder, 0, -1, 1, &png, rgba, 8, nullptr, 0, nullptr, 0, &error));
    MUST(sti_capi_folder_info(folder, &info, &fileName, &error));
    if (edits & 2) MUST(sti_capi_folder_move_page(folder, info.pageCount - 1, 0, &error));
    if (edits & 4) MUST(sti_capi_folder_set_offsets(folder, 0, 32767, -32768, &error));
    if (edits & 8) MUST(sti_capi_folder_remove_page(folder, 0, &error));
    RunImport(folder, 1, colour, &file);
    sti_capi_folder_free(folder);
}

// The input as a folder's sti.json, whose pictures and application data
// are made up: any manifest the entries open imports or fails with a
// message.
void CheckManifest(const uint8_t* data, size_t size) {
    StiCapiError* error = nullptr;
    StiCapiFolder* folder = nullptr;
    if (!CALL(sti_capi_folder_open(data, size, "FUZZ", &folder, &error))) {
        require(folder == nullptr, "a refused manifest hands out no handle");
        return;
    }
    StiCapiFolderInfo info;
    const char* fileName = nullptr;
    MUST(sti_capi_folder_info(folder, &info, &fileName, &error));
    for (uint32_t i = 0; i < info.pageCount && i < 64; ++i) {
        StiCapiFolderPage page;
        const char* png = nullptr;
        MUST(sti_capi_folder_page(folder, i, &page, &png, &error));
        require((page.empty == 1) == (png[0] == '\0'), "an empty page names no PNG");
    }
    const uint8_t colour[6] = {0, 0, 0, 7, 8, 9};
    Bytes file;
    RunImport(folder, size & 1, colour, &file);
    sti_capi_folder_free(folder);
}

// The input's lines as the paths of a zip's files, each exported folder's
// manifest the input itself: every folder found holds its sti.json, and
// every output lies in OUT.
void CheckImportTree(const uint8_t* data, size_t size, const std::vector<std::string>& lines,
                     const std::vector<const char*>& paths) {
    StiCapiError* error = nullptr;
    StiCapiImportTree* tree = nullptr;
    if (!CALL(sti_capi_import_tree_make("ROOT", "OUT", paths.data(), (uint32_t)paths.size(), &tree, &error))) {
        require(tree == nullptr, "a refused plan hands out no handle");
        return;
    }
    uint32_t count = 0;
    MUST(sti_capi_import_tree_count(tree, &count, &error));
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t manifestPath = 0;
        const char *dir = nullptr, *folder = nullptr;
        MUST(sti_capi_import_tree_folder(tree, i, &manifestPath, &dir, &folder, &error));
        const std::string given = lines[manifestPath];
        require(given == (folder[0] == '\0' ? std::string() : std::string(folder) + "/") + "sti.json",
                "a folder found holds its sti.json");
        MUST(sti_capi_import_tree_give_manifest(tree, i, data, size, &error));
    }
    if (CALL(sti_capi_import_tree_check(tree, &error))) {
        for (uint32_t i = 0; i < count; ++i) {
            const char *place = nullptr, *output = nullptr, *failure = nullptr;
            MUST(sti_capi_import_tree_output(tree, i, &place, &output, &failure, &error));
            require(std::string(output) == "OUT/" + std::string(place), "an output in OUT");
        }
    }
    sti_capi_import_tree_free(tree);
}

// The input as RGBA pixels of a new file, 8 wide: one page of that size
// whose transparent pixels (alpha below 128) are index 0 and whose opaque
// ones never are.
void CheckNewFile(const uint8_t* data, size_t size) {
    const uint32_t width = 8, height = (uint32_t)(size / (4 * width) < 64 ? size / (4 * width) : 64);
    if (height == 0) return;
    StiCapiError* error = nullptr;
    StiCapiBytes* made = nullptr;
    MUST(sti_capi_sti_from_picture(data, 4 * (uint64_t)width * height, width, height, nullptr, &made, &error));
    StiCapiFile* file = nullptr;
    MUST(sti_capi_file_open(sti_capi_bytes_data(made), sti_capi_bytes_size(made), &file, &error));
    Bytes indices((size_t)width * height);
    MUST(sti_capi_file_decode_page(file, 0, indices.data(), indices.size(), &error));
    for (size_t i = 0; i < indices.size(); ++i)
        require((indices[i] == 0) == (data[4 * i + 3] < 128), "index 0 exactly where the picture is transparent");
    sti_capi_file_free(file);
    sti_capi_bytes_free(made);
}

// The converter's entries on the file, and on its lines as paths.
void CheckConverter(const uint8_t* data, size_t size, const std::vector<Page>& pages, bool rgb, uint8_t arguments) {
    CheckInfo(data, size);
    CheckExport(data, size, pages);
    CheckSheet(data, size, pages, arguments & 3);
    CheckGif(data, size, pages, (arguments & 4) != 0 ? 30 : 0, (arguments & 8) != 0 ? 1 : 0);
    const std::vector<std::string> lines = InputLines(data, size);
    std::vector<const char*> paths;
    for (const std::string& line : lines) paths.push_back(line.c_str());
    CheckTree(lines, paths);
    CheckImportTree(data, size, lines, paths);
    if (!pages.empty()) CheckImport(data, size, pages, rgb, arguments);
    CheckManifest(data, size);
    CheckNewFile(data, size);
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
    CheckConverter(bytes, length, read ? pages : std::vector<Page>(), rgb, (uint8_t)(edits >> 4));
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
    // An uncompressed file (no table: no pages here) is saved in the
    // sprite form, its picture as one page; a table's pages come back.
    if (edits == 0 && !rgb && !pages.empty()) CheckSavedPages(saved, pages);

    MUST(sti_capi_document_open(saved.data(), saved.size(), "FUZZ.STI", &document, &error));
    Bytes again;
    require(Save(document, &again), "a saved file saves again");
    sti_capi_document_free(document);
    require(again == saved, "a saved file saves again to the same bytes");
    return 0;
}
