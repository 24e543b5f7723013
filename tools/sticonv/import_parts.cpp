#include "import_parts.h"

namespace sticonv {

namespace {

// PNGs and the application data are read whole. The application data's
// size is a u32 in the header; a PNG of a page (page_limits.h) needs far
// less even stored without compression.
const uint64_t kMaxPngFile = 0xFFFFFFFFu;
const uint64_t kMaxAppDataFile = 0xFFFFFFFFu;

}  // namespace

void note_decided(const std::string& path, size_t decided, const char* how, Notes* notes) {
    if (decided == 0) return;
    add_note(notes, path + ": " + std::to_string(decided) +
                        (decided == 1 ? " partly transparent pixel taken as " : " partly transparent pixels taken as ") +
                        how);
}

bool load_png(const std::string& path, PngImage* png, Failure* failure) {
    Bytes file;
    if (!read_regular_file(path, kMaxPngFile, &file, failure)) return false;
    std::string error;
    return read_png(file.data(), file.size(), png, &error) || fail(failure, kExitRefused, path + ": " + error);
}

bool load_app_data(const std::string& dir, const Manifest& manifest, Bytes* appData, Failure* failure) {
    appData->clear();
    return manifest.appData.empty() ||
           read_regular_file(join_path(dir, manifest.appData), kMaxAppDataFile, appData, failure);
}

bool finish_file(const Manifest& manifest, uint8_t* file, uint64_t size, const std::string& outPath,
                 Failure* failure) {
    std::string why;
    if (!apply_header_keys(manifest, file, size, &why)) return fail(failure, kExitRefused, outPath + ": " + why);
    // The codec's files stay below 4 GiB.
    return write_file(outPath, file, (size_t)size, failure);
}

}  // namespace sticonv
