#include "fixtures.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <vector>

#include "scenarios.h"
#include "sti/sti.h"
#include "sti_builder.h"

namespace gimp_session {

namespace {

using sti_test::Bytes;

struct PageSpec {
    uint16_t width;
    uint16_t height;
    int16_t x;
    int16_t y;
};

// Indices with holes of index 0, different for every page.
Bytes page_indices(const PageSpec& p, uint32_t seed) {
    Bytes indices((size_t)p.width * p.height);
    for (uint32_t y = 0; y < p.height; ++y) {
        for (uint32_t x = 0; x < p.width; ++x) {
            const uint32_t v = (x * 7 + y * 13 + seed * 31) % 256;
            indices[(size_t)y * p.width + x] = (x + y + seed) % 5 == 0 ? 0 : (uint8_t)(v == 0 ? 1 : v);
        }
    }
    return indices;
}

bool save(const std::string& path, const uint8_t* data, size_t size, std::string* error) {
    FILE* f = fopen(path.c_str(), "wb");
    bool ok = f != nullptr && fwrite(data, 1, size, f) == size;
    if (f != nullptr) ok = fclose(f) == 0 && ok;
    if (!ok) *error = "cannot write " + path;
    return ok;
}

// The file of `specs`, page i holding frames[i], as the plug-in writes
// files: each page through sti_encode_page, all through sti_write_pages.
bool encode_sprite(const std::vector<PageSpec>& specs, const std::vector<Bytes>& frames, const Bytes& palette,
                   const Bytes& appData, uint16_t headerWidth, uint16_t headerHeight, Bytes* bytes,
                   std::string* error) {
    std::vector<uint8_t*> streams(specs.size(), nullptr);
    std::vector<StiKeptSubImage> pages(specs.size());
    char message[256] = "";
    bool ok = true;
    for (size_t i = 0; i < specs.size() && ok; ++i) {
        const PageSpec& p = specs[i];
        uint32_t length = 0;
        ok = sti_encode_page(frames[i].empty() ? nullptr : frames[i].data(), p.width, p.height, &streams[i],
                             &length, message, sizeof message) != 0;
        pages[i] = {(uint16_t)p.x, (uint16_t)p.y, p.height, p.width, streams[i], length};
    }
    uint8_t* file = nullptr;
    uint64_t size = 0;
    if (ok) {
        StiPagesInput input{palette.data(), pages.data(), (uint32_t)pages.size(), appData.data(),
                            (uint32_t)appData.size(), headerWidth, headerHeight};
        ok = sti_write_pages(&input, &file, &size, message, sizeof message) != 0;
    }
    for (uint8_t* stream : streams) free(stream);
    if (!ok) {
        *error = message;
        return false;
    }
    bytes->assign(file, file + size);
    free(file);
    return true;
}

// A sprite of `specs`, page i holding frames[i], with the header bytes no
// reader interprets set to values a real file may carry.
bool write_frames(const std::string& path, const std::vector<PageSpec>& specs, const std::vector<Bytes>& frames,
                  const Bytes& palette, const Bytes& appData, uint16_t headerWidth, uint16_t headerHeight,
                  std::string* error) {
    Bytes bytes;
    if (!encode_sprite(specs, frames, palette, appData, headerWidth, headerHeight, &bytes, error)) {
        *error = path + ": " + *error;
        return false;
    }
    sti_test::put_u32(bytes, 4, 0x01020304);
    sti_test::put_u32(bytes, 12, 0xA1A2A3A4);
    sti_test::put_u32(bytes, 16, sti_test::get_u32(bytes, 16) | 0x40 | 0x8000);
    for (size_t i = 30; i < 44; ++i) bytes[i] = (uint8_t)(0x30 + i);
    for (size_t i = 45; i < 48; ++i) bytes[i] = (uint8_t)(0x50 + i);
    for (size_t i = 52; i < 64; ++i) bytes[i] = (uint8_t)(0x70 + i);
    return save(path, bytes.data(), bytes.size(), error);
}

// The same with patterned pages.
bool write_sprite(const std::string& path, const std::vector<PageSpec>& specs, const Bytes& palette,
                  const Bytes& appData, uint16_t headerWidth, uint16_t headerHeight, std::string* error) {
    std::vector<Bytes> frames;
    for (size_t i = 0; i < specs.size(); ++i) frames.push_back(page_indices(specs[i], (uint32_t)i));
    return write_frames(path, specs, frames, palette, appData, headerWidth, headerHeight, error);
}

// Three pages of odd sizes around a middle one without transparency, drawn
// in entries whose colour a lower entry has too: 9 and 240 have entry 0's,
// 77 has 33's. The header has the middle page's size, as some real files
// of several pages have.
bool write_grow(const std::string& path, std::string* error) {
    Bytes palette = sti_test::test_palette();
    const int copies[][2] = {{9, 0}, {240, 0}, {77, 33}};
    for (const auto& c : copies) std::copy_n(palette.begin() + 3 * c[1], 3, palette.begin() + 3 * c[0]);
    const std::vector<PageSpec> specs = {{7, 5, -3, -6}, {5, 3, 2, -4}, {6, 4, -1, 1}};
    const uint8_t middle[] = {240, 77, 9, 33, 150};
    Bytes solid((size_t)specs[1].width * specs[1].height);
    for (size_t i = 0; i < solid.size(); ++i) solid[i] = middle[(i * 3) % sizeof middle];
    const std::vector<Bytes> frames = {page_indices(specs[0], 0), solid, page_indices(specs[2], 2)};
    return write_frames(path, specs, frames, palette, Bytes(), specs[1].width, specs[1].height, error);
}

// A shaded ball of `size` pixels across, squashed to `height` rows, in
// palette entries 1 to 63 (a ramp from dark to light) on index 0.
Bytes ball_frame(int size, int height) {
    Bytes indices((size_t)size * height);
    const double r = size / 2.0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < size; ++x) {
            const double dx = (x + 0.5 - r) / r, dy = ((y + 0.5) * size / height - r) / r;
            const double d2 = dx * dx + dy * dy;
            if (d2 > 1.0) continue;
            // Lit from the top left.
            const double light = 0.5 + 0.5 * (-(dx + dy) * 0.6 + (1.0 - d2) * 0.8);
            const int shade = 1 + (int)(62 * std::min(1.0, std::max(0.0, light)));
            indices[(size_t)y * size + x] = (uint8_t)shade;
        }
    }
    return indices;
}

