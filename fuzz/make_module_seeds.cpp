// Writes the seed inputs of fuzz_open (corpus/open) and fuzz_save
// (corpus/save, and crashers/save: one input per fixed fault of the
// harness) from files our builder makes. The save seeds carry revert
// snapshots left by real opens of those files through the module, so the
// fuzzer starts from snapshots that are used. Built in the fuzz tree; run
// by hand:  make_module_seeds fuzz
// With --large DIR it writes the save inputs that are larger than the
// 1 MiB libFuzzer reads of a corpus file; the test fuzz.save.large writes
// and replays them at test time.
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "module_host.h"
#include "png_damage.h"
#include "sti_builder.h"

using module_host::Bytes;
using module_host::host;
using module_host::require;
using sti_test::StiBuilder;

namespace {

std::string outDir;

// Writes DIR/NAME below outDir, DIR one of corpus/open, corpus/save,
// crashers/save (or "" for the large inputs).
void WriteFile(const std::string& dir, const std::string& name, const Bytes& bytes) {
    std::string path = outDir + "/" + (dir.empty() ? "" : dir + "/") + name;
    FILE* f = fopen(path.c_str(), "wb");
    require(f != nullptr, "seed file can be created");
    require(fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && fclose(f) == 0, "seed file written");
}

void WriteSeed(const std::string& target, const std::string& name, const Bytes& bytes) {
    WriteFile("corpus/" + target, name, bytes);
}

Bytes Sprite(uint16_t w, uint16_t h, uint32_t seed, int colours) {
    Bytes page((size_t)w * h);
    for (size_t i = 0; i < page.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        page[i] = (seed >> 16) % 3 == 0 ? 0 : (uint8_t)(1 + (seed >> 8) % colours);
    }
    return page;
}

// Entries 1..15 grey, the others the builder's pattern; entry 0 black.
Bytes MixedPalette() {
    Bytes p = sti_test::test_palette();
    for (int i = 0; i < 16; ++i) p[3 * i] = p[3 * i + 1] = p[3 * i + 2] = (uint8_t)(17 * i);
    return p;
}

Bytes FiveFrames() {
    StiBuilder b;
    b.palette = MixedPalette();
    b.width = 640;
    b.height = 480;
    b.addPage(6, 4, Sprite(6, 4, 1, 15));
    b.addPage(9, 5, Sprite(9, 5, 2, 40));
    b.addSub(0, 0, {});
    b.addPage(140, 2, Sprite(140, 2, 3, 200));  // runs longer than 127
    b.addEntry(b.table[0].dataOffset, b.table[0].dataLength, 6, 4);  // shares page 0's bytes
    // Sprite offsets, different on every page.
    for (uint16_t i = 0; i < 5; ++i) {
        b.table[i].preserved1 = (uint16_t)(0xFFE7 - i);
        b.table[i].preserved2 = (uint16_t)(0xFFAD + 3 * i);
    }
    b.appData = {'a', 'p', 'p', 0, 1, 2, 3};
    b.flags |= 1;
    return b.build();
}

Bytes SinglePage() {
    StiBuilder b;
    b.palette = MixedPalette();
    b.addPage(12, 8, Sprite(12, 8, 4, 12));
    return b.build();
}

// ---- open seeds: the choice byte, then the file ----

Bytes OpenInput(uint8_t choice, const Bytes& file) {
    Bytes input{choice};
    input.insert(input.end(), file.begin(), file.end());
    return input;
}

void WriteOpenSeeds() {
    const Bytes frames = FiveFrames();
    WriteSeed("open", "frames_page_1", OpenInput(1, frames));
    WriteSeed("open", "frames_empty_page_falls_back", OpenInput(2, frames));
    WriteSeed("open", "frames_page_with_blank_and_sign", OpenInput(244, frames));
    // 2^32 + 1 is out of range; read with a wrap it would name page 1.
    WriteSeed("open", "frames_page_past_int32", OpenInput(251, frames));
    WriteSeed("open", "frames_page_unset", OpenInput(240, frames));
    WriteSeed("open", "single_page", OpenInput(0, SinglePage()));
    WriteSeed("open", "uncompressed", OpenInput(0, StiBuilder::uncompressed(5, 3, Sprite(5, 3, 5, 9)).build()));
    WriteSeed("open", "rgb565", OpenInput(0, StiBuilder::rgb(2, 2, {0x0000, 0xFFFF, 0xF800, 0x07E0}).build()));
    WriteSeed("open", "empty_file", Bytes{0});
    // Screens of the game's size, which the open's pixel budget takes.
    WriteSeed("open", "screen_640x480", OpenInput(0, [] {
                  StiBuilder b;
                  b.palette = MixedPalette();
                  b.addPage(640, 480, Sprite(640, 480, 7, 250));
                  return b.build();
              }()));
    {
        std::vector<uint16_t> pixels(640 * 480);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = (uint16_t)(i * 2654435761u >> 16);
        WriteSeed("open", "screen_640x480_rgb565", OpenInput(0, StiBuilder::rgb(640, 480, pixels).build()));
    }
    {
        StiBuilder b;
        b.addSub(0, 3, {});
        b.addSub(4, 0, {});
        WriteSeed("open", "no_page_with_a_size", OpenInput(1, b.build()));
    }
    {
        StiBuilder b;
        b.addSub(30001, 1, {0x00});
        WriteSeed("open", "page_too_wide", OpenInput(0, b.build()));
    }
    {
        StiBuilder b;
        b.addSub(3, 3, {0x01, 0x07, 0x00});
        WriteSeed("open", "stream_ends_early", OpenInput(0, b.build()));
    }
    {
        StiBuilder b;
        b.addPage(3, 2, Sprite(3, 2, 6, 5));
        b.table[0].dataLength += 1;
        WriteSeed("open", "entry_past_pixels", OpenInput(0, b.build()));
    }
}

// ---- save seeds ----

// The snapshot an open of `file` at `page` leaves in revertInfo.
Bytes SnapshotOf(const Bytes& file, int page) {
    module_host::ResetHost();
    module_host::PutFile(file.data(), file.size());
    setenv("STI_PAGE", std::to_string(page).c_str(), 1);
    intptr_t slot = 0;
    require(module_host::Call(selectorReadPrepare, &slot) == noErr, "ReadPrepare");
    require(module_host::Call(selectorReadStart, &slot) == noErr, "the seed file opens");
    require(module_host::Call(selectorReadFinish, &slot) == noErr, "ReadFinish");
    const module_host::Block& block = module_host::BlockOf(host.record.revertInfo);
    Bytes snapshot(block.bytes, block.bytes + block.size);
    module_host::DisposeHandle(host.record.revertInfo);
    return snapshot;
}

// One save input, in fuzz_save.cpp's layout.
struct SaveInput {
    uint8_t kind = 4;  // RGB
    uint8_t width = 1;
    uint8_t height = 1;
    int widthStep = 0;  // with the size from the snapshot: the change of each side
    int heightStep = 0;
    uint8_t planes = 3;
    int transparencyPlane = -1;
    bool readOnlyFile = false;
    uint8_t indexKind = 0;  // transparentIndex -1
    uint8_t indexValue = 0;
    uint8_t failAt = 0;
    Bytes lut;  // L entries
    Bytes snapshot;
    Bytes pixels;

