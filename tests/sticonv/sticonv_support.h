// Helpers for the converter's tests: a clean folder per test, files in and
// out, PNGs of any kind made with libspng, the whole content of an STI file
// for comparison, and the built program run as a user runs it.
#ifndef STI_TESTS_STICONV_SUPPORT_H
#define STI_TESTS_STICONV_SUPPORT_H

#include <gtest/gtest.h>
#include <spng.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "commands.h"
#include "page_png.h"
#include "sti/sti.h"
#include "sti_builder.h"

namespace sticonv_test {

using sti_test::Bytes;
namespace fs = std::filesystem;

// The program under test, as a shell command: the native build's, or the
// command in STICONV_PROGRAM, which runs the Windows build under Wine (the
// Windows tests run this suite so).
inline std::string program_command() {
    const char* command = getenv("STICONV_PROGRAM");
    return command != nullptr && *command != '\0' ? command : std::string("'") + STICONV_PATH + "'";
}

inline bool testing_windows_build() {
    const char* command = getenv("STICONV_PROGRAM");
    return command != nullptr && *command != '\0';
}

// Messages as compared: the system's own reason after "cannot open: " and
// the like is Windows' text on the Windows build ("File not found." for
// "No such file or directory"), so there it is left out of comparisons.
inline std::string as_compared(const std::string& text) {
    if (!testing_windows_build()) return text;
    static const std::regex kReason("(cannot (open|read|read back|write|replace|create)): [^;\n]*");
    return std::regex_replace(text, kReason, "$1: (the system's reason)");
}

// The work folder: the build's, or STICONV_TEST_WORK for the Windows run,
// so that both runs can go at once.
inline fs::path work_root() {
    const char* dir = getenv("STICONV_TEST_WORK");
    return dir != nullptr && *dir != '\0' ? fs::path(dir) : fs::path(STI_TEST_WORK_DIR);
}

// An empty folder of the current test's own under the work folder.
inline std::string test_folder() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const fs::path dir = work_root() / "sticonv" / (std::string(info->test_suite_name()) + "." + info->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

inline void write_bytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write((const char*)bytes.data(), (std::streamsize)bytes.size());
    ASSERT_TRUE(out.good()) << path;
}

inline void write_text(const std::string& path, const std::string& text) {
    write_bytes(path, Bytes(text.begin(), text.end()));
}

inline Bytes read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string read_text(const std::string& path) {
    const Bytes b = read_bytes(path);
    return std::string(b.begin(), b.end());
}

// The lines of the README's fenced block that follows the marker
// "<!-- test: NAME -->", as a user copies them (empty when the marker or
// its block is missing, so the caller's count says what changed).
inline std::vector<std::string> readme_block(const std::string& name) {
    std::ifstream readme(std::string(STI_SOURCE_DIR) + "/README.md");
    const std::string marker = "<!-- test: " + name + " -->";
    std::vector<std::string> lines;
    enum { seeking, before_fence, inside } state = seeking;
    for (std::string line; std::getline(readme, line);) {
        if (state == seeking && line == marker) state = before_fence;
        else if (state == before_fence && line.rfind("```", 0) == 0) state = inside;
        else if (state == before_fence) break;
        else if (state == inside && line.rfind("```", 0) == 0) break;
        else if (state == inside) lines.push_back(line);
    }
    return lines;
}

// A PNG of any colour type and depth; `rows` in the PNG's own layout
// (packed below 8 bits, big-endian at 16), without filter bytes.
struct PngShape {
    uint32_t width = 1;
    uint32_t height = 1;
    uint8_t colourType = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    uint8_t bitDepth = 8;
    uint8_t interlace = 0;
    Bytes palette;  // 3 bytes per entry, colour type 3
    Bytes alpha;    // tRNS alpha per entry, colour type 3
    Bytes key;      // tRNS colour key: red, green, blue (colour type 2), or grey (colour type 0)
    Bytes rows;
};

// The PNG an encoder context has finished (`ret` its last result, 0 when
// all went well); frees the context.
inline Bytes take_png(spng_ctx* ctx, int ret) {
    size_t length = 0;
    uint8_t* buffer = ret == 0 ? (uint8_t*)spng_get_png_buffer(ctx, &length, &ret) : nullptr;
    spng_ctx_free(ctx);
    EXPECT_EQ(ret, 0) << spng_strerror(ret);
    Bytes png(buffer, buffer + (buffer ? length : 0));
    free(buffer);
    return png;
}

inline Bytes make_png(const PngShape& shape) {
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{shape.width, shape.height, shape.bitDepth, shape.colourType, 0, 0, shape.interlace};
    int ret = spng_set_ihdr(ctx, &ihdr);
    if (!shape.palette.empty()) {
        spng_plte plte{};
        plte.n_entries = (uint32_t)shape.palette.size() / 3;
        for (uint32_t i = 0; i < plte.n_entries; ++i)
            plte.entries[i] = {shape.palette[3 * i], shape.palette[3 * i + 1], shape.palette[3 * i + 2], 255};
        if (ret == 0) ret = spng_set_plte(ctx, &plte);
    }
    if (!shape.alpha.empty()) {
        spng_trns trns{};
        trns.n_type3_entries = (uint32_t)shape.alpha.size();
        for (size_t i = 0; i < shape.alpha.size(); ++i) trns.type3_alpha[i] = shape.alpha[i];
        if (ret == 0) ret = spng_set_trns(ctx, &trns);
    }
    if (shape.key.size() == 3) {
        spng_trns trns{};
        trns.red = shape.key[0];
        trns.green = shape.key[1];
        trns.blue = shape.key[2];
        if (ret == 0) ret = spng_set_trns(ctx, &trns);
    }
    if (shape.key.size() == 1) {
        spng_trns trns{};
        trns.gray = shape.key[0];
        if (ret == 0) ret = spng_set_trns(ctx, &trns);
    }
    if (ret == 0)
        ret = spng_encode_image(ctx, shape.rows.data(), shape.rows.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    return take_png(ctx, ret);
}

// An RGBA PNG of width x height pixels, 4 bytes each.
inline Bytes make_rgba_png(uint32_t width, uint32_t height, const Bytes& rgba) {
    PngShape shape;
    shape.width = width;
    shape.height = height;
    shape.rows = rgba;
    return make_png(shape);
}

// What an STI file holds, as the round trip must keep it: header size,
// palette, application data and every page's geometry, preserved fields
// and decoded indices.
struct StiContent {
    uint16_t width = 0, height = 0;
    Bytes palette, appData;
    struct Page {
        uint16_t width, height, preserved1, preserved2;
        Bytes indices;
        bool operator==(const Page& o) const {
            return width == o.width && height == o.height && preserved1 == o.preserved1 && preserved2 == o.preserved2 &&
                   indices == o.indices;
        }
    };
    std::vector<Page> pages;
};

inline bool read_content(const Bytes& file, StiContent* content, std::string* error) {
    StiImage image;
    char message[256] = "";
    if (!sti_parse(file.data(), file.size(), &image, message, sizeof message)) {
        *error = message;
        return false;
    }
    content->width = image.width;
    content->height = image.height;
    content->palette.assign(image.palette, image.palette + 768);
    content->appData.assign(image.appData, image.appData + image.appDataSize);
    bool ok = true;
    for (uint32_t i = 0; ok && i < image.subImageCount; ++i) {
        const StiSubImage& e = image.subImages[i];
        StiContent::Page page{e.width, e.height, e.preserved1, e.preserved2, Bytes((size_t)e.width * e.height)};
        Bytes mask(page.indices.size());
        ok = sti_decode_sub(&image, i, page.indices.data(), mask.data(), message, sizeof message) == 1;
        content->pages.push_back(page);
    }
    if (!ok) *error = message;
    sti_free(&image);
    return ok;
}

inline void expect_same_content(const Bytes& expected, const Bytes& actual) {
    StiContent a, b;
    std::string error;
    ASSERT_TRUE(read_content(expected, &a, &error)) << error;
    ASSERT_TRUE(read_content(actual, &b, &error)) << error;
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.palette, b.palette);
    EXPECT_EQ(a.appData, b.appData);
    ASSERT_EQ(a.pages.size(), b.pages.size());
    for (size_t i = 0; i < a.pages.size(); ++i) EXPECT_TRUE(a.pages[i] == b.pages[i]) << "page " << i;
}

struct ProgramResult {
    int exitCode = -1;
    std::string errors;  // what it wrote to standard error
};

// Runs `program` (a shell command) with `arguments`; standard output goes
// to `out` when given, else nowhere.
inline ProgramResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                                 const std::string& folder, const std::string& out = "/dev/null") {
    std::string command = program;
    for (const std::string& a : arguments) command += " '" + a + "'";
    const std::string errors = folder + "/stderr.txt";
    const int status = system((command + " >'" + out + "' 2>'" + errors + "'").c_str());
    ProgramResult result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.errors = read_text(errors);
    return result;
}

