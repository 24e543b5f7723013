#include "fixtures.h"

#include <stdio.h>
#include <stdlib.h>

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

// A sprite of `pages` written as the plug-in writes files, with the header
// bytes no reader interprets set afterwards.
bool write_sprite(const std::string& path, const std::vector<PageSpec>& specs, const Bytes& palette,
                  const Bytes& appData, uint16_t headerWidth, uint16_t headerHeight, std::string* error) {
    std::vector<uint8_t*> streams(specs.size(), nullptr);
    std::vector<StiKeptSubImage> pages(specs.size());
    char message[256] = "";
    bool ok = true;
    for (size_t i = 0; i < specs.size() && ok; ++i) {
        const PageSpec& p = specs[i];
        const Bytes indices = page_indices(p, (uint32_t)i);
        uint32_t length = 0;
        ok = sti_encode_page(indices.empty() ? nullptr : indices.data(), p.width, p.height, &streams[i], &length,
                             message, sizeof message) != 0;
        pages[i] = {(uint16_t)p.x, (uint16_t)p.y, p.height, p.width, streams[i], length};
    }
    uint8_t* file = nullptr;
    uint64_t size = 0;
    if (ok) {
        StiPagesInput input{palette.data(), pages.data(), (uint32_t)pages.size(), appData.data(),
                            (uint32_t)appData.size(), headerWidth, headerHeight};
        ok = sti_write_pages(&input, &file, &size, message, sizeof message) != 0;
    }
    for (uint8_t* s : streams) free(s);
    if (!ok) {
        *error = path + ": " + message;
        return false;
    }
    Bytes bytes(file, file + size);
    free(file);
    // Values a real file may carry where the writer puts zeros or eights.
    sti_test::put_u32(bytes, 4, 0x01020304);
    sti_test::put_u32(bytes, 12, 0xA1A2A3A4);
    sti_test::put_u32(bytes, 16, sti_test::get_u32(bytes, 16) | 0x40 | 0x8000);
    for (size_t i = 30; i < 44; ++i) bytes[i] = (uint8_t)(0x30 + i);
    for (size_t i = 45; i < 48; ++i) bytes[i] = (uint8_t)(0x50 + i);
    for (size_t i = 52; i < 64; ++i) bytes[i] = (uint8_t)(0x70 + i);
    return save(path, bytes.data(), bytes.size(), error);
}

bool write_built(const std::string& path, const sti_test::StiBuilder& builder, std::string* error) {
    const Bytes bytes = builder.build();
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

    return write_sprite(dir + "/" + kSprite, sprite, shared, appData, 640, 480, error) &&
           write_sprite(dir + "/" + kUnique, {{5, 5, 2, 3}}, sti_test::test_palette(), Bytes(), 5, 5, error) &&
           write_built(dir + "/" + kFlat, flat, error) && write_built(dir + "/" + kRgb16, rgb, error) &&
           write_built(dir + "/" + kBadPage, bad, error);
}

}  // namespace gimp_session