    // The byte fuzz_save reads as the side s.
    static uint8_t SideByte(int s) {
        int b = 0;
        while (1 + b * b / 1024 != s) ++b;
        return (uint8_t)b;
    }

    // The byte fuzz_save reads as a change of -8..7 to a side.
    static uint8_t StepByte(int step) { return (uint8_t)(step >= 0 ? 16 * step : 256 + 16 * step); }

    Bytes Encode() const {
        const bool fromSnapshot = (kind & 8) != 0;
        Bytes out{kind,
                  fromSnapshot ? StepByte(widthStep) : SideByte(width),
                  fromSnapshot ? StepByte(heightStep) : SideByte(height),
                  planes,
                  (uint8_t)((transparencyPlane + 1) | (readOnlyFile ? 0xF8 : 0)),
                  indexKind,
                  indexValue,
                  failAt,
                  (uint8_t)(lut.size() / 3)};
        out.insert(out.end(), lut.begin(), lut.end());
        size_t n = snapshot.size();
        out.push_back((uint8_t)n);
        out.push_back((uint8_t)(n >> 8));
        out.push_back((uint8_t)(n >> 16));
        out.insert(out.end(), snapshot.begin(), snapshot.end());
        out.insert(out.end(), pixels.begin(), pixels.end());
        return out;
    }
};

enum : uint8_t {
    kGray = 0,
    kIndexed = 2,
    kRgb = 4,
    kRefusedMode = 6,
    kSizeFromSnapshot = 8,
    kPicks = 0x10,
    kRuns = 0x20,
    kNoHandle = 0x40,
    kHostFails = 0x80,
};

uint32_t U32(const Bytes& b, size_t at) { return sti_test::get_u32(b, at); }

// The indices a snapshot holds for its page.
Bytes SnapshotIndices(const Bytes& snapshot) {
    size_t start = 812 + U32(snapshot, 784);
    return Bytes(snapshot.begin() + start, snapshot.begin() + start + U32(snapshot, 788));
}

// A document as an open leaves it, on a canvas resized by (widthStep,
// heightStep) with the page's top-left corner at (dx, dy): colour pixels are
// palette picks of the page's indices where it lands and of `fill`
// elsewhere; the transparency plane (the last one) is 0 where the index is
// 0 and outside the page. A flattened document has no transparency plane.
SaveInput Placed(const Bytes& snapshot, uint8_t mode, int widthStep, int heightStep, int dx, int dy,
                 bool flattened = false, uint8_t fill = 0) {
    SaveInput s;
    s.kind = mode | kPicks | kSizeFromSnapshot;
    s.widthStep = widthStep;
    s.heightStep = heightStep;
    // Grey and indexed documents carry their transparency in plane 1.
    const uint8_t colourPlanes = mode == kRgb ? 3 : 1;
    s.planes = flattened ? colourPlanes : colourPlanes + 1;
    s.transparencyPlane = flattened ? -1 : colourPlanes;
    s.snapshot = snapshot;
    const int oldWidth = (int)U32(snapshot, 8), oldHeight = (int)U32(snapshot, 12);
    const int width = oldWidth + widthStep, height = oldHeight + heightStep;
    const Bytes old = SnapshotIndices(snapshot);
    const size_t n = (size_t)width * (size_t)height;
    Bytes picks(n, fill), mask(n, 0);
    for (int y = 0; y < oldHeight; ++y) {
        for (int x = 0; x < oldWidth; ++x) {
            const int at = (y + dy) * width + (x + dx);
            if (x + dx < 0 || x + dx >= width || y + dy < 0 || y + dy >= height) continue;
            picks[(size_t)at] = old[(size_t)y * oldWidth + x];
            mask[(size_t)at] = picks[(size_t)at] != 0 ? 255 : 0;
        }
    }
    s.pixels = picks;
    if (!flattened) s.pixels.insert(s.pixels.end(), mask.begin(), mask.end());
    return s;
}

SaveInput Reopened(const Bytes& snapshot, uint8_t mode) { return Placed(snapshot, mode, 0, 0, 0, 0); }

// The builder's palette where entries 10 and 20 repeat entry 0's black
// and 7 repeats 3: a pixel that keeps its old index 7 shows where the old
// index was taken and not the colour's lowest entry.
Bytes RepeatingPalette() {
    Bytes palette = sti_test::test_palette();
    for (int entry : {10, 20}) palette[3 * entry] = palette[3 * entry + 1] = palette[3 * entry + 2] = 0;
    for (int c = 0; c < 3; ++c) palette[3 * 7 + c] = palette[3 * 3 + c];
    return palette;
}

// A one-row page over RepeatingPalette, at offsets (-20, -40).
Bytes RowSprite(const Bytes& row) {
    StiBuilder b;
    b.palette = RepeatingPalette();
    b.addPage((uint16_t)row.size(), 1, row);
    b.table[0].preserved1 = (uint16_t)-20;
    b.table[0].preserved2 = (uint16_t)-40;
    return b.build();
}

// A sprite with a transparent margin of 1 column on the left, 4 on the
// right, 3 rows on top and 1 below, so that its opaque box (7 x 5) lies
// where no other placement of a document of that size puts the page; a
// few holes inside, over RepeatingPalette. The page sits at offsets
// (x, -40); a second page makes the header, which has the first page's
// size, no longer any one page's.
Bytes MarginSprite(uint16_t x, bool secondPage) {
    const uint16_t w = 12, h = 9;
    Bytes page((size_t)w * h, 0);
    for (int y = 3; y < 8; ++y)
        for (int px = 1; px < 8; ++px)
            page[(size_t)y * w + px] = (px * 3 + y * 5) % 11 == 0 ? 0 : (uint8_t)(1 + (px * 7 + y * 11) % 24);
    StiBuilder b;
    b.palette = RepeatingPalette();
    b.addPage(w, h, page);
    b.table[0].preserved1 = x;
    b.table[0].preserved2 = (uint16_t)-40;
    if (secondPage) b.addPage(3, 2, Sprite(3, 2, 7, 9));
    return b.build();
}

// Pictures that say nothing about transparency, or too much, and Indexed
// Color without a transparent index.
void WriteTransparencySeeds(const Bytes& single) {
    WriteSeed("save", "reopened_flattened", Placed(single, kRgb, 0, 0, 0, 0, true).Encode());
    {
        // The transparency plane opaque everywhere: the holes show entry 0's colour.
        SaveInput s = Reopened(single, kRgb);
        std::fill(s.pixels.begin() + (long)(s.pixels.size() / 2), s.pixels.end(), 255);
        WriteSeed("save", "reopened_holes_filled", s.Encode());
    }
    {
        // Every index in use, none of them transparent: no entry is free.
        // Index 0 takes the nearest entry, or the lowest of entry 0's colour
        // where the colour table repeats it (77 and 200).
        SaveInput s;
        s.kind = kIndexed | kNoHandle;
        s.width = 16;
        s.height = 16;
        s.planes = 1;
        for (int i = 0; i < 256; ++i) s.pixels.push_back((uint8_t)(255 - i));
        WriteSeed("save", "new_indexed_no_free_entry", s.Encode());
        s.lut = sti_test::test_palette();
        s.lut.resize(3 * 201);
        for (int entry : {77, 200})
            for (int c = 0; c < 3; ++c) s.lut[3 * entry + c] = s.lut[c];
        WriteSeed("save", "new_indexed_no_free_entry_colour_repeated", s.Encode());
    }
    {
        SaveInput s = Reopened(single, kRgb);
        s.readOnlyFile = true;
        WriteSeed("save", "write_fails", s.Encode());
    }
}

// Canvas resizes: grown by 1, 2 and 3 and cropped by 2 and 3 (an odd
// difference rounds floor(d / 2) and ceil(d / 2) apart) at a candidate
// placement, trimmed to the opaque box, flattened with a black fill, in a
// file of two pages, with offsets that cannot move, a uniform page where
// every placement ties, and a page repainted past finding.
void WriteResizeSeeds() {
    const Bytes margin = SnapshotOf(MarginSprite((uint16_t)-20, false), 0);
    WriteSeed("save", "resized_grown_1_at_0_0", Placed(margin, kRgb, 1, 1, 0, 0).Encode());
    WriteSeed("save", "resized_grown_2_at_2_2", Placed(margin, kRgb, 2, 2, 2, 2).Encode());
    WriteSeed("save", "resized_grown_3_at_1_2", Placed(margin, kRgb, 3, 3, 1, 2).Encode());
    WriteSeed("save", "resized_grey_grown_2_at_1_0", Placed(margin, kGray, 2, 0, 1, 0).Encode());
    WriteSeed("save", "resized_cropped_at_-1_-1", Placed(margin, kRgb, -2, -2, -1, -1).Encode());
    WriteSeed("save", "resized_cropped_3_at_-2_-2", Placed(margin, kRgb, -3, -3, -2, -2).Encode());
    WriteSeed("save", "resized_trimmed_to_the_opaque_box", Placed(margin, kRgb, -5, -4, -1, -3).Encode());
    // Narrower than the box: its top-left placement is no candidate.
    WriteSeed("save", "resized_cropped_inside_the_opaque_box", Placed(margin, kRgb, -6, -4, -1, -3).Encode());
    WriteSeed("save", "resized_flattened_black_fill_at_1_1", Placed(margin, kRgb, 2, 1, 1, 1, true).Encode());
    WriteSeed("save", "resized_of_two_pages_at_2_0",
              Placed(SnapshotOf(MarginSprite((uint16_t)-20, true), 0), kRgb, 2, 1, 2, 0).Encode());
    WriteSeed("save", "resized_offsets_out_of_range",
              Placed(SnapshotOf(MarginSprite(0x8000, false), 0), kRgb, 1, 0, 1, 0).Encode());
    {
        StiBuilder b;
        b.addPage(4, 3, Bytes(12, 5));
        WriteSeed("save", "resized_uniform_page_ties",
                  Placed(SnapshotOf(b.build(), 0), kRgb, 2, 0, 1, 0, true, 5).Encode());
    }
    {
        // The row 7 7 grown to T 7 7 7 T: (1, 0) and (2, 0) fit alike, and
        // the first tried wins; the offsets stay.
        SaveInput s = Placed(SnapshotOf(RowSprite({7, 7}), 0), kRgb, 3, 0, 1, 0);
        s.pixels[3] = 7, s.pixels[5 + 3] = 255;
        WriteSeed("save", "resized_tie_between_two_placements", s.Encode());
    }
    {
        // The row 7 9 grown to 7 X T: the best placement, (0, 0), fits one
        // of its two old pixels, just enough to find the page.
        SaveInput s = Placed(SnapshotOf(RowSprite({7, 9}), 0), kRgb, 1, 0, 0, 0);
        s.pixels[1] = 40;
        WriteSeed("save", "resized_half_the_pixels_fit", s.Encode());
    }
    {
        // Grown with the holes filled: old index 0 fits no opaque pixel of a
        // document with a transparency plane, so too few pixels fit.
        SaveInput s = Placed(margin, kRgb, 1, 1, 0, 0);
        std::fill(s.pixels.begin() + (long)(s.pixels.size() / 2), s.pixels.end(), 255);
        WriteSeed("save", "resized_holes_filled", s.Encode());
    }
    {
        // Every pixel opaque and of another colour.
        SaveInput s = Placed(margin, kRgb, 1, 1, 0, 0);
        const size_t n = s.pixels.size() / 2;
        for (size_t i = 0; i < n; ++i) s.pixels[i] = (uint8_t)(s.pixels[i] * 5 + 1), s.pixels[n + i] = 255;
        WriteSeed("save", "resized_repainted_not_found", s.Encode());
    }
}

void WriteSaveSeeds() {
    const Bytes frames = FiveFrames();
    const Bytes page1 = SnapshotOf(frames, 1);
    const Bytes single = SnapshotOf(SinglePage(), 0);

    WriteSeed("save", "reopened_page_1_unchanged", Reopened(page1, kRgb).Encode());
    WriteSeed("save", "reopened_single_page_unchanged", Reopened(single, kRgb).Encode());
    WriteSeed("save", "reopened_as_grey", Reopened(single, kGray).Encode());
    {
        // Some pixels painted in a new colour, some in entry 0's, some cleared.
        SaveInput s = Reopened(page1, kRgb);
        s.kind &= ~kPicks;
        const size_t n = s.pixels.size() / 2;
        const Bytes indices = SnapshotIndices(page1);
        Bytes planes(4 * n, 255);
        for (size_t i = 0; i < n; ++i) {
            for (int c = 0; c < 3; ++c) planes[c * n + i] = page1[16 + 3 * indices[i] + c];
        }
        planes[0] = 1, planes[n] = 2, planes[2 * n] = 3;
        planes[1] = planes[n + 1] = planes[2 * n + 1] = 0;
        planes[3 * n + 2] = 0;
        s.pixels = planes;
        WriteSeed("save", "reopened_page_1_edited", s.Encode());
    }
    {
        SaveInput s = Reopened(page1, kIndexed);
        s.kind = kIndexed | kSizeFromSnapshot;
        s.indexKind = 1;
        s.indexValue = 5;
        WriteSeed("save", "reopened_as_indexed_transparent_5", s.Encode());
    }
    {
        // A document of another size whose pixel bytes are the reopened
        // page's, read at the new size.
        SaveInput s = Reopened(page1, kRgb);
        s.kind &= ~kSizeFromSnapshot;
        s.width = 8;
        s.height = 5;
        WriteSeed("save", "resized_pixels_reread", s.Encode());
    }
    {
        // Every check passes but an entry's bytes lie past the stream block.
        SaveInput s = Reopened(page1, kRgb);
        size_t table = 812 + U32(page1, 784) + U32(page1, 788);
        sti_test::put_u32(s.snapshot, table + 4, U32(page1, 808) + 1);
        WriteSeed("save", "snapshot_entry_past_streams", s.Encode());
    }
    {
        SaveInput s;
        s.kind = kRgb | kNoHandle;
        s.width = 16;
        s.height = 16;
        s.planes = 4;
        s.transparencyPlane = 3;
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < 256; ++i) s.pixels.push_back(c == 3 ? (i % 7 == 0 ? 0 : 255) : (uint8_t)(i * (c + 3)));
        WriteSeed("save", "new_rgb_median_cut", s.Encode());
    }
    {
        // Plane 3 of a 3-plane document is no transparency plane.
        SaveInput s = Reopened(single, kRgb);
        s.planes = 3;
        WriteSeed("save", "transparency_plane_past_the_planes", s.Encode());
    }
    {
        SaveInput s;
        s.kind = kGray | kNoHandle | kRuns;
        s.width = 40;
        s.height = 3;
        s.planes = 2;
        s.transparencyPlane = 1;
        s.pixels = {30, 0, 30, 128, 59, 255, 119, 0, 119, 255};
        WriteSeed("save", "new_grey_runs", s.Encode());
    }
    {
        SaveInput s;
        s.kind = kIndexed | kNoHandle;
        s.width = 5;
        s.height = 2;
        s.planes = 1;
        s.indexKind = 2;  // 300: no transparent index
        s.lut = {1, 2, 3, 4, 5, 6};
        s.pixels = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        WriteSeed("save", "new_indexed_without_transparent_index", s.Encode());
    }
    {
        SaveInput s = Reopened(single, kRgb);
        s.kind |= kHostFails;
        s.failAt = 20;
        WriteSeed("save", "host_fails_midway", s.Encode());
    }
    {
        SaveInput s;
        s.kind = kRefusedMode;
        WriteSeed("save", "refused_mode", s.Encode());
    }
    {
        // A 16-bit file reopened, its header and application data kept.
        StiBuilder b = StiBuilder::rgb(3, 2, {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x8410, 0x0000});
        b.appData = {'s', 'c', 'r'};
        SaveInput s;
        s.kind = kRgb | kSizeFromSnapshot;
        s.planes = 3;
        s.snapshot = SnapshotOf(b.build(), 0);
        s.pixels = {255, 0, 0, 255, 132, 0, 0, 255, 0, 255, 130, 0, 0, 0, 255, 255, 132, 0};
        WriteSeed("save", "reopened_16_bit", s.Encode());
        s.kind = kIndexed | kSizeFromSnapshot;
        s.planes = 1;
        WriteSeed("save", "reopened_16_bit_as_indexed", s.Encode());
    }
    WriteTransparencySeeds(single);
    WriteResizeSeeds();
}

