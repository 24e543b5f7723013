// Files for the sprite layer's tests: the GIMP session's fixtures (the same
// files the GIMP plug-in is tested on), a file of many large layers, and
// the codec's reading of a file to check results by.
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
#include "parsed_sti.h"
#include "sprite_open.h"
#include "sprite_save.h"
#include "sti/sti.h"
#include "sti_builder.h"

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

using Parsed = sti_test::ParsedSti;
using sti_test::is_canonical;

// A file of `entries` table entries that share one 16384 x 16384 stream,
// each of which becomes a layer.
inline Bytes shared_stream_file(uint32_t entries) {
    const uint16_t side = 16384;
    Bytes row;
    for (int left = side; left > 0; left -= 127) row.push_back((uint8_t)(0x80 | (left < 127 ? left : 127)));
    row.push_back(0x00);
    Bytes stream;
    for (int y = 0; y < side; ++y) stream.insert(stream.end(), row.begin(), row.end());
    sti_test::StiBuilder b;
    b.addSub(side, side, stream);
    for (uint32_t i = 1; i < entries; ++i) b.addEntry(0, (uint32_t)stream.size(), side, side);
    return b.build();
}

}  // namespace sprite_test

#endif
