// Writes the seed corpus of the decode fuzzer (fuzz/corpus/decode). Disabled
// by default; regenerate with
//   codec_tests --gtest_also_run_disabled_tests --gtest_filter=FuzzSeeds.*
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>

#include "sti_builder.h"

using sti_test::Bytes;
using sti_test::StiBuilder;

namespace {

// The pixels depend only on the arguments, because the unsigned arithmetic wraps the same way
// everywhere; regenerating gives the same pages. About a third are forced to 0 so that transparent
// runs occur. With seed 1 the first state is 1103527590: its upper half, 16838, leaves 2 when
// divided by 3, so the pixel is the next byte, 126.
Bytes sprite(uint16_t w, uint16_t h, uint32_t seed) {
    Bytes page((size_t)w * h);
    for (size_t i = 0; i < page.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        page[i] = (seed >> 16) % 3 == 0 ? 0 : (uint8_t)(seed >> 8);
    }
    return page;
}

// The target folder must exist, as fopen does not create it. A failed open ends only this helper,
// and the remaining seeds are still tried.
void write_seed(const char* name, const Bytes& file) {
    std::string path = std::string(STI_SOURCE_DIR) + "/fuzz/corpus/decode/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    EXPECT_EQ(fwrite(file.data(), 1, file.size(), f), file.size());
    fclose(f);
}

TEST(FuzzSeeds, DISABLED_WriteDecodeSeeds) {
    {
        StiBuilder b;
        b.addPage(6, 4, sprite(6, 4, 1));
        write_seed("single_page.sti", b.build());
    }
    {
        StiBuilder b;
        b.width = 640;
        b.height = 480;
        b.addSub(0, 3, {});
        b.addPage(5, 3, sprite(5, 3, 2));
        b.addPage(140, 2, sprite(140, 2, 3));  // runs longer than 127
        b.addEntry(b.table[1].dataOffset, b.table[1].dataLength, 5, 3);  // shares bytes
        b.table[1].preserved1 = 0xFFF8;
        write_seed("multi_page.sti", b.build());
    }
    {
        StiBuilder b;
        b.addPage(4, 2, sprite(4, 2, 4));
        b.flags |= 0x01;
        b.appData = {'a', 'p', 'p', 0, 1, 2, 3};
        b.trailing = {0xEE, 0xEE};
        write_seed("app_data.sti", b.build());
    }
    {
        StiBuilder b;
        b.addSub(4, 3, {0x01, 0x05, 0x00, 0x80, 0x02, 0x00, 0x06, 0x00, 0x84});
        write_seed("last_row_open.sti", b.build());
    }
    write_seed("uncompressed.sti", StiBuilder::uncompressed(5, 3, sprite(5, 3, 5)).build());
    write_seed("rgb565.sti", StiBuilder::rgb(3, 2, {0x0000, 0xFFFF, 0xF800, 0x07E0, 0x001F, 0x8410}).build());
    {
        StiBuilder b = StiBuilder::rgb(2, 2, {0x1234, 0x5678, 0x9ABC, 0xDEF0});
        b.flags |= STI_INDEXED;
        write_seed("rgb_and_indexed.sti", b.build());
    }
    {
        StiBuilder b;
        b.addSub(2, 1, {0x83, 0x00});
        write_seed("broken_row_too_wide.sti", b.build());
    }
    {
        StiBuilder b;
        b.addSub(4, 1, {0x04, 0x01, 0x02});
        write_seed("broken_literal_truncated.sti", b.build());
    }
    {
        StiBuilder b;
        b.addSub(3, 3, {0x01, 0x07, 0x00});
        write_seed("broken_stream_ends_early.sti", b.build());
    }
    {
        StiBuilder b;
        b.addPage(3, 2, sprite(3, 2, 6));
        b.table[0].dataLength += 1;
        write_seed("broken_entry_past_pixels.sti", b.build());
    }
    {
        StiBuilder b;
        b.addPage(3, 2, sprite(3, 2, 7));
        b.appDataSize = 4;
        write_seed("broken_pixels_truncated.sti", b.build());
    }
    {
        StiBuilder b;
        b.addPage(3, 2, sprite(3, 2, 8));
        b.flags |= STI_ZLIB;
        write_seed("broken_zlib.sti", b.build());
    }
    // Files cut short, as sti_parse_cut_short reads them.
    {
        StiBuilder b;
        b.addPage(5, 3, sprite(5, 3, 9));
        b.addPage(6, 2, sprite(6, 2, 10));
        b.addPage(4, 4, sprite(4, 4, 11));
        b.appData = Bytes(48, 0x5A);
        Bytes file = b.build();
        file.resize(b.pixelOffset() + b.table[1].dataOffset + 3);
        write_seed("cut_inside_middle_page.sti", file);
    }
    {
        StiBuilder b;
        b.addPage(5, 3, sprite(5, 3, 12));
        b.addPage(2, 2, sprite(2, 2, 13));
        b.appData = Bytes(32, 0x33);
        Bytes file = b.build();
        file.resize(file.size() - 20);
        write_seed("cut_inside_app_data.sti", file);
    }
    {
        Bytes file = StiBuilder::rgb(3, 3, {0xF800, 0x07E0, 0x001F, 1, 2, 3, 4, 5, 6}).build();
        file.resize(file.size() - 3);
        write_seed("cut_rgb565_half_pixel.sti", file);
    }
    {
        Bytes file = StiBuilder::uncompressed(4, 3, sprite(4, 3, 14)).build();
        file.resize(file.size() - 5);
        write_seed("cut_uncompressed.sti", file);
    }
}

}  // namespace
