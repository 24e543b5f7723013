// Files for the sprite layer's tests: the GIMP session's fixtures (the same
// files the GIMP plug-in is tested on, written once per test process into
// the work folder), and the codec's reading of a file to check results by.
#ifndef STI_TESTS_SPRITE_FILES_H
#define STI_TESTS_SPRITE_FILES_H

#include <stdint.h>
#include <stdio.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "corpus_files.h"
#include "fixtures.h"
#include "sprite_open.h"
#include "sprite_save.h"
#include "sti/sti.h"

namespace sprite_test {

using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;

// The bytes of the fixture `name` (scenarios.h); empty when the fixtures
// cannot be written. Each test process writes them into a folder of its
// own (tests run in parallel), reads them all and removes the folder.
inline Bytes fixture(const std::string& name) {
    static const std::map<std::string, Bytes> files = [] {
        namespace fs = std::filesystem;
        const fs::path dir = fs::path(STI_TEST_WORK_DIR) / ("sprite_fixtures_" + std::to_string(std::random_device()()));
        fs::create_directories(dir);
        std::string error;
        if (!gimp_session::write_fixtures(dir.string(), &error)) fprintf(stderr, "%s\n", error.c_str());
        std::map<std::string, Bytes> read;
        for (const auto& entry : fs::directory_iterator(dir))
            sti_test::read_file(entry.path().string(), &read[entry.path().filename().string()]);
        std::error_code ec;
        fs::remove_all(dir, ec);
        return read;
    }();
    const auto it = files.find(name);
    return it != files.end() ? it->second : Bytes();
}

// The document of `bytes`; an empty one, with *error set, when refused.
inline sti_sprite::SpriteDocument open_bytes(const Bytes& bytes, std::string* error = nullptr) {
    sti_sprite::SpriteDocument document;
    Lines warnings;
    std::string why;
    sti_sprite::open_sprite(bytes.data(), bytes.size(), "FILE.STI", &document, &warnings, &why);
    if (error != nullptr) *error = why;
    return document;
}

// What a save gave: the file, or the refusal, and the warnings.
struct Saved {
    bool ok = false;
    Bytes file;
    Lines warnings;
    std::string error;
};

inline Saved save_document(const sti_sprite::SpriteDocument& document) {
    Saved saved;
    saved.ok = sti_sprite::save_sprite(document, &saved.file, &saved.warnings, &saved.error);
    return saved;
}

// A parsed file; released on scope exit.
struct Parsed {
    StiImage image{};
    bool ok = false;

    explicit Parsed(const Bytes& bytes) { ok = sti_parse(bytes.data(), bytes.size(), &image, nullptr, 0) != 0; }
    ~Parsed() { sti_free(&image); }
    Parsed(const Parsed&) = delete;
    Parsed& operator=(const Parsed&) = delete;

    bool etrle() const { return (image.flags & (STI_RGB | STI_ETRLE)) == STI_ETRLE; }
    uint32_t pages() const { return etrle() ? image.subImageCount : 1; }
    uint16_t width(uint32_t i) const { return etrle() ? image.subImages[i].width : image.width; }
    uint16_t height(uint32_t i) const { return etrle() ? image.subImages[i].height : image.height; }
    int32_t x(uint32_t i) const { return etrle() ? (int16_t)image.subImages[i].preserved1 : 0; }
    int32_t y(uint32_t i) const { return etrle() ? (int16_t)image.subImages[i].preserved2 : 0; }

    // Page i's indices (empty for an empty page, or when it does not decode).
    Bytes indices(uint32_t i) const {
        Bytes out((size_t)width(i) * height(i)), mask(out.size());
        if (out.empty()) return out;
        const int decoded = etrle() ? sti_decode_sub(&image, i, out.data(), mask.data(), nullptr, 0)
                                    : sti_decode_indexed(&image, out.data(), mask.data(), nullptr, 0);
        return decoded ? out : Bytes();
    }
};

}  // namespace sprite_test

#endif