// ---- crashers: one input per fault the harness had ----

void WriteCrashers() {
    {
        // A page of one transparent row with an empty stream: the saved file
        // keeps that stream and has no pixel data at all (the harness once
        // handed memcmp the parsed file's null pixel data).
        StiBuilder b;
        b.addSub(5, 1, {});
        WriteFile("crashers/save", "empty_kept_stream_without_pixel_data",
                  Reopened(SnapshotOf(b.build(), 0), kRgb).Encode());
    }
    // PNGs damaged one way at a time, which the two builds once read
    // differently: the PNG reader replays each.
    for (const png_damage::Case& c : png_damage::Cases()) {
        std::string name = c.name;
        for (char& ch : name)
            if (!isalnum((unsigned char)ch)) ch = '_';
        WriteFile("crashers/png_read", name + ".png", c.png);
    }
}

// ---- inputs larger than a corpus file ----

// A record of 65,536 pages, one more than a file can hold, which the
// module refuses (the harness once expected it to save): every entry
// repeats the opened page's.
void WriteLargeInputs() {
    const Bytes single = SnapshotOf(SinglePage(), 0);
    const size_t table = 812 + U32(single, 784) + U32(single, 788);
    require(U32(single, 792) == 1, "the single page's record has one entry");
    const uint32_t pages = 65536;
    Bytes record(single.begin(), single.begin() + (long)table);
    sti_test::put_u32(record, 792, pages);
    const Bytes entry(single.begin() + (long)table, single.begin() + (long)table + 16);
    for (uint32_t i = 0; i < pages; ++i) record.insert(record.end(), entry.begin(), entry.end());
    record.insert(record.end(), single.begin() + (long)table + 16, single.end());
    SaveInput s = Reopened(single, kRgb);
    s.snapshot = record;
    WriteFile("", "many_pages_refused", s.Encode());
}

}  // namespace

int main(int argc, char** argv) {
    const bool large = argc == 3 && std::string(argv[1]) == "--large";
    if (argc != 2 && !large) {
        fprintf(stderr, "usage: make_module_seeds FUZZ_DIR | make_module_seeds --large DIR\n");
        return 2;
    }
    outDir = argv[argc - 1];
    module_host::SetUpEnvironment();
    if (large) {
        WriteLargeInputs();
        return 0;
    }
    WriteOpenSeeds();
    WriteSaveSeeds();
    WriteCrashers();
    return 0;
}