// Page `png`, retouched as a paint program would: one pixel given another
// colour of the palette, the picture saved as an indexed PNG again.
inline void retouch(const std::string& png) {
    const Bytes file = read_bytes(png);
    sticonv::PngImage picture;
    std::string error;
    ASSERT_TRUE(sticonv::read_png(file.data(), file.size(), &picture, &error)) << png << ": " << error;
    picture.samples[0] = 77;
    picture.palette.resize(768);
    Bytes edited;
    ASSERT_TRUE(sticonv::encode_indexed_png(picture.samples.data(), picture.width, picture.height,
                                            picture.palette.data(), &edited, &error))
        << error;
    write_bytes(png, edited);
}

// A new folder for row `row` of a table of cases: FOLDER/ROWn.
inline std::string row_folder(const std::string& folder, int row) {
    const std::string dir = folder + "/ROW" + std::to_string(row);
    fs::create_directories(dir);
    return dir;
}

// Writes `file` as DIR/NAME (the game's upper-case names) and exports it
// into DIR/OUT in process, which it returns; empty on failure.
inline std::string export_as(const Bytes& file, const std::string& dir, const std::string& name,
                             const std::string& out) {
    write_bytes(dir + "/" + name, file);
    sticonv::Failure failure;
    const bool ok = sticonv::export_folder(dir + "/" + name, dir + "/" + out, false, &failure);
    EXPECT_TRUE(ok) << failure.message;
    return ok ? dir + "/" + out : std::string();
}

// Runs the program under test with `arguments`.
inline ProgramResult run_sticonv(const std::vector<std::string>& arguments, const std::string& folder,
                                 const std::string& out = "/dev/null") {
    return run_program(program_command(), arguments, folder, out);
}

}  // namespace sticonv_test

#endif
