// corpus_files.h - the real-world STI files of the optional corpus folder,
// for the tests and benchmarks that read them (and skip when it is
// absent). Header-only; builds for every test tree, Windows included.
#ifndef STI_TESTS_SUPPORT_CORPUS_FILES_H
#define STI_TESTS_SUPPORT_CORPUS_FILES_H

#include <stdint.h>
#include <stdio.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace sti_test {

// Paths of the files in `dir` whose names end in .sti in any case, sorted;
// none when the folder is absent or unreadable.
inline std::vector<std::string> corpus_files(const char* dir) {
    std::vector<std::string> paths;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        std::string name = entry.path().filename().string();
        if (name.size() <= 4) continue;
        std::string extension = name.substr(name.size() - 4);
        for (char& c : extension) c = (char)((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
        if (extension == ".sti") paths.push_back(entry.path().string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The file name of `path`, for traces.
inline std::string file_name(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// Appends the file's bytes to *out; false when it cannot be opened.
inline bool read_file(const std::string& path, std::vector<uint8_t>* out) {
    FILE* f = fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    uint8_t chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) out->insert(out->end(), chunk, chunk + n);
    fclose(f);
    return true;
}

}  // namespace sti_test

#endif
