// sti_builder.h - assembles STI files in memory for tests, benchmarks and
// fuzz seeds. Header-only, no dependency beyond sti/sti.h.
//
// A StiBuilder holds every part of a file as plain fields; build() lays them
// out the way a reader expects. Size fields default to the real sizes of the
// parts; set an override to write a lying header. The layout (palette, table)
// follows the flags unless forced. To break bytes build() cannot express,
// patch the returned vector with put_u16 / put_u32, or truncate it.
//
//   StiBuilder b;                       // INDEXED + ETRLE, 8 bpp, 256 colours
//   b.addSub(4, 2, {0x82, 0x02, 0x07, 0x08, 0x00, 0x84});
//   std::vector<uint8_t> file = b.build();
#ifndef STI_TESTS_SUPPORT_STI_BUILDER_H
#define STI_TESTS_SUPPORT_STI_BUILDER_H

#include <stddef.h>
#include <stdint.h>

#include <optional>
#include <vector>

#include "sti/sti.h"

namespace sti_test {

using Bytes = std::vector<uint8_t>;

inline void put_u16(Bytes& b, size_t offset, uint16_t v) {
    if (b.size() < offset + 2) b.resize(offset + 2);
    b[offset] = (uint8_t)v;
    b[offset + 1] = (uint8_t)(v >> 8);
}

inline void put_u32(Bytes& b, size_t offset, uint32_t v) {
    if (b.size() < offset + 4) b.resize(offset + 4);
    for (int i = 0; i < 4; ++i) b[offset + i] = (uint8_t)(v >> (8 * i));
}

inline uint16_t get_u16(const Bytes& b, size_t offset) { return (uint16_t)(b[offset] | (b[offset + 1] << 8)); }

inline uint32_t get_u32(const Bytes& b, size_t offset) {
    return (uint32_t)b[offset] | ((uint32_t)b[offset + 1] << 8) | ((uint32_t)b[offset + 2] << 16) |
           ((uint32_t)b[offset + 3] << 24);
}

// Header offsets, for tests that patch a built file.
enum : size_t {
    STI_OFF_UNPACKED_SIZE = 4,
    STI_OFF_PIXEL_DATA_SIZE = 8,
    STI_OFF_FLAGS = 16,
    STI_OFF_HEIGHT = 20,
    STI_OFF_WIDTH = 22,
    STI_OFF_PALETTE_COLOURS = 24,
    STI_OFF_SUBIMAGE_COUNT = 28,
    STI_OFF_BITS_PER_PIXEL = 44,
    STI_OFF_APP_DATA_SIZE = 48,
    STI_OFF_PALETTE = 64,
    STI_OFF_TABLE = 832,
};

// A palette where every entry differs: entry n = (n, 255 - n, n * 7).
inline Bytes test_palette() {
    Bytes p(768);
    for (int n = 0; n < 256; ++n) {
        p[3 * n] = (uint8_t)n;
        p[3 * n + 1] = (uint8_t)(255 - n);
        p[3 * n + 2] = (uint8_t)(n * 7);
    }
    return p;
}

// Encodes width x height indices as ETRLE: maximal runs of index 0 and of
// non-zero indices, at most 127 pixels each, every row closed with 0x00.
inline Bytes etrle_encode(const uint8_t* indices, uint32_t width, uint32_t height) {
    Bytes out;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = indices + (size_t)y * width;
        uint32_t x = 0;
        while (x < width) {
            bool transparent = row[x] == 0;
            uint32_t end = x;
            while (end < width && (row[end] == 0) == transparent && end - x < 127) ++end;
            uint32_t n = end - x;
            if (transparent) {
                out.push_back((uint8_t)(0x80 | n));
            } else {
                out.push_back((uint8_t)n);
                out.insert(out.end(), row + x, row + end);
            }
            x = end;
        }
        out.push_back(0x00);
    }
    return out;
}

inline Bytes etrle_encode(const Bytes& indices, uint32_t width, uint32_t height) {
    return etrle_encode(indices.data(), width, height);
}

struct StiBuilder {
    uint8_t signature[4] = {'S', 'T', 'C', 'I'};
    uint32_t unpackedSize = 0;
    uint32_t flags = STI_INDEXED | STI_ETRLE;
    uint16_t width = 0;   // header width; 0 means "the first sub-image's" (or 1)
    uint16_t height = 0;  // header height; likewise
    uint32_t paletteColours = 256;
    uint8_t bitsPerPixel = 8;

    Bytes palette = test_palette();   // written when the layout has a palette
    std::vector<StiSubImage> table;   // written when the layout has a table
    Bytes pixels;                     // the pixel section
    Bytes appData;                    // the application data block
    Bytes trailing;                   // bytes after the application data

    // Header overrides: unset means the real size of the part.
    std::optional<uint16_t> subImageCount;
    std::optional<uint32_t> pixelDataSize;
    std::optional<uint32_t> appDataSize;
    std::optional<bool> hasPalette;  // unset: INDEXED and not RGB
    std::optional<bool> hasTable;    // unset: INDEXED + ETRLE and not RGB

    // Uncompressed indexed picture.
    static StiBuilder uncompressed(uint16_t w, uint16_t h, const Bytes& indices) {
        StiBuilder b;
        b.flags = STI_INDEXED;
        b.width = w;
        b.height = h;
        b.pixels = indices;
        return b;
    }

