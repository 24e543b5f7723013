// parsed_sti.h - a file as the codec reads it, for tests that check what a
// front end wrote: its pages, their offsets and indices, and whether it is
// laid out as the writer lays files out. Header-only.
#ifndef STI_TESTS_SUPPORT_PARSED_STI_H
#define STI_TESTS_SUPPORT_PARSED_STI_H

#include <stdint.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "corpus_files.h"
#include "sti/sti.h"

namespace sti_test {

// A parsed file; released on scope exit.
struct ParsedSti {
    StiImage image{};
    std::vector<uint8_t> bytes;
    bool ok = false;
    std::string error;

    explicit ParsedSti(const std::string& path) {
        if (!read_file(path, &bytes)) {
            error = "cannot read " + path;
            return;
        }
        parse();
    }
    explicit ParsedSti(const std::vector<uint8_t>& file) : bytes(file) { parse(); }
    ~ParsedSti() { sti_free(&image); }
    ParsedSti(const ParsedSti&) = delete;
    ParsedSti& operator=(const ParsedSti&) = delete;

    bool etrle() const { return (image.flags & (STI_RGB | STI_ETRLE)) == STI_ETRLE; }
    uint32_t pages() const { return etrle() ? image.subImageCount : 1; }
    // Width, height and signed offsets of page i.
    uint16_t width(uint32_t i) const { return etrle() ? image.subImages[i].width : image.width; }
    uint16_t height(uint32_t i) const { return etrle() ? image.subImages[i].height : image.height; }
    int32_t x(uint32_t i) const { return etrle() ? (int16_t)image.subImages[i].preserved1 : 0; }
    int32_t y(uint32_t i) const { return etrle() ? (int16_t)image.subImages[i].preserved2 : 0; }

    // Page i's indices (empty for an empty page, or when it does not decode).
    std::vector<uint8_t> indices(uint32_t i) const {
        std::vector<uint8_t> out((size_t)width(i) * height(i)), mask(out.size());
        if (out.empty()) return out;
        const int decoded = etrle() ? sti_decode_sub(&image, i, out.data(), mask.data(), nullptr, 0)
                                    : sti_decode_indexed(&image, out.data(), mask.data(), nullptr, 0);
        return decoded ? out : std::vector<uint8_t>();
    }

    std::vector<uint8_t> palette() const { return std::vector<uint8_t>(image.palette, image.palette + 768); }
    std::vector<uint8_t> appData() const {
        return std::vector<uint8_t>(image.appData, image.appData + image.appDataSize);
    }

private:
    void parse() {
        char message[256] = "";
        ok = sti_parse(bytes.data(), bytes.size(), &image, message, sizeof message) != 0;
        if (!ok) error = message;
    }
};

// Whether the file is laid out as the writer lays it out: every stream the
// encoder's output for its page, back to back in table order, and nothing
// after the application data.
inline bool is_canonical(const ParsedSti& file) {
    if (!file.ok || !file.etrle()) return false;
    uint64_t offset = 0;
    for (uint32_t i = 0; i < file.pages(); ++i) {
        const StiSubImage& e = file.image.subImages[i];
        const std::vector<uint8_t> indices = file.indices(i);
        uint8_t* stream = nullptr;
        uint32_t length = 0;
        if (!sti_encode_page(indices.empty() ? nullptr : indices.data(), e.width, e.height, &stream, &length,
                             nullptr, 0))
            return false;
        const bool same = e.dataOffset == offset && e.dataLength == length &&
                          std::equal(stream, stream + length, file.image.pixelData + e.dataOffset);
        free(stream);
        if (!same) return false;
        offset += length;
    }
    const uint64_t end = STI_HEADER_SIZE + STI_PALETTE_SIZE + 16ull * file.pages() + file.image.pixelDataSize +
                         file.image.appDataSize;
    return offset == file.image.pixelDataSize && end == file.bytes.size();
}

}  // namespace sti_test

#endif
