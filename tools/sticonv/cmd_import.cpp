// import: the core's import (import_run.h) with the folder's files read
// from the disk as it asks for them, one at a time, and the file written
// beside the output and renamed over it once complete (pages_file.h).
#include <utility>

#include "commands.h"
#include "import_parts.h"
#include "import_run.h"
#include "manifest.h"
#include "page_pixels.h"
#include "pages_file.h"

namespace sticonv {

namespace {

// Hands the run the file its next step reads.
bool give_needed(ImportRun* run, ImportStep step, Failure* failure) {
    const std::string path = run->needed_path();
    if (step == ImportStep::kNeedsBytes) {
        Bytes appData;
        return load_app_data(path, &appData, failure) && run->give_bytes(std::move(appData), failure);
    }
    PngImage png;
    return load_png(path, &png, failure) && run->give_picture(picture_of(png), failure);
}

}  // namespace

bool import_folder(const std::string& dir, const std::string& outPath, Failure* failure, Notes* notes,
                   const ImportOptions& options) {
    Manifest manifest;
    return load_manifest(dir, &manifest, failure) && import_manifest(dir, manifest, outPath, failure, notes, options);
}

bool import_manifest(const std::string& dir, const Manifest& manifest, const std::string& outPath, Failure* failure,
                     Notes* notes, const ImportOptions& options) {
    TemporaryFileStore store(outPath);
    ImportRun run(manifest, dir, outPath, options, &store);
    for (;;) {
        ImportStep step = ImportStep::kBuilt;
        if (!run.next(&step, failure)) return false;
        if (step == ImportStep::kDone) break;
        if (step != ImportStep::kBuilt && !give_needed(&run, step, failure)) return false;
    }
    for (const std::string& line : run.notes()) add_note(notes, line);
    return true;
}

}  // namespace sticonv
