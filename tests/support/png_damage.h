// A 2 x 1 indexed PNG (palette (10, 10, 10), (20, 20, 20); pixels 0, 1)
// damaged in one way at a time, with the one reading both builds give it
// through every tool: the refusal, or the picture read with its first pixel
// transparent or not. The picture layer, the converter's import and the
// host program's save and edit all run this table.
#ifndef STI_TESTS_SUPPORT_PNG_DAMAGE_H
#define STI_TESTS_SUPPORT_PNG_DAMAGE_H

#include <string>
#include <utility>
#include <vector>

#include "png_craft.h"

namespace png_damage {

using png_craft::Bytes;

// A chunk by type and body.
using Chunk = std::pair<const char*, Bytes>;

const Bytes kPalette = {10, 10, 10, 20, 20, 20};

// The pixels (0, 1), each row with its filter byte.
inline Bytes Rows() { return {0, 0, 1}; }

inline Bytes Header(uint32_t width = 2, uint32_t height = 1, uint8_t depth = 8, uint8_t colourType = 3) {
    Bytes ihdr;
    png_craft::Put32(&ihdr, width);
    png_craft::Put32(&ihdr, height);
    ihdr.insert(ihdr.end(), {depth, colourType, 0, 0, 0});
    return ihdr;
}

// The signature and `chunks`, each with its length and checksum.
inline Bytes Png(const std::vector<Chunk>& chunks) {
    Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    for (const Chunk& c : chunks) png_craft::Chunk(&png, c.first, c.second);
    return png;
}

// The picture with `extra` put before chunk `at` of IHDR, PLTE, IDAT,
// IEND (0 to 4).
inline Bytes Inserted(size_t at, const std::vector<Chunk>& extra) {
    std::vector<Chunk> chunks = {
        {"IHDR", Header()}, {"PLTE", kPalette}, {"IDAT", png_craft::Stored(Rows())}, {"IEND", {}}};
    chunks.insert(chunks.begin() + (long)at, extra.begin(), extra.end());
    return Png(chunks);
}

struct Case {
    const char* name;
    Bytes png;
    std::string refusal;    // empty: the picture reads
    bool firstTransparent;  // where it reads: whether pixel 0 is transparent
};

inline std::vector<Case> Cases() {
    const Chunk opaque("tRNS", {255}), clear("tRNS", {0});
    // The pixel data in two IDAT chunks, with a text chunk between them.
    const Bytes stream = png_craft::Stored(Rows());
    const Bytes split = Png({{"IHDR", Header()},
                             {"PLTE", kPalette},
                             {"IDAT", Bytes(stream.begin(), stream.begin() + 5)},
                             {"tEXt", {'a', 0, 'b'}},
                             {"IDAT", Bytes(stream.begin() + 5, stream.end())},
                             {"IEND", {}}});
    Bytes badChecksum = Inserted(2, {clear});
    badChecksum[8 + 25 + 18 + 9] ^= 1;  // the tRNS's checksum
    Bytes trailing = Inserted(4, {{"IDAT", stream}, clear});
    trailing.insert(trailing.end(), {1, 2, 3});
    const Bytes whole = Inserted(4, {});
    return {
        {"a tRNS of 1 entry before the pixels", Inserted(2, {clear}), "", true},
        {"a tRNS of 4 entries for 2 colours", Inserted(2, {{"tRNS", {0, 255, 255, 255}}}),
         "damaged PNG: tRNS has 4 entries for a palette of 2", false},
        {"a tRNS after IDAT", Inserted(3, {clear}), "damaged PNG: a tRNS chunk after the image data (IDAT)", false},
        {"a tRNS after IEND", Inserted(4, {clear}), "", false},
        {"two PLTE chunks", Inserted(2, {{"PLTE", {1, 1, 1, 2, 2, 2}}}), "damaged PNG: a second PLTE chunk", false},
        {"the PLTE after IDAT", Png({{"IHDR", Header()}, {"IDAT", stream}, {"PLTE", kPalette}, {"IEND", {}}}),
         "damaged PNG: an indexed PNG without a palette (PLTE) before its image data (IDAT)", false},
        {"two tRNS chunks", Inserted(2, {opaque, clear}), "damaged PNG: a second tRNS chunk", false},
        {"a tRNS before the PLTE", Inserted(1, {clear}), "damaged PNG: a tRNS chunk before the PLTE chunk", false},
        {"a tRNS whose checksum is wrong", badChecksum, "damaged PNG: the checksum of its tRNS chunk is wrong", false},
        {"IDAT split by a text chunk", split, "damaged PNG: its image data (IDAT) is split by a tEXt chunk", false},
        {"an unknown critical chunk", Inserted(2, {{"ABCD", {1}}}), "damaged PNG: an unknown critical chunk, ABCD",
         false},
        {"an IDAT, a tRNS and bytes after IEND", trailing, "", false},
        {"the file cut inside IDAT", Bytes(whole.begin(), whole.end() - 22),
         "damaged PNG: the file ends before its end chunk (IEND)", false},
    };
}

}  // namespace png_damage

#endif