    // 16-bit 5-6-5 picture; `pixels565` holds w x h values.
    static StiBuilder rgb(uint16_t w, uint16_t h, const std::vector<uint16_t>& pixels565) {
        StiBuilder b;
        b.flags = STI_RGB;
        b.bitsPerPixel = 16;
        b.width = w;
        b.height = h;
        b.paletteColours = 0;
        for (uint16_t v : pixels565) {
            b.pixels.push_back((uint8_t)v);
            b.pixels.push_back((uint8_t)(v >> 8));
        }
        return b;
    }

    // Appends `stream` to the pixel section and a table entry pointing at it.
    uint32_t addSub(uint16_t w, uint16_t h, const Bytes& stream, uint16_t preserved1 = 0, uint16_t preserved2 = 0) {
        StiSubImage e{};
        e.dataOffset = (uint32_t)pixels.size();
        e.dataLength = (uint32_t)stream.size();
        e.preserved1 = preserved1;
        e.preserved2 = preserved2;
        e.height = h;
        e.width = w;
        pixels.insert(pixels.end(), stream.begin(), stream.end());
        table.push_back(e);
        return (uint32_t)table.size() - 1;
    }

    // Adds a sub-image encoded from indices.
    uint32_t addPage(uint16_t w, uint16_t h, const Bytes& indices) { return addSub(w, h, etrle_encode(indices, w, h)); }

    // Adds a table entry for bytes already in the pixel section (or beyond).
    uint32_t addEntry(uint32_t dataOffset, uint32_t dataLength, uint16_t w, uint16_t h) {
        StiSubImage e{};
        e.dataOffset = dataOffset;
        e.dataLength = dataLength;
        e.height = h;
        e.width = w;
        table.push_back(e);
        return (uint32_t)table.size() - 1;
    }

    bool writesPalette() const {
        return hasPalette ? *hasPalette : ((flags & STI_INDEXED) != 0 && (flags & STI_RGB) == 0);
    }

    bool writesTable() const {
        return hasTable ? *hasTable
                        : ((flags & (STI_INDEXED | STI_ETRLE)) == (STI_INDEXED | STI_ETRLE) && (flags & STI_RGB) == 0);
    }

    // Offset of the pixel section in the built file.
    size_t pixelOffset() const {
        size_t offset = STI_HEADER_SIZE;
        if (writesPalette()) offset += STI_PALETTE_SIZE;
        if (writesTable()) offset += STI_SUBIMAGE_ENTRY_SIZE * table.size();
        return offset;
    }

    Bytes build() const {
        uint16_t w = width, h = height;
        if (w == 0 && h == 0) {
            w = h = 1;
            for (const StiSubImage& e : table) {
                if (e.width != 0 && e.height != 0) {
                    w = e.width;
                    h = e.height;
                    break;
                }
            }
        }
        Bytes out(STI_HEADER_SIZE, 0);
        for (int i = 0; i < 4; ++i) out[i] = signature[i];
        put_u32(out, STI_OFF_UNPACKED_SIZE, unpackedSize);
        put_u32(out, STI_OFF_PIXEL_DATA_SIZE, pixelDataSize ? *pixelDataSize : (uint32_t)pixels.size());
        put_u32(out, STI_OFF_FLAGS, flags);
        put_u16(out, STI_OFF_HEIGHT, h);
        put_u16(out, STI_OFF_WIDTH, w);
        put_u32(out, STI_OFF_PALETTE_COLOURS, paletteColours);
        put_u16(out, STI_OFF_SUBIMAGE_COUNT, subImageCount ? *subImageCount : (uint16_t)table.size());
        out[STI_OFF_BITS_PER_PIXEL] = bitsPerPixel;
        put_u32(out, STI_OFF_APP_DATA_SIZE, appDataSize ? *appDataSize : (uint32_t)appData.size());
        if (writesPalette()) {
            Bytes p = palette;
            p.resize(STI_PALETTE_SIZE, 0);
            out.insert(out.end(), p.begin(), p.end());
        }
        if (writesTable()) {
            for (const StiSubImage& e : table) {
                size_t at = out.size();
                put_u32(out, at, e.dataOffset);
                put_u32(out, at + 4, e.dataLength);
                put_u16(out, at + 8, e.preserved1);
                put_u16(out, at + 10, e.preserved2);
                put_u16(out, at + 12, e.height);
                put_u16(out, at + 14, e.width);
            }
        }
        out.insert(out.end(), pixels.begin(), pixels.end());
        out.insert(out.end(), appData.begin(), appData.end());
        out.insert(out.end(), trailing.begin(), trailing.end());
        return out;
    }
};

// A five-page sprite with application data: page 2 is 4 x 3 with
// transparent pixels, page 3 is empty.
inline Bytes five_page_sprite() {
    StiBuilder b;
    b.addPage(3, 2, Bytes{1, 2, 3, 4, 5, 6});
    b.addPage(2, 2, Bytes{7, 0, 0, 7});
    b.addPage(4, 3, Bytes{9, 4, 12, 0, 1, 2, 3, 5, 0, 0, 200, 201});
    b.addSub(0, 0, {});
    b.addPage(3, 1, Bytes{200, 201, 202});
    b.appData = {'A', 'P', 'P', 0, 7};
    b.width = 640;
    b.height = 480;
    return b.build();
}

}  // namespace sti_test

#endif
