// export: every page of a file to PNG, with the manifest and the
// application data. Everything is made in memory first; only then is the
// folder written, and a failure while writing removes what was written.
#include <stdio.h>
#include <string.h>

#include <filesystem>
#include <set>
#include <system_error>
#include <vector>

#include "commands.h"
#include "folders.h"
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
    manifest.fileName = last_part(path);
    manifest.width = image.width;
    manifest.height = image.height;
    // Import writes the form the file has; each form keeps its own set.
    manifest.form = sti.header.form;
    if (sti.header.form == STI_FORM_INDEXED) manifest.unpackedSize = sti.header.unpackedSize;
    manifest.extraFlags = sti.header.flags;
    manifest.headerBytes.emplace(sti.header.bytes, sti.header.bytes + sti_preserved_byte_count(sti.header.form));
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

// The files an earlier export's manifest in `dir` lists; none when there
// is no manifest or it cannot be read.
std::set<std::string> listed_files(const std::string& dir) {
    std::set<std::string> names;
    Manifest old;
    Failure ignored;
    if (!load_manifest(dir, &old, &ignored)) return names;
    for (const ManifestPage& page : old.pages)
        if (!page.png.empty()) names.insert(page.png);
    if (!old.appData.empty()) names.insert(old.appData);
    return names;
}

// Writes every file into `dir`, making it (and the folders above it) unless
// it exists. On failure removes the files written so far and the folders
// made here. Forced into an existing folder, it then removes the files the
// earlier export listed that this one does not write, and nothing else.
bool write_folder(const std::string& dir, bool exists, const std::vector<OutputFile>& files, Failure* failure) {
    MadeFolders made;
    if (!exists && !make_folders(dir, &made, failure)) {
        remove_empty_folders(made);
        return false;
    }
    std::set<std::string> stale = exists ? listed_files(dir) : std::set<std::string>();
    size_t written = 0;
    for (; written < files.size(); ++written) {
        const OutputFile& f = files[written];
        if (!write_file(join_path(dir, f.name), f.bytes.data(), f.bytes.size(), failure)) break;
        stale.erase(f.name);
    }
    std::error_code ec;
    if (written != files.size()) {
        for (size_t i = 0; i < written; ++i) fs::remove(join_path(dir, files[i].name), ec);
        remove_empty_folders(made);
        return false;
    }
    for (const std::string& name : stale) fs::remove(join_path(dir, name), ec);
    return true;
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
