// import: a folder in the layout export writes (or made by hand) to one
// indexed ETRLE file, or to a 16-bit RGB file when its manifest says so
// (import_rgb16.cpp). Pages are read and encoded one at a time, so only
// their streams are held together. Application data given per page is
// built from the pages in manifest order (app_records.h).
#include <vector>

#include "app_records.h"
#include "commands.h"
#include "import_parts.h"
#include "manifest.h"
#include "page_pixels.h"
#include "page_png.h"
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

// The indices of a page's PNG, under the rules of page_pixels.h.
bool load_page_png(const std::string& path, const uint8_t* palette, Bytes* indices, uint16_t* width, uint16_t* height,
                   Notes* notes, Failure* failure) {
    PngImage png;
    if (!load_png(path, &png, failure)) return false;
    std::string error;
    size_t decided = 0;
    if (!map_page(png, palette, indices, &decided, &error)) return fail(failure, kExitRefused, path + ": " + error);
    note_decided(path, decided, "transparent (alpha below 128) or opaque", notes);
    // read_png keeps both sides within 65535.
    *width = (uint16_t)png.width;
    *height = (uint16_t)png.height;
    return true;
}

bool encode_page(const std::string& dir, const Manifest& manifest, size_t index, PageStream* stream, Notes* notes,
                 Failure* failure) {
    const ManifestPage& page = manifest.pages[index];
    const std::string path = page.png.empty() ? join_path(dir, kManifestName) : join_path(dir, page.png);
    stream->width = page.width;
    stream->height = page.height;
    Bytes indices;
    if (!page.png.empty() &&
        !load_page_png(path, manifest.palette, &indices, &stream->width, &stream->height, notes, failure))
        return false;
    uint8_t* data = nullptr;
    char error[256] = "";
    if (!sti_encode_page(indices.empty() ? nullptr : indices.data(), stream->width, stream->height, &data,
                         &stream->length, error, sizeof error))
        return fail(failure, kExitRefused, path + ": page " + std::to_string(index) + ": " + error);
    stream->data.reset(data);
    return true;
}

// The file from the streams and the manifest's other parts, written.
bool assemble(const Manifest& manifest, const std::vector<PageStream>& streams, const Bytes& appData,
              const std::string& outPath, Failure* failure) {
    std::vector<StiKeptSubImage> pages(streams.size());
    for (size_t i = 0; i < streams.size(); ++i) {
        const ManifestPage& m = manifest.pages[i];
        const PageStream& s = streams[i];
        pages[i] = {m.preserved1, m.preserved2, s.height, s.width, s.data.get(), s.length};
    }
    // The manifest allows at most 65535 pages; the file reader at most
    // 2^32 - 1 bytes of application data.
    StiPagesInput input{manifest.palette,         pages.data(),   (uint32_t)pages.size(), appData.data(),
                        (uint32_t)appData.size(), manifest.width, manifest.height};
    uint8_t* out = nullptr;
    uint64_t size = 0;
    char error[256] = "";
    if (!sti_write_pages(&input, &out, &size, error, sizeof error))
        return fail(failure, kExitRefused, outPath + ": " + error);
    const CBlock file(out);
    return finish_file(manifest, file.get(), size, outPath, failure);
}

}  // namespace

bool import_folder(const std::string& dir, const std::string& outPath, Failure* failure, Notes* notes) {
    Manifest manifest;
    return load_manifest(dir, &manifest, failure) && import_manifest(dir, manifest, outPath, failure, notes);
}

bool import_manifest(const std::string& dir, const Manifest& manifest, const std::string& outPath, Failure* failure,
                     Notes* notes) {
    if (manifest.form == STI_FORM_RGB16) return import_rgb16(dir, manifest, outPath, notes, failure);
    // The pages' notes count only once the file is written.
    Notes pageNotes;
    std::vector<PageStream> streams(manifest.pages.size());
    for (size_t i = 0; i < streams.size(); ++i) {
        if (!encode_page(dir, manifest, i, &streams[i], &pageNotes, failure)) return false;
    }
    Bytes appData;
    const std::string manifestPath = join_path(dir, kManifestName);
    if (manifest_has_records(manifest)) {
        build_app_records(manifest, manifestPath, &appData, &pageNotes);
    } else {
        if (!load_app_data(dir, manifest, &appData, failure)) return false;
        note_app_data_pages(manifest, manifestPath, &pageNotes);
    }
    if (!assemble(manifest, streams, appData, outPath, failure)) return false;
    for (std::string& line : pageNotes) add_note(notes, std::move(line));
    return true;
}

}  // namespace sticonv
