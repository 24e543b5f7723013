// A new file from a picture: "stihost save IN.png OUT.sti", the module
// saving a new RGB document, and the C interface's sti_capi_sti_from_picture
// given the PNG's colours write the same bytes: the same palette, however
// it is made, and the same indices, transparency included.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "capi/sti_capi.h"
#include "corpus_files.h"
#include "picture/png_io.h"
#include "run_host_program.h"

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write((const char*)bytes.data(), (std::streamsize)bytes.size());
}

// A picture of `channels` 8-bit samples a pixel (grey, grey and alpha,
// RGB, RGBA), as a PNG of that kind holds it.
struct Picture {
    const char* label;
    uint32_t width;
    uint32_t height;
    int channels;
    Bytes samples;
    uint32_t maker;  // how the palette is made (STI_CAPI_PALETTE_...), 0 when it is not looked at
};

// The colours the host program reads from such a PNG: grey as all three,
// alpha 255 without an alpha channel.
Bytes Rgba(const Picture& p) {
    Bytes rgba;
    for (size_t at = 0; at < (size_t)p.width * p.height; ++at) {
        const uint8_t* s = &p.samples[at * (size_t)p.channels];
        const bool grey = p.channels <= 2, alpha = p.channels == 2 || p.channels == 4;
        rgba.insert(rgba.end(), {s[0], grey ? s[0] : s[1], grey ? s[0] : s[2], alpha ? s[p.channels - 1] : (uint8_t)255});
    }
    return rgba;
}

// width x height pixels, each `channels` samples from f(x, y, channel).
template <class F>
Picture Make(const char* label, uint32_t width, uint32_t height, int channels, uint32_t maker, F f) {
    Picture p{label, width, height, channels, {}, maker};
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c) p.samples.push_back((uint8_t)f(x, y, c));
    return p;
}

std::vector<Picture> Pictures() {
    return {
        Make("few colours", 16, 9, 3, STI_CAPI_PALETTE_EXACT, [](uint32_t x, uint32_t y, int c) {
            return (x / 4) * 60 + (y / 3) * 20 + c;
        }),
        Make("transparency at every alpha around 128", 16, 16, 4, STI_CAPI_PALETTE_EXACT,
             [](uint32_t x, uint32_t y, int c) { return c == 3 ? (x + 16 * y) : (x % 3) * 100 + c; }),
        Make("a grey ramp with alpha", 64, 8, 2, STI_CAPI_PALETTE_REFINED, [](uint32_t x, uint32_t y, int c) {
            return c == 1 ? (y == 0 ? 0 : 255) : (x * 4 + y / 2) % 256;
        }),
        Make("a few more colours than entries", 20, 15, 3, STI_CAPI_PALETTE_REFINED, [](uint32_t x, uint32_t y, int c) {
            return c == 0 ? x * 12 : c == 1 ? y * 17 : (x * y) % 7 * 30;
        }),
        Make("a smooth gradient of thousands of colours", 96, 80, 3, STI_CAPI_PALETTE_REFINED,
             [](uint32_t x, uint32_t y, int c) { return c == 0 ? x * 2 : c == 1 ? y * 3 : (x + y) % 256; }),
    };
}

// The file both make of `p`, compared; also reports the interface's maker.
void ExpectSameFile(const Picture& p, const std::string& folder) {
    const std::string png = folder + "/" + std::to_string(p.channels) + "-" + std::to_string(p.width) + ".png";
    const std::string out = png + ".sti";
    Bytes encoded;
    std::string why;
    ASSERT_TRUE(picture::encode_png_samples(p.samples.data(), p.width, p.height, p.channels, &encoded, &why)) << why;
    WriteFile(png, encoded);
    ASSERT_EQ(RunHostProgram({"--module", STI_MODULE_PATH, "save", png, out}), 0) << p.label;
    const Bytes rgba = Rgba(p);
    StiCapiBytes* file = nullptr;
    StiCapiError* error = nullptr;
    uint32_t maker = 0;
    ASSERT_EQ(sti_capi_sti_from_picture(rgba.data(), rgba.size(), p.width, p.height, &maker, &file, &error), 1)
        << sti_capi_error_message(error);
    const Bytes made(sti_capi_bytes_data(file), sti_capi_bytes_data(file) + sti_capi_bytes_size(file));
    sti_capi_bytes_free(file);
    EXPECT_EQ(made, ReadFile(out)) << p.label;
    if (p.maker != 0) EXPECT_EQ(maker, p.maker) << p.label;
}

std::string TestFolder() {
    const fs::path dir = fs::path(STI_TEST_WORK_DIR) / "host-new-file" /
                         ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

TEST(NewFileFromPicture, TheInterfaceWritesWhatTheHostProgramSaves) {
    const std::string folder = TestFolder();
    for (const Picture& p : Pictures()) ExpectSameFile(p, folder);
}

// The corpus's 16-bit screens.
TEST(NewFileFromPicture, RealScreensGiveTheSamePaletteAndIndices) {
    const std::string folder = TestFolder();
    bool any = false;
    for (const std::string& path : sti_test::corpus_files(STI_CORPUS_DIR)) {
        const Bytes sti = ReadFile(path);
        StiCapiFile* file = nullptr;
        if (sti_capi_file_open(sti.data(), sti.size(), &file, nullptr) != 1) continue;
        StiCapiFileInfo info{};
        sti_capi_file_info(file, &info, nullptr);
        Picture p{"a 16-bit screen", info.width, info.height, 3, {}, 0};
        p.samples.resize((size_t)info.width * info.height * 3);
        const bool rgb = info.form == STI_CAPI_FORM_RGB16 &&
                         sti_capi_file_decode_rgb(file, p.samples.data(), p.samples.size(), nullptr) == 1;
        sti_capi_file_free(file);
        if (!rgb) continue;
        any = true;
        ExpectSameFile(p, folder);
    }
    if (!any) GTEST_SKIP() << "no 16-bit file in " << STI_CORPUS_DIR;
}

}  // namespace
