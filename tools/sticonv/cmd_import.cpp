// import: a folder in the layout export writes (or made by hand) to one
// indexed ETRLE file, or to a 16-bit RGB file when its manifest says so
// (import_rgb16.cpp, which --nearest does not concern: it keeps every
// colour). Pages are read and encoded one at a time, so only
// their streams are held together. Application data given per page is
// built from the pages in manifest order (app_records.h).
#include <vector>

#include "app_records.h"
#include "commands.h"
#include "import_parts.h"
#include "manifest.h"
#include "page_notes.h"
#include "page_pixels.h"
#include "png_io.h"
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

// The indices of a page's PNG, under the rules of page_pixels.h, and the
// lines that tell what was decided.
bool load_page_png(const std::string& path, const ManifestPage& page, const uint8_t* palette,
                   const ImportOptions& options, Bytes* indices, uint16_t* width, uint16_t* height, Notes* notes,
                   Failure* failure) {
    PngImage png;
    if (!load_png(path, &png, failure)) return false;
    std::string error;
    PixelCounts counts;
    if (!map_page(png, palette, options.nearest, indices, &counts, &error))
        return fail(failure, kExitRefused, path + ": " + error);
    // read_png keeps both sides within 65535.
    *width = (uint16_t)png.width;
    *height = (uint16_t)png.height;
    note_page_size(path, page, *width, *height, notes);
    note_page_pixels(path, counts, palette, notes);
    return true;
}

bool encode_page(const std::string& dir, const Manifest& manifest, size_t index, const ImportOptions& options,
                 PageStream* stream, Notes* notes, Failure* failure) {
    const ManifestPage& page = manifest.pages[index];
    const std::string path = page.png.empty() ? join_path(dir, kManifestName) : join_path(dir, page.png);
    stream->width = page.width;
    stream->height = page.height;
    Bytes indices;
    if (!page.png.empty() && !load_page_png(path, page, manifest.palette, options, &indices, &stream->width,
                                            &stream->height, notes, failure))
        return false;
    uint8_t* data = nullptr;
    char error[256] = "";
    if (!sti_encode_page(indices.empty() ? nullptr : indices.data(), stream->width, stream->height, &data,
                         &stream->length, error, sizeof error))
        return fail(failure, kExitRefused, path + ": page " + std::to_string(index) + ": " + error);
    stream->data.reset(data);
    return true;
}

// The header's size: the manifest's, or its one page's new size
// (header_follows_page), which a note then tells.
void choose_header_size(const Manifest& manifest, const std::vector<PageStream>& streams,
                        const std::string& manifestPath, uint16_t* width, uint16_t* height, Notes* notes) {
    *width = manifest.width;
    *height = manifest.height;
    if (!header_follows_page(manifest)) return;
    const PageStream& page = streams[0];
    if (page.width == manifest.width && page.height == manifest.height) return;
    *width = page.width;
    *height = page.height;
    note_header_size(manifestPath, *width, *height, notes);
}

// The file from the streams and the manifest's other parts, written with
// a header of width x height.
bool assemble(const Manifest& manifest, const std::vector<PageStream>& streams, uint16_t width, uint16_t height,
              const Bytes& appData, const std::string& outPath, Failure* failure) {
    std::vector<StiKeptSubImage> pages(streams.size());
    for (size_t i = 0; i < streams.size(); ++i) {
        const ManifestPage& m = manifest.pages[i];
        const PageStream& s = streams[i];
        pages[i] = {m.preserved1, m.preserved2, s.height, s.width, s.data.get(), s.length};
    }
    // The manifest allows at most 65535 pages; the file reader at most
    // 2^32 - 1 bytes of application data.
    StiPagesInput input{manifest.palette,         pages.data(),   (uint32_t)pages.size(), appData.data(),
                        (uint32_t)appData.size(), width, height};
    uint8_t* out = nullptr;
    uint64_t size = 0;
    char error[256] = "";
    if (!sti_write_pages(&input, &out, &size, error, sizeof error))
        return fail(failure, kExitRefused, outPath + ": " + error);
    const CBlock file(out);
    return finish_file(manifest, file.get(), size, outPath, failure);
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
    std::vector<PageStream> streams(manifest.pages.size());
    for (size_t i = 0; i < streams.size(); ++i) {
        if (!encode_page(dir, manifest, i, options, &streams[i], &pageNotes, failure)) return false;
    }
    const std::string manifestPath = join_path(dir, kManifestName);
    uint16_t width = 0, height = 0;
    choose_header_size(manifest, streams, manifestPath, &width, &height, &pageNotes);
    Bytes appData;
    if (manifest_has_records(manifest)) {
        build_app_records(manifest, manifestPath, &appData, &pageNotes);
    } else {
        if (!load_app_data(dir, manifest, &appData, failure)) return false;
        note_app_data_pages(manifest, manifestPath, &pageNotes);
    }
    if (!assemble(manifest, streams, width, height, appData, outPath, failure)) return false;
    for (std::string& line : pageNotes) add_note(notes, std::move(line));
    return true;
}

}  // namespace sticonv
