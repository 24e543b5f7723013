// document_fixtures.h - the sprites the document tests open and save,
// described page by page and built by the tests' STI builder, so that an
// expected file is the same description with the edit made.
#ifndef STI_TESTS_CAPI_DOCUMENT_FIXTURES_H
#define STI_TESTS_CAPI_DOCUMENT_FIXTURES_H

#include <stdint.h>

#include <vector>

#include "capi_test_support.h"
#include "sti_builder.h"

namespace capi_test {

struct SpritePage {
    uint16_t width;
    uint16_t height;
    int16_t x;  // offsets from the origin
    int16_t y;
    Bytes indices;
};

struct SpriteFile {
    std::vector<SpritePage> pages;
    Bytes palette = sti_test::test_palette();
    Bytes appData;
    uint16_t headerWidth = 640;
    uint16_t headerHeight = 480;
    bool otherToolsHeader = true;  // uninterpreted header bytes set, as other tools leave them
};

// Page i's 16-byte application data record.
inline Bytes Record(uint32_t i) {
    Bytes record(16);
    for (uint32_t k = 0; k < 16; ++k) record[k] = (uint8_t)(i * 16 + k + 1);
    return record;
}

inline Bytes Records(const std::vector<uint32_t>& pages) {
    Bytes block;
    for (uint32_t i : pages) {
        const Bytes record = Record(i);
        block.insert(block.end(), record.begin(), record.end());
    }
    return block;
}

// Three pages at offsets on every side of the origin, the middle one
// empty, with an application data record for each.
inline SpriteFile ThreePageSprite() {
    SpriteFile sprite;
    sprite.pages = {
        {3, 2, -3, 7, {1, 2, 3, 0, 0, 6}},
        {0, 0, 5, -2, {}},
        {4, 3, 12, -20, {9, 4, 12, 0, 1, 2, 3, 5, 0, 0, 200, 201}},
    };
    sprite.appData = Records({0, 1, 2});
    return sprite;
}

inline Bytes Build(const SpriteFile& sprite) {
    sti_test::StiBuilder b;
    for (const SpritePage& page : sprite.pages) {
        b.addSub(page.width, page.height, sti_test::etrle_encode(page.indices, page.width, page.height),
                 (uint16_t)page.x, (uint16_t)page.y);
    }
    b.palette = sprite.palette;
    b.appData = sprite.appData;
    b.width = sprite.headerWidth;
    b.height = sprite.headerHeight;
    // As the writer stores them without a kept header.
    b.flags |= sprite.appData.empty() ? 0 : 0x01;
    b.unpackedSize = sprite.pages.empty() ? 0 : (uint32_t)sprite.pages[0].width * sprite.pages[0].height;
    Bytes bytes = b.build();
    bytes[30] = bytes[31] = bytes[32] = 8;
    if (sprite.otherToolsHeader) {
        sti_test::put_u32(bytes, sti_test::STI_OFF_UNPACKED_SIZE, 999);
        bytes[31] = 0;
        bytes[60] = 0x5A;
    }
    return bytes;
}

// A 2 x 2 16-bit picture of colours 5-6-5 holds exactly.
inline Bytes PictureRgb() { return {255, 0, 0, 0, 255, 0, 0, 0, 255, 132, 130, 132}; }

inline Bytes Rgb16File(const Bytes& rgb, const Bytes& appData) {
    std::vector<uint16_t> packed;
    for (size_t i = 0; i < rgb.size(); i += 3)
        packed.push_back((uint16_t)((rgb[i] * 31 + 127) / 255 << 11 | (rgb[i + 1] * 63 + 127) / 255 << 5 |
                                    (rgb[i + 2] * 31 + 127) / 255));
    sti_test::StiBuilder b = sti_test::StiBuilder::rgb(2, 2, packed);
    b.appData = appData;
    b.unpackedSize = (uint32_t)packed.size() * 2;
    b.flags |= appData.empty() ? 0 : 0x01;
    Bytes bytes = b.build();
    bytes[52] = 0x33;  // an uninterpreted byte another tool set
    return bytes;
}

}  // namespace capi_test

#endif
