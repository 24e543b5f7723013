// export: the core's files of a file (export_outputs.h), every page to
// PNG, with the manifest and the application data. Each file is written
// under a fresh temporary name as it is made, so memory holds one page at
// a time; only when all are written are they renamed over the folder's
// files, the manifest last, and then the earlier export's files that this
// one lacks removed. A failure before that leaves the folder as it was.
#include <filesystem>
#include <set>
#include <system_error>

#include "commands.h"
#include "export_outputs.h"
#include "folders.h"
#include "manifest.h"
#include "new_files.h"
#include "page_png.h"
#include "paths.h"
#include "salvage.h"
#include "sti_file.h"

namespace sticonv {

namespace {

namespace fs = std::filesystem;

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

// Writes the core's outputs one by one, each page's PNG as it is made; a
// page of an earlier one's stream copies that one's file.
bool write_files(const ParsedSti& sti, const std::string& path, NewFiles* files, Failure* failure) {
    for (const ExportOutput& output : list_export(sti, last_part(path))) {
        bool ok = true;
        if (output.kind == OutputKind::kBytes) {
            ok = files->add(output.name, output.bytes, failure);
        } else if (output.sameAs >= 0) {
            // Every output is one file, added in order.
            ok = files->add_copy(output.name, (size_t)output.sameAs, failure);
        } else {
            Bytes png;
            ok = make_page_png(sti, output.page, path, &png, failure) && files->add(output.name, png, failure);
        }
        if (!ok) return false;
    }
    return true;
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
