// export: every page of a file to PNG, with the manifest and the
// application data (in the pages' objects when it is one record per page,
// app_records.h; else its own file). Each file is written under a fresh
// temporary name as it is made, so memory holds one page at a time; only
// when all are written are they renamed over the folder's files, the
// manifest last, and then the earlier export's files that this one lacks
// removed. A failure before that leaves the folder as it was.
#include <stdio.h>
#include <string.h>

#include <filesystem>
#include <map>
#include <set>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include "app_records.h"
#include "commands.h"
#include "folders.h"
#include "manifest.h"
#include "new_files.h"
#include "page_png.h"
#include "salvage.h"
#include "sti_source.h"
#include "paths.h"

namespace sticonv {

namespace {

namespace fs = std::filesystem;

const char kAppDataName[] = "appdata.bin";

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

// Pages whose table entries share one stream (a font whose glyphs repeat)
// are decoded once: later ones copy the first one's PNG.
struct StreamKey {
    uint32_t offset, length;
    uint16_t width, height;
    bool operator<(const StreamKey& o) const {
        return std::tie(offset, length, width, height) < std::tie(o.offset, o.length, o.width, o.height);
    }
};

// Writes each page's PNG as it is made and describes it in the manifest.
bool write_pages(const ParsedSti& sti, const std::string& path, Manifest* manifest, NewFiles* files,
                 Failure* failure) {
    std::map<StreamKey, size_t> written;  // stream -> index of its first PNG in *files
    for (uint32_t i = 0; i < page_count(sti); ++i) {
        const PageEntry page = page_entry(sti, i);
        ManifestPage entry;
        entry.width = page.width;
        entry.height = page.height;
        entry.preserved1 = page.preserved1;
        entry.preserved2 = page.preserved2;
        if (!page.empty()) {
            entry.png = page_file_name(i);
            StreamKey key{0, 0, page.width, page.height};
            if (sti.kind == StiKind::kIndexedEtrle)
                key = {sti.image.subImages[i].dataOffset, sti.image.subImages[i].dataLength, page.width, page.height};
            const auto same = written.find(key);
            if (same != written.end()) {
                if (!files->add_copy(entry.png, same->second, failure)) return false;
            } else {
                Bytes png;
                written[key] = files->count();
                if (!make_page_png(sti, i, path, &png, failure) || !files->add(entry.png, png, failure)) return false;
            }
        }
        manifest->pages.push_back(entry);
    }
    return true;
}

// Each page's object takes its record of a block of one record per page.
void give_pages_records(const StiImage& image, Manifest* manifest) {
    for (size_t i = 0; i < manifest->pages.size(); ++i) {
        AppRecord record;
        memcpy(record.data(), image.appData + i * kAppRecordSize, kAppRecordSize);
        manifest->pages[i].appData = record;
    }
}

bool write_files(const ParsedSti& sti, const std::string& path, NewFiles* files, Failure* failure) {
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
    if (!write_pages(sti, path, &manifest, files, failure)) return false;
    if (sti.kind == StiKind::kIndexedEtrle && app_data_per_page(image.appDataSize, page_count(sti))) {
        give_pages_records(image, &manifest);
    } else if (image.appDataSize != 0) {
        manifest.appData = kAppDataName;
        // So that import can tell when pages were added or removed since.
        if (sti.header.form == STI_FORM_INDEXED) manifest.appDataPages = page_count(sti);
        if (!files->add(kAppDataName, Bytes(image.appData, image.appData + image.appDataSize), failure)) return false;
    }
    // Last, so that a folder whose renames stopped part-way keeps the
    // earlier manifest.
    const std::string text = write_manifest(manifest);
    return files->add(kManifestName, Bytes(text.begin(), text.end()), failure);
}

// Refuses an existing DIR unless forced, and anything there but a folder.
bool check_target(const std::string& dir, bool force, bool* exists, Failure* failure) {
    std::error_code ec;
    const fs::file_status status = fs::status(fs_path(dir), ec);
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

// Writes the export into `dir`, making it (and the folders above it)
// unless it exists; on a failure before the renames, removes what it made.
// Forced into an existing folder, it then removes the files the earlier
// export listed that this one does not write, and nothing else.
bool write_folder(const ParsedSti& sti, const std::string& path, const std::string& dir, bool exists,
                  Failure* failure) {
    MadeFolders made;
    std::set<std::string> stale = exists ? listed_files(dir) : std::set<std::string>();
    NewFiles files(dir);
    if (!(exists || make_folders(dir, &made, failure)) || !write_files(sti, path, &files, failure)) {
        files = NewFiles(dir);  // the temporary files go before the folders
        remove_empty_folders(made);
        return false;
    }
    if (!files.place(failure)) return false;
    for (const std::string& name : files.names()) stale.erase(name);
    std::error_code ec;
    for (const std::string& name : stale) fs::remove(fs_path(join_path(dir, name)), ec);
    return true;
}

}  // namespace

bool export_folder(const std::string& path, const std::string& dir, bool force, Failure* failure) {
    bool exists = false;
    if (!check_target(dir, force, &exists, failure)) return false;
    ParsedSti sti;
    return load_sti(path, &sti, failure) && write_folder(sti, path, dir, exists, failure);
}

bool export_salvaged(const std::string& path, const std::string& dir, bool force, Failure* failure, Notes* notes) {
    bool exists = false;
    if (!check_target(dir, force, &exists, failure)) return false;
    ParsedSti sti;
    if (!load_sti_cut_short(path, &sti, failure) || !prepare_salvage(&sti, path, failure) ||
        !write_folder(sti, path, dir, exists, failure))
        return false;
    const std::string line = salvage_line(sti, path);
    if (!line.empty()) add_note(notes, line);
    return true;
}

}  // namespace sticonv