// Eight frames of a ball bouncing across: each frame at its offsets from
// the ground point the ball bounces on, squashed where it lands.
bool write_ball(const std::string& path, std::string* error) {
    Bytes palette(768, 0);
    for (int k = 1; k < 64; ++k) {
        palette[3 * k] = (uint8_t)(60 + k * 3);
        palette[3 * k + 1] = (uint8_t)(20 + k * 2);
        palette[3 * k + 2] = (uint8_t)(10 + k);
    }
    std::vector<Bytes> frames;
    std::vector<PageSpec> specs;
    for (int f = 0; f < 8; ++f) {
        const double t = f / 8.0;
        const int height = f == 0 ? 48 : 64;
        const int lift = (int)(160 * sin(3.14159265 * t));
        specs.push_back({64, (uint16_t)height, (int16_t)(-32 + 24 * f), (int16_t)(-height - lift)});
        frames.push_back(ball_frame(64, height));
    }
    Bytes bytes;
    if (!encode_sprite(specs, frames, palette, Bytes(), 640, 480, &bytes, error)) {
        *error = path + ": " + *error;
        return false;
    }
    return save(path, bytes.data(), bytes.size(), error);
}

bool write_built(const std::string& path, const sti_test::StiBuilder& builder, std::string* error) {
    const Bytes bytes = builder.build();
    return save(path, bytes.data(), bytes.size(), error);
}

