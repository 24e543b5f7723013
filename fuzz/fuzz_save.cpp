// Saves a small document through the whole module as the editor does:
// WritePrepare, WriteStart, WriteContinue and WriteFinish through
// PluginMain into a memfd, with any bytes as the revert snapshot in
// revertInfo (seeded with snapshots left by real opens).
//
// Input, byte by byte:
//   0  kind: bits 0-2 the document (0, 1 grayscale; 2, 3 indexed; 4, 5 RGB;
//      6 mode 4 and 7 RGB of 16 bits, both refused); bit 3 takes the size
//      from the snapshot's width and height when both are 1..64, each side
//      changed by the step bytes 1 and 2 give and kept within 1..64 (a
//      canvas resize); bit 4 makes the colour pixels palette picks (each
//      byte picks an entry of the snapshot's palette, or of the colour table
//      when the snapshot is shorter); bit 5 reads the pixel bytes as
//      (run - 1, value) pairs; bit 6 leaves revertInfo null; bit 7 makes
//      advanceState answer userCanceledErr at the exchange numbered by
//      byte 7
//   1  width: 1 + b * b / 1024 (1..64); with bit 3 a step: b read as a
//      signed byte, divided by 16 toward zero (-8..7; 0 for 0..15)
//   2  height: likewise
//   3  planes (mod 6)
//   4  transparencyPlane + 1 (mod 8); 248..255 moreover hand the module
//      the file open for reading only, so that writing it fails
//   5  transparentIndex: (mod 4) -1, byte 6, 256 + byte 6, -2 - byte 6
//   6  the value byte 5 uses        7  the exchange that fails (bit 7)
//   8  L, then L colour-table entries (red, green, blue); entry i of the
//      rest is (i, 255 - i, 7i)
//   then the snapshot's length (u24) and its bytes, then the pixels: plane
//   by plane, rows top to bottom (picks stand for planes 0..2); pixels past
//   the input are 0.
//
// Checks:
// - a refused document gives errReportString with the module's message, no
//   exchange and no file; a failing advanceState gives the host's code and
//   no file; a used snapshot of more than 65535 pages, which no file can
//   hold, is refused with the codec's message; a file that cannot be
//   written gives "cannot write the STI file: " and the system's reason.
//   Every failure leaves the slot null at once and the earlier file as it
//   was;
// - the exchanges: planes 0, 1, 2 (RGB) or 0 (grayscale, indexed), plus
//   transparencyPlane when it lies above those and below planes, ascending,
//   rows top to bottom, progress for each;
// - otherwise the file parses, its page decodes, and:
//   - the snapshot counts as valid when it passes LoadRevertSnapshot's
//     checks (tag, version, pixel count, page inside the table, every part
//     inside the handle), whatever the document's size; its application
//     data and header size then go into the file (the header takes the
//     document's size only when the record has one page, or no table,
//     and its header had that page's size). It is used when moreover every table entry lies
//     inside its stream block: then every other page keeps its table
//     position, fields and stream bytes, and the page takes position
//     `page` with its entry's two preserved fields (moved after a resize,
//     below), and keeps its own stream where that still decodes to the
//     written indices at the document's size; a version-5 record's header
//     then gives the written header its uninterpreted bytes and other flag
//     bits; otherwise the file has this one page, with preserved fields 0;
//   - indexed: the colour table is the palette and the indices are the
//     document's. A transparentIndex k in 1..255 trades k's entry and index
//     with 0's; k = 0 leaves them; any other value (none) makes the
//     document opaque: when an opaque pixel has index 0, the lowest entry
//     1..255 no opaque pixel uses trades places with entry 0 (index 0
//     becomes it), or with none free index 0 becomes the lowest entry
//     1..255 of entry 0's colour, else the nearest. Every pixel whose
//     transparency plane is below 128 becomes index 0;
//   - grayscale and RGB: the palette is the snapshot's when it is used;
//     else, with at most 255 opaque colours, exactly those colours in the
//     order of their first pixel (entries 1..n, the rest black), and with
//     more (median cut, refined) entry 0 is black and every other entry is
//     black or within the per-channel range of the opaque pixels' colours.
//     No colour stands for transparency. A pixel whose transparency plane
//     is below 128 gets index 0. An opaque pixel of colour c gets, in this
//     order: its old index r when a used snapshot gives it one and r's
//     entry has colour c (r = 0 only without a transparency plane); the
//     lowest entry 1..255 of colour c; else an entry 1..255 nearest to c by
//     squared distance, the lowest among equals;
//   - old indices: a used snapshot's page of the document's size gives
//     pixel i old index i. One of another size is looked for: per axis,
//     with d the document's side minus the page's, the positions 0, d,
//     floor(d / 2), ceil(d / 2), each once; every x with every y, x outer;
//     then, when the document has the size of the box around the page's
//     non-zero indices, the position that puts that box at the top left,
//     unless already tried. A position scores the old pixels inside the
//     document whose index fits the pixel there (0: a transparent pixel,
//     or without a transparency plane one of entry 0's colour; r: an opaque
//     pixel of r's colour). The best score wins, (0, 0) among equals, else
//     the first tried; the page is found there when at least one old pixel
//     lies inside and the score is at least half of them. Found, every old
//     pixel inside gives its index to the document pixel it covers, and
//     when the position (dx, dy) is not (0, 0) and no other reached its
//     score, the page's preserved fields, as signed 16-bit offsets, move by
//     (-dx, -dy) unless either would leave -32768..32767. Not found, no
//     pixel has an old index and the fields stay;
// - a version-4 snapshot (a 16-bit file's: its header is a 16-bit RGB one,
//   its parts inside the handle) makes any document a 16-bit RGB file of
//   the document's size: the snapshot header's uninterpreted bytes and
//   application data, each pixel its colour (through the colour table when
//   indexed) rounded to 5-6-5, transparency ignored;
// - the revert handle is the host's: same handle, same bytes, every lock
//   unlocked; no other handle is made.
#include <errno.h>
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "module_host.h"
#include "sti/sti.h"
#include "table_order.h"

