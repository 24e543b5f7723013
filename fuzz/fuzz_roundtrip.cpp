// Writes a page built from the fuzzer's bytes, parses the file and decodes
// the page again: the indices, the mask, the kept streams, their table
// entries and the application data must all come back exactly.
//
// Input: byte 0-1 width - 1 (mod 300), byte 2 height - 1 (mod 16), byte 3
// kept count (mod 4), byte 4 page position (255: 0xFFFFFFFF, else mod 6),
// byte 5 application data size (mod 16), byte 6 pixel mode, then per kept
// sub-image one length byte (mod 32) and its stream, then the application
// data, then the pixels. Pixel mode bit 0 turns bytes >= 0x80 into 0; bit 1
// reads (length, index) pairs as runs. Pixels past the input are 0.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "fuzz_input.h"
#include "sti/sti.h"
#include "table_order.h"

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    fprintf(stderr, "round trip mismatch: %s\n", what);
    abort();
}

std::vector<uint8_t> make_pixels(Reader& r, size_t count, uint8_t mode) {
    std::vector<uint8_t> pixels(count, 0);
    size_t i = 0;
    if (mode & 2) {
        while (i < count && r.pos + 1 < r.size) {
            const size_t run = 1 + (size_t)r.byte() * 2;
            const uint8_t index = r.byte();
            for (size_t j = 0; j < run && i < count; ++j) pixels[i++] = index;
        }
        return pixels;
    }
    for (; i < count && r.pos < r.size; ++i) {
        const uint8_t b = r.byte();
        pixels[i] = (mode & 1) && b >= 0x80 ? 0 : b;
    }
    return pixels;
}

void check_file(const StiWriteInput& in, const uint8_t* file, uint64_t size, const std::vector<uint8_t>& indices) {
    char error[256];
    StiImage img{};
    check(sti_parse(file, size, &img, error, sizeof error) == 1, "written file does not parse");
    check(img.subImageCount == in.keptCount + 1, "sub-image count");
    check(img.width == in.width && img.height == in.height, "header size");
    check(memcmp(img.palette, in.palette, 768) == 0, "palette");
    check(img.appDataSize == in.appDataSize, "application data size");
    check(in.appDataSize == 0 || memcmp(img.appData, in.appData, in.appDataSize) == 0, "application data");

    const uint32_t pagePos = in.pagePosition <= in.keptCount ? in.pagePosition : 0;
    const StiSubImage& page = img.subImages[pagePos];
    check(page.width == in.width && page.height == in.height, "page entry");
    check(sti_test::streams_in_table_order(img.subImages, img.subImageCount, img.pixelDataSize),
          "streams in table order, nothing between or after them");
    std::vector<uint8_t> decoded(indices.size()), mask(indices.size());
    check(sti_decode_sub(&img, pagePos, decoded.data(), mask.data(), error, sizeof error) == 1, "page decode");
    check(decoded == indices, "page indices");
    for (size_t i = 0; i < indices.size(); ++i) check(mask[i] == (indices[i] != 0 ? 1 : 0), "mask");

    for (uint32_t t = 0, k = 0; t <= in.keptCount; ++t) {
        if (t == pagePos) continue;
        const StiSubImage& e = img.subImages[t];
        const StiKeptSubImage& s = in.kept[k++];
        check(e.dataLength == s.length && e.preserved1 == s.preserved1 && e.preserved2 == s.preserved2 &&
                  e.height == s.height && e.width == s.width,
              "kept entry");
        check(s.length == 0 || memcmp(img.pixelData + e.dataOffset, s.data, s.length) == 0, "kept stream");
    }
    sti_free(&img);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader r{data, size, 0};
    StiWriteInput in{};
    const uint16_t w = (uint16_t)(r.byte() | (r.byte() << 8));
    in.width = (uint16_t)(1 + w % 300);
    in.height = (uint16_t)(1 + r.byte() % 16);
    in.keptCount = r.byte() % 4;
    const uint8_t position = r.byte();
    in.pagePosition = position == 255 ? 0xFFFFFFFFu : position % 6;
    const uint32_t appSize = r.byte() % 16;
    const uint8_t mode = r.byte();

    StiKeptSubImage kept[4] = {};
    for (uint32_t i = 0; i < in.keptCount; ++i) {
        size_t got = 0;
        const uint8_t length = r.byte() % 32;
        kept[i].preserved1 = (uint16_t)(i + 1);
        kept[i].preserved2 = length;
        kept[i].height = (uint16_t)(7 * i);
        kept[i].width = (uint16_t)(0xFFFF - i);
        kept[i].data = r.take(length, &got);
        kept[i].length = (uint32_t)got;
    }
    in.kept = kept;
    size_t appGot = 0;
    in.appData = r.take(appSize, &appGot);
    in.appDataSize = (uint32_t)appGot;

    std::vector<uint8_t> palette(768);
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = (uint8_t)(i * 13);
    in.palette = palette.data();
    const std::vector<uint8_t> indices = make_pixels(r, (size_t)in.width * in.height, mode);
    in.indices = indices.data();

    uint8_t* file = nullptr;
    uint64_t fileSize = 0;
    char error[256];
    check(sti_write(&in, &file, &fileSize, error, sizeof error) == 1, "write refused a valid page");
    check_file(in, file, fileSize, indices);
    free(file);
    return 0;
}
