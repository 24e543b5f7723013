// corpus_files.h - the real-world STI files of the optional corpus folder,
// for the tests and benchmarks that read them (and skip when it is
// absent). Header-only, POSIX.
#ifndef STI_TESTS_SUPPORT_CORPUS_FILES_H
#define STI_TESTS_SUPPORT_CORPUS_FILES_H

#include <dirent.h>
#include <stdint.h>
#include <stdio.h>
#include <strings.h>

#include <string>
#include <vector>

namespace sti_test {

// Names of the files in `dir` ending in .sti in any case; none when the
// folder is absent.
inline std::vector<std::string> corpus_files(const char* dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir);
    if (d == nullptr) return names;
    while (dirent* entry = readdir(d)) {
        std::string name = entry->d_name;
        if (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".sti") == 0) names.push_back(name);
    }
    closedir(d);
    return names;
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