// A 16-bit file with the colour masks and depths real files have, and
// values of its own in the other bytes no reader interprets.
bool write_rgb16(const std::string& path, const sti_test::StiBuilder& builder, std::string* error) {
    Bytes bytes = builder.build();
    sti_test::put_u32(bytes, 12, 0xB1B2B3B4);
    sti_test::put_u32(bytes, 16, sti_test::get_u32(bytes, 16) | 0x200);
    const uint32_t masks[] = {0xF800, 0x07E0, 0x001F, 0};
    for (int i = 0; i < 4; ++i) sti_test::put_u32(bytes, 24 + 4 * i, masks[i]);
    const uint8_t depths[] = {5, 6, 5, 0};
    for (int i = 0; i < 4; ++i) bytes[40 + i] = depths[i];
    for (size_t i = 45; i < 48; ++i) bytes[i] = (uint8_t)(0x60 + i);
    for (size_t i = 52; i < 64; ++i) bytes[i] = (uint8_t)(0x80 + i);
    return save(path, bytes.data(), bytes.size(), error);
}

// Not an STI file: the start of a little-endian TIFF, as raw camera files
// begin, and zeros.
bool write_not_sti(const std::string& path, std::string* error) {
    Bytes bytes(1024, 0);
    const uint8_t tiff[] = {'I', 'I', 42, 0, 8, 0, 0, 0};
    std::copy(tiff, tiff + sizeof tiff, bytes.begin());
    return save(path, bytes.data(), bytes.size(), error);
}

}  // namespace

bool write_fixtures(const std::string& dir, std::string* error) {
    const std::vector<PageSpec> sprite = {
        {8, 6, -3, -10}, {0, 4, 5, 2}, {10, 3, 4, -2}, {1, 1, 20, 7}, {12, 12, 0, 0}, {3, 0, -1, -1},
    };
    Bytes shared = sti_test::test_palette();
    for (int c = 0; c < 3; ++c) shared[3 * kSharedEntry + c] = shared[c];
    const Bytes appData = {'k', 'e', 'p', 't', 0, 'd', 'a', 't', 'a', 0xFF, 0x01};

    sti_test::StiBuilder bad;
    bad.addPage(4, 2, {1, 2, 0, 3, 4, 0, 5, 6});
    bad.addSub(4, 1, {0x85, 0x00});

    sti_test::StiBuilder flat = sti_test::StiBuilder::uncompressed(4, 3, {0, 1, 2, 3, 4, 0, 6, 7, 8, 9, 0, 255});
    sti_test::StiBuilder rgb = sti_test::StiBuilder::rgb(3, 2, {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x8410, 0x0000});
    rgb.unpackedSize = 2 * 3 * 2;  // as in every real 16-bit file

    for (const char* name : {kSprite, kSpriteUpper, kSpriteByContent, kSpriteByName, kRawCs1}) {
        if (!write_sprite(dir + "/" + name, sprite, shared, appData, 640, 480, error)) return false;
    }
    return write_not_sti(dir + "/" + kNotSti, error) &&
           write_sprite(dir + "/" + kUnique, {{5, 5, 2, 3}}, sti_test::test_palette(), Bytes(), 5, 5, error) &&
           write_built(dir + "/" + kFlat, flat, error) && write_rgb16(dir + "/" + kRgb16, rgb, error) &&
           write_built(dir + "/" + kBadPage, bad, error) && write_ball(dir + "/" + kBall, error) &&
           write_sprite(dir + "/" + kRecords, {{3, 2, 0, 0}, {4, 2, 1, 1}, {5, 2, 2, 2}}, sti_test::test_palette(),
                        record_block(3), 8, 8, error) &&
           write_grow(dir + "/" + kGrow, error) &&
           write_sprite(dir + "/" + kLone, {{4, 3, -1, -2}}, sti_test::test_palette(), Bytes(), 640, 480, error);
}

}  // namespace gimp_session
