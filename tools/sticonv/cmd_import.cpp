// import: a folder in the layout export writes (or made by hand) to one
// indexed ETRLE file, or to a 16-bit RGB file when its manifest says so
// (import_rgb16.cpp, which --nearest does not concern: it keeps every
// colour). Pages are read and encoded one at a time, and each stream goes
// into the output as it is made (pages_file.h), so memory holds one page;
// pages that name one PNG read and encode it once. Application data given
// per page is built from the pages in manifest order (app_records.h).
#include <map>
#include <string>

#include "app_records.h"
#include "commands.h"
#include "import_parts.h"
#include "manifest.h"
#include "page_notes.h"
#include "page_pixels.h"
#include "page_png.h"
#include "pages_file.h"
#include "sti/sti.h"

namespace sticonv {

namespace {

// One page encoded: its stream and its size, the PNG's or, for an empty
// page, the manifest's.
struct PageStream {
    CBlock data;
    uint32_t length = 0;
    uint16_t width = 0;
    uint16_t height = 0;
};

// What a PNG named by a page gave, kept for the later pages that name it:
// the first such page, whose stream theirs is, and what the notes tell.
struct EncodedPng {
    uint32_t page = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    PixelCounts counts;
};

// The lines for page `page` of the PNG at `path` (page_notes.h).
void note_page(const std::string& path, const ManifestPage& page, const EncodedPng& png, const uint8_t* palette,
               Notes* notes) {
    note_page_size(path, page, png.width, png.height, notes);
    note_page_pixels(path, png.counts, palette, notes);
}

// The indices of a page's PNG, under the rules of page_pixels.h, with its
// size and what was decided.
bool load_page_png(const std::string& path, const uint8_t* palette, const ImportOptions& options, Bytes* indices,
                   EncodedPng* png, Failure* failure) {
    PngImage image;
    if (!load_png(path, &image, failure)) return false;
    std::string error;
    if (!map_page(image, palette, options.nearest, indices, &png->counts, &error))
        return fail(failure, kExitRefused, path + ": " + error);
    // read_png keeps both sides within 65535.
    png->width = (uint16_t)image.width;
    png->height = (uint16_t)image.height;
    return true;
}

bool encode_page(const std::string& dir, const Manifest& manifest, size_t index, const ImportOptions& options,
                 PageStream* stream, EncodedPng* png, Notes* notes, Failure* failure) {
    const ManifestPage& page = manifest.pages[index];
    const std::string path = page.png.empty() ? join_path(dir, kManifestName) : join_path(dir, page.png);
    stream->width = page.width;
    stream->height = page.height;
    Bytes indices;
    if (!page.png.empty()) {
        if (!load_page_png(path, manifest.palette, options, &indices, png, failure)) return false;
        stream->width = png->width;
        stream->height = png->height;
        note_page(path, page, *png, manifest.palette, notes);
    }
    uint8_t* data = nullptr;
    char error[256] = "";
    if (!sti_encode_page(indices.empty() ? nullptr : indices.data(), stream->width, stream->height, &data,
                         &stream->length, error, sizeof error))
        return fail(failure, kExitRefused, path + ": page " + std::to_string(index) + ": " + error);
    stream->data.reset(data);
    return true;
}

// Puts page `index` into the file: its own stream, or that of the first
// page naming the same PNG, which the same palette and options map alike.
bool add_page(const std::string& dir, const Manifest& manifest, uint32_t index, const ImportOptions& options,
              std::map<std::string, EncodedPng>* encoded, PagesFile* file, Notes* notes, Failure* failure) {
    const ManifestPage& page = manifest.pages[index];
    const auto same = page.png.empty() ? encoded->end() : encoded->find(page.png);
    if (same != encoded->end()) {
        const EncodedPng& png = same->second;
        note_page(join_path(dir, page.png), page, png, manifest.palette, notes);
        return file->add_copy({page.preserved1, page.preserved2, png.height, png.width, nullptr, 0}, png.page,
                              failure);
    }
    PageStream stream;
    EncodedPng png;
    png.page = index;
    if (!encode_page(dir, manifest, index, options, &stream, &png, notes, failure)) return false;
    if (!page.png.empty()) (*encoded)[page.png] = png;
    return file->add({page.preserved1, page.preserved2, stream.height, stream.width, stream.data.get(), stream.length},
                     failure);
}

// The header's size: the manifest's, or its one page's new size
// (header_follows_page), which a note then tells.
void choose_header_size(const Manifest& manifest, uint16_t pageWidth, uint16_t pageHeight,
                        const std::string& manifestPath, uint16_t* width, uint16_t* height, Notes* notes) {
    *width = manifest.width;
    *height = manifest.height;
    if (!header_follows_page(manifest)) return;
    if (pageWidth == manifest.width && pageHeight == manifest.height) return;
    *width = pageWidth;
    *height = pageHeight;
    note_header_size(manifestPath, *width, *height, notes);
}

}  // namespace

bool import_folder(const std::string& dir, const std::string& outPath, Failure* failure, Notes* notes,
                   const ImportOptions& options) {
    Manifest manifest;
    return load_manifest(dir, &manifest, failure) && import_manifest(dir, manifest, outPath, failure, notes, options);
}

bool import_manifest(const std::string& dir, const Manifest& manifest, const std::string& outPath, Failure* failure,
                     Notes* notes, const ImportOptions& options) {
    if (manifest.form == STI_FORM_RGB16) return import_rgb16(dir, manifest, outPath, notes, failure);
    // The pages' notes count only once the file is written.
    Notes pageNotes;
    // The manifest allows 1 to 65535 pages.
    const uint32_t pageCount = (uint32_t)manifest.pages.size();
    PagesFile file(outPath, pageCount);
    std::map<std::string, EncodedPng> encoded;  // each PNG named so far, by name
    for (uint32_t i = 0; i < pageCount; ++i) {
        if (!add_page(dir, manifest, i, options, &encoded, &file, &pageNotes, failure)) return false;
    }
    const std::string manifestPath = join_path(dir, kManifestName);
    uint16_t width = 0, height = 0;
    choose_header_size(manifest, file.page(0).width, file.page(0).height, manifestPath, &width, &height, &pageNotes);
    Bytes appData;
    if (manifest_has_records(manifest)) {
        build_app_records(manifest, manifestPath, &appData, &pageNotes);
    } else {
        if (!load_app_data(dir, manifest, &appData, failure)) return false;
        note_app_data_pages(manifest, manifestPath, &pageNotes);
    }
    if (!file.finish(manifest, width, height, appData, failure)) return false;
    for (std::string& line : pageNotes) add_note(notes, std::move(line));
    return true;
}

}  // namespace sticonv
