// export: every page of a file to PNG, with the manifest and the
// application data. Everything is made in memory first; only then is the
// folder written, and a failure while writing removes what was written.
#include <stdio.h>
#include <string.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "commands.h"
#include "manifest.h"
#include "png_io.h"
#include "sti_source.h"

namespace sticonv {

namespace {

namespace fs = std::filesystem;

const char kAppDataName[] = "appdata.bin";

struct OutputFile {
    std::string name;
    Bytes bytes;
};

std::string page_file_name(uint32_t index) {
    char name[32];
    snprintf(name, sizeof name, "page-%05u.png", (unsigned)index);
    return name;
}

// The PNG of page `index`: indexed with the file's palette, or 24-bit RGB
// for a 16-bit file.
bool make_page_png(const ParsedSti& sti, uint32_t index, const std::string& path, Bytes* png, Failure* failure) {
    const PageEntry page = page_entry(sti, index);
    Bytes pixels;
    if (!decode_page(sti, index, path, &pixels, failure)) return false;
    std::string error;
    const bool ok = sti.kind == StiKind::kRgb16
                        ? encode_rgb_png(pixels.data(), page.width, page.height, png, &error)
                        : encode_indexed_png(pixels.data(), page.width, page.height, sti.image.palette, png, &error);
    return ok || fail(failure, kExitIo, path + ": page " + std::to_string(index) + ": " + error);
}

// The pages' PNGs and the manifest's description of them.
bool make_pages(const ParsedSti& sti, const std::string& path, Manifest* manifest, std::vector<OutputFile>* files,
                Failure* failure) {
    for (uint32_t i = 0; i < page_count(sti); ++i) {
        const PageEntry page = page_entry(sti, i);
        ManifestPage entry;
        entry.width = page.width;
        entry.height = page.height;
        entry.preserved1 = page.preserved1;
        entry.preserved2 = page.preserved2;
        if (!page.empty()) {
            entry.png = page_file_name(i);
            files->push_back({entry.png, {}});
            if (!make_page_png(sti, i, path, &files->back().bytes, failure)) return false;
        }
        manifest->pages.push_back(entry);
    }
    return true;
}

bool make_files(const ParsedSti& sti, const std::string& path, std::vector<OutputFile>* files, Failure* failure) {
    const StiImage& image = sti.image;
    Manifest manifest;
    manifest.kind = kind_name(sti.kind);
    manifest.width = image.width;
    manifest.height = image.height;
    memcpy(manifest.palette, image.palette, sizeof manifest.palette);
    if (!make_pages(sti, path, &manifest, files, failure)) return false;
    if (image.appDataSize != 0) {
        manifest.appData = kAppDataName;
        files->push_back({kAppDataName, Bytes(image.appData, image.appData + image.appDataSize)});
    }
    const std::string text = write_manifest(manifest);
    files->push_back({kManifestName, Bytes(text.begin(), text.end())});
    return true;
}

// Refuses an existing DIR unless forced, and anything there but a folder.
bool check_target(const std::string& dir, bool force, bool* exists, Failure* failure) {
    std::error_code ec;
    const fs::file_status status = fs::status(dir, ec);
    *exists = fs::exists(status);
    if (!*exists) return true;
    if (!fs::is_directory(status)) return fail(failure, kExitRefused, dir + ": exists and is not a folder");
    if (!force) return fail(failure, kExitRefused, dir + ": already exists (use --force to write into it)");
    return true;
}

// Writes every file into `dir`, creating it unless it exists. On failure
// removes the files written so far, and the folder if it was made here.
bool write_folder(const std::string& dir, bool exists, const std::vector<OutputFile>& files, Failure* failure) {
    std::error_code ec;
    if (!exists && !fs::create_directory(dir, ec))
        return fail(failure, kExitIo, dir + ": cannot create the folder: " + ec.message());
    size_t written = 0;
    for (; written < files.size(); ++written) {
        const OutputFile& f = files[written];
        if (!write_file(join_path(dir, f.name), f.bytes.data(), f.bytes.size(), failure)) break;
    }
    if (written == files.size()) return true;
    for (size_t i = 0; i < written; ++i) fs::remove(join_path(dir, files[i].name), ec);
    if (!exists) fs::remove(dir, ec);
    return false;
}

}  // namespace

bool export_folder(const std::string& path, const std::string& dir, bool force, Failure* failure) {
    bool exists = false;
    if (!check_target(dir, force, &exists, failure)) return false;
    ParsedSti sti;
    std::vector<OutputFile> files;
    return load_sti(path, &sti, failure) && make_files(sti, path, &files, failure) &&
           write_folder(dir, exists, files, failure);
}

}  // namespace sticonv