using module_host::Bytes;
using module_host::host;
using module_host::require;

namespace {

// The reference mapping below scans the palette for every pixel, and the
// reference search scores every placement of the old page pixel by pixel.
// Traced and checked, that harness code would cost more than the module's
// own work; it reads only the document, the parsed file and the checked
// snapshot, within the sizes checked before, and its sums stay below 2^18.
#define UNTRACED __attribute__((no_sanitize("coverage", "address", "undefined")))

const int32_t kLargestSide = 64;
const uint32_t kSnapshotFixed = 812;
const uint32_t kMostPages = 65535;  // a file's page count is 16-bit
const uint8_t kReadOnlyFrom = 248;  // byte 4 from here on: the file cannot be written

// What the file held before the save; a failed save leaves it so.
const uint8_t kEarlierFile[] = {'S', 'T', 'C', 'I', ' ', 'e', 'a', 'r', 'l', 'i', 'e', 'r'};

// The pixel bytes: plain, or (run - 1, value) pairs; 0 past the input.
struct PixelStream {
    Reader& in;
    bool runs;
    uint32_t left = 0;
    uint8_t value = 0;

    uint8_t Next() {
        if (!runs) return in.byte();
        if (left == 0) {
            if (in.size - in.pos < 2) return 0;
            left = 1u + in.byte();
            value = in.byte();
        }
        --left;
        return value;
    }
};

uint32_t U32(const uint8_t* at) {
    return (uint32_t)at[0] | ((uint32_t)at[1] << 8) | ((uint32_t)at[2] << 16) | ((uint32_t)at[3] << 24);
}

uint16_t U16(const uint8_t* at) { return (uint16_t)(at[0] | (at[1] << 8)); }

bool SameColour(const uint8_t* a, const uint8_t* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

// The document as the input describes it.
struct Document {
    int16_t mode;
    int16_t depth;
    int32_t width;
    int32_t height;
    int16_t planes;
    int32_t transparencyPlane;
    int32_t transparentIndex;
    uint8_t lut[768];
    bool hasSnapshot;
    const uint8_t* snapshot;
    size_t snapshotSize;
    int32_t failAt;
    bool readOnlyFile;           // the host's file is open for reading only
    std::vector<int32_t> order;  // the planes the module must ask for
    int32_t maskPlane;           // -1 for none
};

// What LoadRevertSnapshot takes from the handle.
struct Snapshot {
    bool valid = false;  // every check passed: palette, app data, indices, page, header size are taken
    bool used = false;   // valid and every entry inside the stream block: the table and old indices count too
    bool rgb16 = false;  // a 16-bit file's record: the file is written as 16-bit
    const uint8_t* header = nullptr;  // its 64-byte header
    const uint8_t* palette = nullptr;
    uint32_t appDataSize = 0;
    const uint8_t* appData = nullptr;
    const uint8_t* indices = nullptr;  // the opened page's, when the load keeps them
    int32_t oldWidth = 0;              // their size
    int32_t oldHeight = 0;
    uint32_t count = 0;
    uint32_t page = 0;
    uint16_t headerWidth = 0;
    uint16_t headerHeight = 0;
    const uint8_t* table = nullptr;
    const uint8_t* streams = nullptr;
};

// A version-4 record: valid when its parts lie inside the handle and its
// header is still a 16-bit RGB one.
Snapshot ReadRgb16Snapshot(const Document& d) {
    Snapshot s;
    const uint8_t* b = d.snapshot;
    const uint8_t* header = b + 16;
    s.appDataSize = U32(b + 80);
    if (d.snapshotSize < 84 + (uint64_t)s.appDataSize) return s;
    if (memcmp(header, "STCI", 4) != 0 || (U32(header + 16) & (STI_RGB | STI_ZLIB)) != STI_RGB || header[44] != 16)
        return s;
    s.valid = s.used = s.rgb16 = true;
    s.header = header;
    s.appData = b + 84;
    return s;
}

Snapshot ReadSnapshot(const Document& d) {
    Snapshot s;
    const uint8_t* b = d.snapshot;
    uint64_t size = d.snapshotSize;
    if (d.hasSnapshot && size >= 84 && memcmp(b, "STRV", 4) == 0 && U32(b + 4) == 4) return ReadRgb16Snapshot(d);
    if (!d.hasSnapshot || size < kSnapshotFixed || memcmp(b, "STRV", 4) != 0) return s;
    const uint32_t version = U32(b + 4);
    if (version != 3 && version != 5) return s;
    const uint32_t headerBytes = version == 5 ? 64 : 0;  // version 5 ends with the file's header
    const uint32_t width = U32(b + 8), height = U32(b + 12);
    const uint64_t pixels = U32(b + 788);
    if ((uint64_t)width * height != pixels) return s;
    uint32_t count = U32(b + 792), page = U32(b + 796), dataSize = U32(b + 808);
    s.appDataSize = U32(b + 784);
    if (count != 0 && page >= count) return s;
    if (size < kSnapshotFixed + (uint64_t)s.appDataSize + pixels + 16 * (uint64_t)count + dataSize + headerBytes)
        return s;
    s.valid = true;
    s.palette = b + 16;
    s.appData = b + kSnapshotFixed;
    s.indices = s.appData + s.appDataSize;
    s.table = s.indices + pixels;
    s.streams = s.table + 16 * (size_t)count;
    if (version == 5) s.header = s.streams + dataSize;
    // A page's sides are 16-bit: a record claiming more keeps no old indices.
    if (pixels == 0 || width > 0xFFFF || height > 0xFFFF) s.indices = nullptr;
    s.oldWidth = s.indices != nullptr ? (int32_t)width : 0;
    s.oldHeight = s.indices != nullptr ? (int32_t)height : 0;
    s.count = count;
    s.page = page;
    const bool headerFollows = count <= 1 && U32(b + 800) == width && U32(b + 804) == height;
    s.headerWidth = headerFollows ? (uint16_t)d.width : (uint16_t)U32(b + 800);
    s.headerHeight = headerFollows ? (uint16_t)d.height : (uint16_t)U32(b + 804);
    s.used = true;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = s.table + 16 * (size_t)i;
        if ((uint64_t)U32(entry) + U32(entry + 4) > dataSize) s.used = false;
    }
    return s;
}

// A side of 1..64 from a byte. The square makes small documents the most
// frequent: the nearest-colour search costs the module most of a run, per
// pixel, and small pages reach the same paths. Every side stays reachable.
int32_t Side(uint8_t b) { return 1 + (int32_t)b * b / 1024; }

// A resize of -8..7 from a byte; 0 for the bytes around 0, so that the
// seeds' zeros keep the snapshot's size.
int32_t Step(uint8_t b) { return (b < 128 ? (int32_t)b : (int32_t)b - 256) / 16; }

int32_t WithinSides(int32_t side) { return std::min(std::max(side, (int32_t)1), kLargestSide); }

// Reads the document and fills the host's planes.
Document ReadDocument(Reader& in) {
    Document d;
    const uint8_t kind = in.byte();
    const int16_t modes[8] = {plugInModeGrayScale, plugInModeGrayScale, plugInModeIndexedColor,
                              plugInModeIndexedColor, plugInModeRGBColor, plugInModeRGBColor, 4, plugInModeRGBColor};
    d.mode = modes[kind & 7];
    d.depth = (kind & 7) == 7 ? 16 : 8;
    const uint8_t widthByte = in.byte(), heightByte = in.byte();
    d.width = Side(widthByte);
    d.height = Side(heightByte);
    d.planes = (int16_t)(in.byte() % 6);
    const uint8_t planeByte = in.byte();
    d.transparencyPlane = planeByte % 8 - 1;
    d.readOnlyFile = planeByte >= kReadOnlyFrom;
    const uint8_t indexKind = in.byte() % 4, indexValue = in.byte();
    const int32_t indexChoices[4] = {-1, indexValue, 256 + indexValue, -2 - indexValue};
    d.transparentIndex = indexChoices[indexKind];
    const uint8_t failByte = in.byte();
    d.failAt = (kind & 0x80) ? failByte : -1;

    for (int i = 0; i < 256; ++i) {
        d.lut[3 * i] = (uint8_t)i;
        d.lut[3 * i + 1] = (uint8_t)(255 - i);
        d.lut[3 * i + 2] = (uint8_t)(7 * i);
    }
    size_t got = 0;
    const uint8_t* given = in.take(3 * (size_t)in.byte(), &got);
    memcpy(d.lut, given, got);

    size_t snapshotSize = in.byte();
    snapshotSize |= (size_t)in.byte() << 8;
    snapshotSize |= (size_t)in.byte() << 16;
    d.snapshot = in.take(snapshotSize, &d.snapshotSize);
    d.hasSnapshot = (kind & 0x40) == 0;
    if ((kind & 8) && d.snapshotSize >= 16) {
        uint32_t w = U32(d.snapshot + 8), h = U32(d.snapshot + 12);
        if (w >= 1 && w <= (uint32_t)kLargestSide && h >= 1 && h <= (uint32_t)kLargestSide) {
            d.width = WithinSides((int32_t)w + Step(widthByte));
            d.height = WithinSides((int32_t)h + Step(heightByte));
        }
    }

    // The plane list the module must ask for.
    const bool rgb = d.mode == plugInModeRGBColor;
    const int32_t colourPlanes = rgb ? 3 : 1;
    d.order.clear();
    for (int32_t p = 0; p < colourPlanes; ++p) d.order.push_back(p);
    const int32_t t = d.transparencyPlane;
    d.maskPlane = t >= colourPlanes && t < d.planes ? t : -1;
    if (d.maskPlane >= 0) d.order.push_back(d.maskPlane);

    const int32_t planeCount = std::max<int32_t>({(int32_t)d.planes, colourPlanes, d.maskPlane + 1});
    module_host::SetDocument(d.width, d.height, planeCount);
    const size_t n = (size_t)d.width * (size_t)d.height;
    PixelStream pixels{in, (kind & 0x20) != 0};
    int32_t plane = 0;
    if ((kind & 0x10) && d.mode != plugInModeIndexedColor) {
        const uint8_t* pickFrom = d.snapshotSize >= 16 + 768 ? d.snapshot + 16 : d.lut;
        for (size_t i = 0; i < n; ++i) {
            const uint8_t* colour = pickFrom + 3 * pixels.Next();
            for (int32_t c = 0; c < colourPlanes; ++c) module_host::PlaneRow(c, 0)[i] = colour[c];
        }
        plane = colourPlanes;
    }
    for (; plane < planeCount; ++plane) {
        uint8_t* at = module_host::PlaneRow(plane, 0);
        for (size_t i = 0; i < n; ++i) at[i] = pixels.Next();
    }
    return d;
}

void DescribeToHost(const Document& d) {
    FormatRecord& r = host.record;
    r.imageMode = d.mode;
    r.imageSize.h = (int16_t)d.width;
    r.imageSize.v = (int16_t)d.height;
    r.depth = d.depth;
    r.planes = d.planes;
    r.transparencyPlane = d.transparencyPlane;
    r.transparentIndex = d.transparentIndex;
    for (int i = 0; i < 256; ++i) {
        r.redLUT[i] = d.lut[3 * i];
        r.greenLUT[i] = d.lut[3 * i + 1];
        r.blueLUT[i] = d.lut[3 * i + 2];
    }
    r.revertInfo = d.hasSnapshot ? module_host::HandleWith(d.snapshot, d.snapshotSize) : nullptr;
    host.order = d.order;
    host.failAt = d.failAt;
    host.failCode = userCanceledErr;
}

// The refusal WriteStart gives the document, or null.
const char* Refusal(const Document& d) {
    if (d.depth != 8) return "STI needs 8 Bits/Channel (Image > Mode)";
    if (d.mode == 4) return "STI supports RGB, Indexed Color and Grayscale only";
    return nullptr;
}

// A transparency value below 128 is transparent.
UNTRACED bool Opaque(const Document& d, size_t i) {
    return d.maskPlane < 0 || module_host::PlaneRow(d.maskPlane, 0)[i] >= 128;
}

// The colour of pixel i, grey values as (g, g, g).
UNTRACED void ColourOf(const Document& d, size_t i, uint8_t* colour) {
    for (int c = 0; c < 3; ++c) colour[c] = module_host::PlaneRow(d.mode == plugInModeRGBColor ? c : 0, 0)[i];
}

// The palette of a new document: with at most 255 opaque colours exactly
// those, in the order of their first pixel, and the rest black; otherwise
// (median cut, refined) entry 0 black and every other entry black or inside
// the opaque colours' range.
UNTRACED void CheckNewPalette(const Document& d, const uint8_t* palette) {
    uint8_t low[3] = {255, 255, 255}, high[3] = {0, 0, 0};
    uint8_t colour[3];
    std::vector<uint32_t> seen;  // the first 256 colours in order of appearance
    const size_t n = (size_t)d.width * (size_t)d.height;
    for (size_t i = 0; i < n; ++i) {
        if (!Opaque(d, i)) continue;
        ColourOf(d, i, colour);
        for (int c = 0; c < 3; ++c) low[c] = std::min(low[c], colour[c]), high[c] = std::max(high[c], colour[c]);
        const uint32_t key = (uint32_t)colour[0] << 16 | (uint32_t)colour[1] << 8 | colour[2];
        if (seen.size() <= 255 && std::find(seen.begin(), seen.end(), key) == seen.end()) seen.push_back(key);
    }
    const uint8_t black[3] = {0, 0, 0};
    require(SameColour(palette, black), "a new document's palette leaves entry 0 black");
    if (seen.size() <= 255) {
        for (size_t j = 1; j < 256; ++j) {
            const uint32_t key = j <= seen.size() ? seen[j - 1] : 0;
            const uint8_t want[3] = {(uint8_t)(key >> 16), (uint8_t)(key >> 8), (uint8_t)key};
            require(SameColour(palette + 3 * j, want), "up to 255 colours are the palette, in order of appearance");
        }
        return;
    }
    for (int j = 1; j < 256; ++j) {
        const uint8_t* e = palette + 3 * j;
        bool inside = true;
        for (int c = 0; c < 3; ++c) inside = inside && e[c] >= low[c] && e[c] <= high[c];
        require(inside || SameColour(e, black), "made entries are means of opaque colours");
    }
}

// Entries 1..255 as plain integers (lane j is entry j + 1), so that the
// reference search below runs over whole vectors.
struct Lanes {
    int32_t r[255];
    int32_t g[255];
    int32_t b[255];
};

// The lowest entry 1..255 nearest to the colour.
UNTRACED uint8_t Nearest(const Lanes& lanes, const uint8_t* colour) {
    int32_t distance[255];
    for (int j = 0; j < 255; ++j) {
        int32_t dr = colour[0] - lanes.r[j], dg = colour[1] - lanes.g[j], db = colour[2] - lanes.b[j];
        distance[j] = dr * dr + dg * dg + db * db;
    }
    int32_t least = distance[0];
    for (int j = 1; j < 255; ++j) least = distance[j] < least ? distance[j] : least;
    int j = 0;
    while (distance[j] != least) ++j;
    return (uint8_t)(j + 1);
}

Lanes LanesOf(const uint8_t* palette) {
    Lanes lanes;
    for (int j = 0; j < 255; ++j) {
        lanes.r[j] = palette[3 * (j + 1)];
        lanes.g[j] = palette[3 * (j + 1) + 1];
        lanes.b[j] = palette[3 * (j + 1) + 2];
    }
    return lanes;
}

// The index 0 of an Indexed Color document without a transparent index
// becomes: the lowest entry 1..255 that no opaque pixel uses, which then
// trades places with entry 0 in the palette; with none free, the lowest
// entry 1..255 of entry 0's colour, else the nearest.
UNTRACED uint8_t OpaqueIndexZero(const Document& d, uint8_t* palette) {
    const uint8_t* plane0 = module_host::PlaneRow(0, 0);
    const size_t n = (size_t)d.width * (size_t)d.height;
    bool used[256] = {false};
    for (size_t i = 0; i < n; ++i)
        if (Opaque(d, i)) used[plane0[i]] = true;
    for (int k = 1; k < 256; ++k) {
        if (used[k]) continue;
        for (int c = 0; c < 3; ++c) std::swap(palette[c], palette[3 * k + c]);
        return (uint8_t)k;
    }
    for (int k = 1; k < 256; ++k)
        if (SameColour(palette + 3 * k, palette)) return (uint8_t)k;
    return Nearest(LanesOf(palette), palette);
}

// The indices and palette an indexed document is written with.
UNTRACED void ExpectIndexed(const Document& d, Bytes* indices, uint8_t* palette) {
    memcpy(palette, d.lut, 768);
    const uint8_t* plane0 = module_host::PlaneRow(0, 0);
    const int32_t k = d.transparentIndex;
    bool opaqueZero = false;
    for (size_t i = 0; i < indices->size(); ++i) opaqueZero = opaqueZero || (Opaque(d, i) && plane0[i] == 0);
    // What index 0 and index k become.
    uint8_t zeroTo = 0, kTo = 0;
    if (k >= 1 && k <= 255) {
        for (int c = 0; c < 3; ++c) std::swap(palette[c], palette[3 * k + c]);
        zeroTo = (uint8_t)k;
    } else if (k != 0 && opaqueZero) {
        zeroTo = OpaqueIndexZero(d, palette);
    }
    for (size_t i = 0; i < indices->size(); ++i) {
        uint8_t index = plane0[i];
        if (index == 0) index = zeroTo;
        else if (k >= 1 && k <= 255 && index == k) index = kTo;
        (*indices)[i] = Opaque(d, i) ? index : 0;
    }
}

// ---- the old page in a resized document ----

// Where the search put the old page, and whether it moves the offsets.
struct PageFound {
    bool found = false;
    int32_t dx = 0, dy = 0;  // the old top-left corner in the document
    bool alone = false;      // no other position reached its score
};

struct Position {
    int32_t dx, dy;
    uint32_t score;
    uint32_t inside;
};

// Whether old index r fits document pixel i: 0 a transparent pixel, or
// without a transparency plane a pixel of entry 0's colour; any other r an
// opaque pixel of r's colour.
UNTRACED bool OldIndexFits(const Document& d, const uint8_t* palette, size_t i, uint8_t r) {
    if (!Opaque(d, i)) return r == 0;
    if (r == 0 && d.maskPlane >= 0) return false;
    uint8_t colour[3];
    ColourOf(d, i, colour);
    return SameColour(palette + 3 * r, colour);
}

// Counts the old pixels that land inside the document at the position, and
// those of them that fit.
UNTRACED void Score(const Document& d, const Snapshot& s, const uint8_t* palette, Position* at) {
    at->score = at->inside = 0;
    for (int32_t y = 0; y < d.height; ++y) {
        for (int32_t x = 0; x < d.width; ++x) {
            const int32_t oldX = x - at->dx, oldY = y - at->dy;
            if (oldX < 0 || oldX >= s.oldWidth || oldY < 0 || oldY >= s.oldHeight) continue;
            at->inside += 1;
            const uint8_t r = s.indices[(size_t)oldY * (size_t)s.oldWidth + (size_t)oldX];
            if (OldIndexFits(d, palette, (size_t)y * (size_t)d.width + (size_t)x, r)) at->score += 1;
        }
    }
}

void AddPosition(std::vector<Position>* positions, int32_t dx, int32_t dy) {
    for (const Position& p : *positions)
        if (p.dx == dx && p.dy == dy) return;
    positions->push_back(Position{dx, dy, 0, 0});
}

// The positions a canvas resize can give the old page, in the order tried.
std::vector<Position> Candidates(const Document& d, const Snapshot& s) {
    const int32_t dx = d.width - s.oldWidth, dy = d.height - s.oldHeight;
    const int32_t xs[4] = {0, dx, (int32_t)floor(dx / 2.0), (int32_t)ceil(dx / 2.0)};
    const int32_t ys[4] = {0, dy, (int32_t)floor(dy / 2.0), (int32_t)ceil(dy / 2.0)};
    std::vector<Position> positions;
    for (int32_t x : xs)
        for (int32_t y : ys) AddPosition(&positions, x, y);
    int32_t left = s.oldWidth, top = s.oldHeight, right = -1, bottom = -1;
    for (int32_t y = 0; y < s.oldHeight; ++y) {
        for (int32_t x = 0; x < s.oldWidth; ++x) {
            if (s.indices[(size_t)y * (size_t)s.oldWidth + (size_t)x] == 0) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    if (right >= 0 && right - left + 1 == d.width && bottom - top + 1 == d.height) AddPosition(&positions, -left, -top);
    return positions;
}

UNTRACED PageFound FindOldPage(const Document& d, const Snapshot& s, const uint8_t* palette) {
    std::vector<Position> positions = Candidates(d, s);
    uint32_t best = 0;
    for (Position& p : positions) {
        Score(d, s, palette, &p);
        best = std::max(best, p.score);
    }
    const Position* chosen = nullptr;
    int reaching = 0;
    for (const Position& p : positions) {
        if (p.score != best) continue;
        reaching += 1;
        if (chosen == nullptr || (p.dx == 0 && p.dy == 0)) chosen = &p;
    }
    PageFound found;
    found.dx = chosen->dx;
    found.dy = chosen->dy;
    found.alone = reaching == 1;
    found.found = chosen->inside > 0 && 2 * (uint64_t)chosen->score >= chosen->inside;
    return found;
}

// Each document pixel's old index, -1 for none: a used snapshot's page of
// the document's size gives every pixel its own; one of another size gives
// its pixels where the page is found.
UNTRACED std::vector<int16_t> OldIndices(const Document& d, const Snapshot& s, const uint8_t* palette,
                                         PageFound* found) {
    const size_t n = (size_t)d.width * (size_t)d.height;
    std::vector<int16_t> old(n, -1);
    if (!s.used || s.indices == nullptr) return old;
    if (s.oldWidth == d.width && s.oldHeight == d.height) {
        for (size_t i = 0; i < n; ++i) old[i] = s.indices[i];
        return old;
    }
    *found = FindOldPage(d, s, palette);
    if (!found->found) return old;
    for (int32_t y = 0; y < s.oldHeight; ++y) {
        for (int32_t x = 0; x < s.oldWidth; ++x) {
            const int32_t atX = x + found->dx, atY = y + found->dy;
            if (atX < 0 || atX >= d.width || atY < 0 || atY >= d.height) continue;
            old[(size_t)atY * (size_t)d.width + (size_t)atX] = s.indices[(size_t)y * (size_t)s.oldWidth + (size_t)x];
        }
    }
    return old;
}

// The indices a grayscale or RGB document is written with over `palette`.
UNTRACED void ExpectColour(const Document& d, const Snapshot& s, const uint8_t* palette, Bytes* indices,
                           PageFound* found) {
    // Entries 1..255 by colour, the lowest index first among equals.
    std::vector<uint32_t> entries;
    for (uint32_t j = 1; j < 256; ++j)
        entries.push_back((uint32_t)palette[3 * j] << 24 | (uint32_t)palette[3 * j + 1] << 16 |
                          (uint32_t)palette[3 * j + 2] << 8 | j);
    std::sort(entries.begin(), entries.end());
    const Lanes lanes = LanesOf(palette);
    const std::vector<int16_t> old = OldIndices(d, s, palette, found);
    uint8_t colour[3];
    for (size_t i = 0; i < indices->size(); ++i) {
        uint8_t& index = (*indices)[i];
        if (!Opaque(d, i)) {
            index = 0;
            continue;
        }
        if (old[i] >= 0 && OldIndexFits(d, palette, i, (uint8_t)old[i])) {
            index = (uint8_t)old[i];
            continue;
        }
        ColourOf(d, i, colour);
        uint32_t key = (uint32_t)colour[0] << 24 | (uint32_t)colour[1] << 16 | (uint32_t)colour[2] << 8;
        size_t low = 0, high = entries.size();  // the first entry not below the key
        while (low < high) {
            size_t middle = (low + high) / 2;
            if (entries[middle] < key) low = middle + 1;
            else high = middle;
        }
        if (low < entries.size() && (entries[low] & 0xFFFFFF00u) == key) index = (uint8_t)(entries[low] & 0xFF);
        else index = Nearest(lanes, colour);
    }
}

// The page's preserved fields: the opened entry's, moved by (-dx, -dy) as
// signed 16-bit offsets when the resized page was found away from (0, 0)
// by one position alone and both stay in range.
void ExpectOffsets(const uint8_t* opened, const PageFound& found, uint16_t* x, uint16_t* y) {
    *x = opened != nullptr ? U16(opened + 8) : 0;
    *y = opened != nullptr ? U16(opened + 10) : 0;
    if (opened == nullptr || !found.found || (found.dx == 0 && found.dy == 0) || !found.alone) return;
    const int32_t movedX = (int32_t)(int16_t)*x - found.dx, movedY = (int32_t)(int16_t)*y - found.dy;
    if (movedX < -32768 || movedX > 32767 || movedY < -32768 || movedY > 32767) return;
    *x = (uint16_t)movedX;
    *y = (uint16_t)movedY;
}

void CheckRgb16File(const Document& d, const Snapshot& s) {
    Bytes bytes = module_host::FileBytes();
    StiImage image;
    char error[256];
    require(sti_parse(bytes.data(), bytes.size(), &image, error, sizeof error) == 1, "the 16-bit file parses");
    require((image.flags & STI_RGB) && image.width == d.width && image.height == d.height, "a 16-bit file");
    require(image.appDataSize == s.appDataSize &&
                (s.appDataSize == 0 || memcmp(image.appData, s.appData, s.appDataSize) == 0),
            "the 16-bit file keeps the application data");
    StiPreservedHeader want, got;
    require(sti_read_preserved_header(s.header, 64, &want, error, sizeof error) == 1 &&
                sti_read_preserved_header(bytes.data(), bytes.size(), &got, error, sizeof error) == 1 &&
                want.flags == got.flags && memcmp(want.bytes, got.bytes, sizeof want.bytes) == 0,
            "the 16-bit file keeps the header's own bytes");
    const size_t n = (size_t)d.width * (size_t)d.height;
    uint8_t colour[3];
    for (size_t i = 0; i < n; ++i) {
        if (d.mode == plugInModeIndexedColor) memcpy(colour, d.lut + 3 * module_host::PlaneRow(0, 0)[i], 3);
        else ColourOf(d, i, colour);
        uint16_t v = (uint16_t)(image.pixelData[2 * i] | image.pixelData[2 * i + 1] << 8);
        require(v == sti_pack_rgb565(colour[0], colour[1], colour[2]), "each pixel is its colour in 5-6-5");
    }
    sti_free(&image);
}

// A used version-5 snapshot gives the written header the opened file's
// uninterpreted bytes, unpackedSize and flag bits outside the form's;
// otherwise the header is the writer's own.
void CheckHeaderKept(const Snapshot& s, const Bytes& bytes, uint32_t appDataSize) {
    const uint32_t flags = U32(bytes.data() + 16);
    StiPreservedHeader want, got;
    char error[256];
    const bool kept = s.used && s.header != nullptr &&
                      sti_read_preserved_header(s.header, 64, &want, error, sizeof error) == 1 &&
                      want.form == STI_FORM_INDEXED;
    if (!kept) {
        require(flags == (appDataSize != 0 ? 0x29u : 0x28u), "indexed ETRLE flags");
        return;
    }
    require(flags == ((STI_INDEXED | STI_ETRLE) | want.flags), "the form's flags and the opened file's others");
    require(sti_read_preserved_header(bytes.data(), bytes.size(), &got, error, sizeof error) == 1 &&
                got.unpackedSize == want.unpackedSize && memcmp(got.bytes, want.bytes, sizeof want.bytes) == 0,
            "the header keeps the opened file's own bytes");
}

void CheckFile(const Document& d, const Snapshot& s) {
    if (s.rgb16) {
        CheckRgb16File(d, s);
        return;
    }
    Bytes bytes = module_host::FileBytes();
    StiImage image;
    char error[256];
    require(sti_parse(bytes.data(), bytes.size(), &image, error, sizeof error) == 1, "the written file parses");
    const uint32_t count = s.used && s.count > 1 ? s.count : 1;
    const uint32_t position = count > 1 ? s.page : 0;
    const uint32_t appDataSize = s.valid ? s.appDataSize : 0;
    require(image.subImageCount == count, "the file has the page and every kept page");
    CheckHeaderKept(s, bytes, appDataSize);
    require(sti_test::streams_in_table_order(image.subImages, image.subImageCount, image.pixelDataSize),
            "the streams lie in table order, nothing between or after them");
    require(image.width == (s.valid && s.headerWidth != 0 ? s.headerWidth : d.width) &&
                image.height == (s.valid && s.headerHeight != 0 ? s.headerHeight : d.height),
            "the header size is the snapshot's, else the page's");
    require(image.appDataSize == appDataSize &&
                (appDataSize == 0 || memcmp(image.appData, s.appData, appDataSize) == 0),
            "the application data is the snapshot's");
    const StiSubImage& page = image.subImages[position];
    const uint8_t* opened = s.used && s.count > 0 ? s.table + 16 * (size_t)s.page : nullptr;
    require(page.width == d.width && page.height == d.height, "the page entry has the document's size");
    for (uint32_t i = 0; i < count; ++i) {
        if (i == position) continue;
        const uint8_t* kept = s.table + 16 * (size_t)i;
        const StiSubImage& e = image.subImages[i];
        require(e.dataLength == U32(kept + 4) && e.preserved1 == U16(kept + 8) && e.preserved2 == U16(kept + 10) &&
                    e.height == U16(kept + 12) && e.width == U16(kept + 14),
                "a kept page keeps its entry");
        require(e.dataLength == 0 || memcmp(image.pixelData + e.dataOffset, s.streams + U32(kept), e.dataLength) == 0,
                "a kept page keeps its stream");
    }

    const size_t n = (size_t)d.width * (size_t)d.height;
    Bytes got(n), mask(n), want(n);
    require(sti_decode_sub(&image, position, got.data(), mask.data(), error, sizeof error) == 1,
            "the written page decodes");
    PageFound found;
    if (d.mode == plugInModeIndexedColor) {
        uint8_t palette[768];
        ExpectIndexed(d, &want, palette);
        require(memcmp(image.palette, palette, 768) == 0, "an indexed document's palette is its colour table");
    } else {
        if (s.used) require(memcmp(image.palette, s.palette, 768) == 0, "a used snapshot gives the palette");
        else CheckNewPalette(d, image.palette);
        ExpectColour(d, s, image.palette, &want, &found);
    }
    require(got == want, "the written indices follow the mapping rules");
    uint16_t x, y;
    ExpectOffsets(opened, found, &x, &y);
    require(page.preserved1 == x && page.preserved2 == y,
            "the page keeps its own preserved fields, moved with a page found after a resize");
    if (opened != nullptr && U16(opened + 14) == d.width && U16(opened + 12) == d.height) {
        const uint8_t* stream = s.streams + U32(opened);
        const uint32_t length = U32(opened + 4);
        // A file whose streams are all empty has no pixel data to compare.
        if (sti_stream_matches(length != 0 ? stream : nullptr, length, (uint16_t)d.width, (uint16_t)d.height,
                               want.data()))
            require(page.dataLength == length &&
                        (length == 0 || memcmp(image.pixelData + page.dataOffset, stream, length) == 0),
                    "a page that still holds the document keeps its own stream");
    }
    sti_free(&image);
}

// The message of a save that reads the whole document and then fails:
// a file of more pages than the format holds, or one that cannot be
// written; empty when it succeeds.
std::string LateFailure(const Document& d, const Snapshot& s) {
    if (!s.rgb16 && s.used && s.count > kMostPages) return "Too many sub-images for the STI format.";
    // A descriptor open for reading only refuses every write.
    if (d.readOnlyFile) return std::string("cannot write the STI file: ") + strerror(EBADF);
    return std::string();
}

void Save(const Document& d) {
    const Snapshot s = ReadSnapshot(d);
    intptr_t slot = 0;
    require(module_host::Call(selectorWritePrepare, &slot) == noErr && host.record.maxData == 0, "WritePrepare");
    const int16_t result = module_host::Call(selectorWriteStart, &slot);
    require(host.record.data == nullptr, "data is null after WriteStart");
    const char* refusal = Refusal(d);
    const bool hostFails = d.failAt >= 0 && d.failAt < module_host::ExpectedExchanges();
    const std::string lateFailure = LateFailure(d, s);
    if (refusal != nullptr || hostFails || !lateFailure.empty()) {
        if (refusal != nullptr) {
            module_host::RequireReported(result, refusal, "a refused document answers errReportString");
            require(host.exchanges == 0, "a refused document is not read");
        } else if (hostFails) {
            require(result == userCanceledErr && host.exchanges == d.failAt + 1, "a host failure ends the save");
        } else {
            module_host::RequireReported(result, lateFailure, "a file that cannot be made answers errReportString");
            require(host.exchanges == module_host::ExpectedExchanges(), "every row is exchanged");
        }
        require(slot == 0, "a failed save releases the State");
        const Bytes earlier = d.readOnlyFile ? Bytes(kEarlierFile, kEarlierFile + sizeof kEarlierFile) : Bytes();
        require(module_host::FileBytes() == earlier, "a failed save leaves the earlier file");
        return;
    }
    require(result == noErr, "WriteStart succeeds");
    require(slot != 0 && host.exchanges == module_host::ExpectedExchanges(), "every row is exchanged");
    require(module_host::Call(selectorWriteContinue, &slot) == noErr && slot != 0, "WriteContinue");
    require(module_host::Call(selectorWriteFinish, &slot) == noErr && slot == 0, "WriteFinish releases the State");
    CheckFile(d, s);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    module_host::SetUpEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    module_host::ResetHost();
    Reader in{data, size, 0};
    const Document d = ReadDocument(in);
    DescribeToHost(d);
    Handle revert = host.record.revertInfo;
    if (d.readOnlyFile) {
        module_host::PutFile(kEarlierFile, sizeof kEarlierFile);
        host.record.dataFork = module_host::ReadOnlyMemoryFile();
    } else {
        module_host::PutFile(nullptr, 0);
    }
    Save(d);

    require(host.record.revertInfo == revert, "the revert handle stays the host's");
    require(module_host::handles.live == (revert != nullptr ? 1 : 0), "no handle is made by a save");
    require(module_host::handles.locks == module_host::handles.unlocks, "every lock has its unlock");
    if (revert != nullptr) {
        const module_host::Block& block = module_host::BlockOf(revert);
        require((size_t)block.size == d.snapshotSize &&
                    (d.snapshotSize == 0 || memcmp(block.bytes, d.snapshot, d.snapshotSize) == 0),
                "the snapshot is only read");
        module_host::DisposeHandle(revert);
    }
    return 0;
}
