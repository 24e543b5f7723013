// Damaged files through the program, as a modder meets them: a file cut
// short is refused by export as before, info shows what is there, and
// export --salvage writes its whole pages and a manifest that imports.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "corpus_files.h"
#include "sticonv_support.h"

namespace {

using sticonv_test::Bytes;
using sticonv_test::read_bytes;
using sticonv_test::read_text;
using sticonv_test::run_sticonv;
using sticonv_test::write_bytes;
namespace fs = std::filesystem;

const uint16_t kPageSizes[3][2] = {{10, 6}, {8, 4}, {6, 3}};

Bytes page_indices(uint32_t page) {
    const size_t n = (size_t)kPageSizes[page][0] * kPageSizes[page][1];
    Bytes indices(n);
    for (size_t i = 0; i < n; ++i) indices[i] = (i + page) % 4 == 0 ? 0 : (uint8_t)(1 + (i * 37 + page * 11) % 255);
    return indices;
}

// A sprite of three frames with offsets, streams in table order, one
// application data record per frame.
sti_test::StiBuilder sprite() {
    sti_test::StiBuilder b;
    b.width = 640;
    b.height = 480;
    b.flags |= 0x01;
    for (uint32_t i = 0; i < 3; ++i) {
        b.addPage(kPageSizes[i][0], kPageSizes[i][1], page_indices(i));
        b.table[i].preserved1 = (uint16_t)(0xFFF0 + i);
        b.table[i].preserved2 = (uint16_t)(3 * i);
    }
    for (int i = 0; i < 48; ++i) b.appData.push_back((uint8_t)(0x40 + i));
    return b;
}

// The sprite as salvage should give it back: pages lost transparent at
// their size and offsets, records from `firstLostRecord` zero.
Bytes salvaged_sprite(const std::vector<uint32_t>& lost, size_t firstLostRecord) {
    sti_test::StiBuilder b = sprite();
    for (uint32_t page : lost) {
        const uint16_t w = kPageSizes[page][0], h = kPageSizes[page][1];
        const Bytes stream = sti_test::etrle_encode(Bytes((size_t)w * h, 0), w, h);
        b.table[page].dataOffset = (uint32_t)b.pixels.size();
        b.table[page].dataLength = (uint32_t)stream.size();
        b.pixels.insert(b.pixels.end(), stream.begin(), stream.end());
    }
    std::fill(b.appData.begin() + 16 * firstLostRecord, b.appData.end(), 0);
    return b.build();
}

// The 640 x 480 16-bit screen from the codec's own writer, its last
// pixels not black so that their loss shows.
Bytes screen() {
    const size_t n = 640 * 480;
    Bytes red(n), green(n), blue(n);
    for (size_t i = 0; i < n; ++i) {
        red[i] = (uint8_t)(i * 7);
        green[i] = (uint8_t)(200 + i % 50);
        blue[i] = (uint8_t)(i / 640);
    }
    StiRgb16Input in{};
    in.width = 640;
    in.height = 480;
    in.red = red.data();
    in.green = green.data();
    in.blue = blue.data();
    in.pixelStep = 1;
    uint8_t* out = nullptr;
    uint64_t size = 0;
    char error[256] = "";
    EXPECT_EQ(sti_write_rgb16(&in, &out, &size, error, sizeof error), 1) << error;
    Bytes file(out, out + size);
    free(out);
    return file;
}

const Bytes kPicture = {5, 0, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25};  // 4 x 3

// `whole` without its bytes from `from` on: zeros there.
Bytes zeroed_from(Bytes whole, size_t from) {
    std::fill(whole.begin() + from, whole.end(), 0);
    return whole;
}

struct Shape {
    const char* name;
    std::string fileName;    // as the game ships them, upper case
    Bytes whole;
    size_t length;           // what is left of it
    std::string refusal;     // export without --salvage: after "sticonv: PATH: "
    int infoExit;
    std::vector<std::string> streams;  // info's word for each page, when cut short
    std::string lost;        // salvage's line after "sticonv: PATH: "; empty for none
    std::set<std::string> written;     // the salvage folder's files
    Bytes expected;          // the file import builds from it
    bool sameBytes;          // compared byte for byte, else by content
};

std::vector<Shape> shapes() {
    const sti_test::StiBuilder b = sprite();
    const Bytes whole = b.build();
    const size_t pixels = b.pixelOffset();
    const size_t middle = pixels + b.table[1].dataOffset + 5;
    const std::set<std::string> pages = {"page-00000.png", "page-00001.png", "page-00002.png", "sti.json"};
    const std::string cut = "STI pixel data is truncated.";
    const std::string ends = "the file ends ";
    const std::string all = std::to_string(whole.size()) + " bytes";

    sti_test::StiBuilder broken = sprite();
    broken.pixels[broken.table[1].dataOffset] = 0x7F;  // a literal longer than its row
    const Bytes screenFile = screen();
    const Bytes picture = sti_test::StiBuilder::uncompressed(4, 3, kPicture).build();
    // Import writes the picture as one ETRLE page.
    sti_test::StiBuilder pictureAfter;
    Bytes held = zeroed_from(kPicture, 7);
    pictureAfter.addPage(4, 3, held);
    return {
        {"16-bit screen 15 bytes short", "SPLASH.STI", screenFile, 614449, cut, 1, {"cut short"},
         ends + "15 bytes short (614449 of 614464 bytes); lost: 8 of 307200 pixels, written black",
         {"page-00000.png", "sti.json"}, zeroed_from(screenFile, 64 + 2 * 307192), true},
        {"cut inside page 0's stream", "ANIM.STI", whole, pixels + 3, cut, 1, {"cut short", "cut short", "cut short"},
         ends + std::to_string(whole.size() - pixels - 3) + " bytes short (" + std::to_string(pixels + 3) + " of " +
             all + "); lost: pages 0-2 of 3 (cut short), written as transparent pages of their size; the application "
             "data records of pages 0-2, written as zeros",
         pages, salvaged_sprite({0, 1, 2}, 0), false},
        {"cut inside a middle page", "ANIM.STI", whole, middle, cut, 1, {"whole", "cut short", "cut short"},
         ends + std::to_string(whole.size() - middle) + " bytes short (" + std::to_string(middle) + " of " + all +
             "); lost: pages 1-2 of 3 (cut short), written as transparent pages of their size; the application data "
             "records of pages 0-2, written as zeros",
         pages, salvaged_sprite({1, 2}, 0), false},
        {"cut inside the application data", "ANIM.STI", whole, whole.size() - 20, "STI application data is truncated.",
         1, {"whole", "whole", "whole"},
         ends + "20 bytes short (" + std::to_string(whole.size() - 20) + " of " + all +
             "); lost: the application data records of pages 1-2, written as zeros",
         pages, salvaged_sprite({}, 1), false},
        {"uncompressed 8-bit picture cut short", "MAP.STI", picture, picture.size() - 5, cut, 1, {"cut short"},
         ends + "5 bytes short (" + std::to_string(picture.size() - 5) + " of " + std::to_string(picture.size()) +
             " bytes); lost: 5 of 12 pixels, written as index 0",
         {"page-00000.png", "sti.json"}, pictureAfter.build(), false},
        {"whole, a page that does not decode", "ANIM.STI", broken.build(), broken.build().size(),
         "page 1: STI ETRLE literal run is truncated.", 0, {},
         "lost: page 1 of 3 (does not decode), written as a transparent page of its size", pages,
         salvaged_sprite({1}, 3), false},
        {"whole", "ANIM.STI", whole, whole.size(), "", 0, {}, "", pages, whole, false},
    };
}

void expect_same_file(const Shape& s, const Bytes& imported) {
    if (s.sameBytes) {
        EXPECT_TRUE(imported == s.expected) << "imported " << imported.size() << " bytes";
    } else {
        sticonv_test::expect_same_content(s.expected, imported);
    }
}

TEST(Salvage, EveryCutShapeThroughInfoExportAndImport) {
    for (const Shape& s : shapes()) {
        SCOPED_TRACE(s.name);
        const std::string folder = sticonv_test::test_folder();
        const std::string path = folder + "/" + s.fileName;
        write_bytes(path, Bytes(s.whole.begin(), s.whole.begin() + s.length));

        // Without --salvage nothing changes.
        sticonv_test::ProgramResult r = run_sticonv({"export", path, folder + "/plain"}, folder);
        EXPECT_EQ(r.exitCode, s.refusal.empty() ? 0 : 1);
        EXPECT_EQ(r.errors, s.refusal.empty() ? "" : "sticonv: " + path + ": " + s.refusal + "\n");
        EXPECT_EQ(fs::exists(folder + "/plain"), s.refusal.empty());

        // info prints what is there, each page whole or cut short, then the message.
        r = run_sticonv({"info", path}, folder, folder + "/info.txt");
        EXPECT_EQ(r.exitCode, s.infoExit);
        const std::string text = read_text(folder + "/info.txt");
        EXPECT_EQ(text.rfind(path + "\n  kind:", 0), 0u) << text;
        EXPECT_EQ(text.find("\n  in the file: " + std::to_string(s.length) + " of " +
                            std::to_string(s.whole.size()) + " bytes (pixel data ") != std::string::npos,
                  !s.streams.empty())
            << text;
        std::vector<std::string> textStreams;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            for (const char* state : {"  whole", "  cut short"}) {
                const std::string end = state;
                if (line.size() > end.size() && line.compare(line.size() - end.size(), end.size(), end) == 0)
                    textStreams.push_back(end.substr(2));
            }
        }
        EXPECT_EQ(textStreams, s.streams) << text;
        r = run_sticonv({"info", "--json", path}, folder, folder + "/info.json");
        EXPECT_EQ(r.exitCode, s.infoExit);
        EXPECT_EQ(r.errors, s.infoExit == 0 ? "" : "sticonv: " + path + ": " + s.refusal + "\n");
        const nlohmann::json info = nlohmann::json::parse(read_text(folder + "/info.json"));
        std::vector<std::string> streams;
        for (const nlohmann::json& page : info["pages"])
            if (page.contains("stream")) streams.push_back(page["stream"]);
        EXPECT_EQ(streams, s.streams);
        EXPECT_EQ(info.contains("cutShort"), !s.streams.empty());
        if (info.contains("cutShort")) {
            EXPECT_EQ(info["cutShort"]["size"], s.whole.size());
            EXPECT_EQ(info["cutShort"]["sizeInFile"], s.length);
        }

        // --salvage writes the whole pages and one line naming what was lost.
        r = run_sticonv({"export", "--salvage", path, folder + "/saved"}, folder);
        EXPECT_EQ(r.exitCode, 0) << r.errors;
        EXPECT_EQ(r.errors, s.lost.empty() ? "" : "sticonv: " + path + ": " + s.lost + "\n");
        std::set<std::string> written;
        for (const auto& entry : fs::directory_iterator(folder + "/saved"))
            written.insert(entry.path().filename().string());
        EXPECT_EQ(written, s.written);

        r = run_sticonv({"import", folder + "/saved", folder + "/BACK.STI"}, folder);
        EXPECT_EQ(r.exitCode, 0) << r.errors;
        expect_same_file(s, read_bytes(folder + "/BACK.STI"));
    }
}

TEST(Salvage, WhatCannotBeSalvagedIsRefused) {
    const std::string folder = sticonv_test::test_folder();
    const Bytes whole = sprite().build();
    const std::string table = folder + "/TABLE.STI", huge = folder + "/HUGE.STI", good = folder + "/GOOD.STI";
    write_bytes(table, Bytes(whole.begin(), whole.begin() + 832 + 40));
    sti_test::StiBuilder claims = sprite();
    claims.appData.clear();
    claims.appDataSize = 0xFFFFFFF0;  // a few bytes that record 4 GiB of application data
    write_bytes(huge, claims.build());
    write_bytes(good, whole);
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string errors;
    } const cases[] = {
        {{"export", "--salvage", table, folder + "/out"}, 1,
         "sticonv: " + table + ": STI sub-image table is truncated.\n"},
        {{"info", table}, 1, "sticonv: " + table + ": STI sub-image table is truncated.\n"},
        {{"export", "--salvage", huge, folder + "/out"}, 1,
         "sticonv: " + huge + ": the application data lacks 4294967280 bytes, more than salvage writes as zeros "
                              "(268435456)\n"},
        {{"export", "--salvage", good, good, folder + "/out"}, 2,
         "sticonv: --salvage takes one STI file and its output folder (try --help)\n"},
        {{"export", "--salvage", "--each", good, folder + "/out"}, 2,
         "sticonv: --salvage takes one STI file and its output folder (try --help)\n"},
        {{"export", "--salvage", folder, folder + "/out"}, 2,
         "sticonv: --salvage takes one STI file and its output folder (try --help)\n"},
        {{"import", "--salvage", folder, folder + "/out.sti"}, 2, "sticonv: wrong arguments for import (try --help)\n"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.arguments) line += " " + a;
        SCOPED_TRACE("sticonv" + line);
        const sticonv_test::ProgramResult r = run_sticonv(c.arguments, folder);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.errors, c.errors);
        EXPECT_FALSE(fs::exists(folder + "/out"));
    }
}

// Real files cut inside their pixel section and one byte short: every page
// whose stream is still in the file and decodes comes back with its
// indices and offsets, every other one transparent at its size, and the
// whole application data records.
TEST(Salvage, RealFilesCutShortKeepEveryWholePage) {
    const std::vector<std::string> files = sti_test::corpus_files(STI_CORPUS_DIR);
    if (files.empty()) GTEST_SKIP() << "no STI files in " << STI_CORPUS_DIR;
    const std::string folder = sticonv_test::test_folder();
    size_t kept = 0, lost = 0;
    for (const std::string& source : files) {
        const Bytes whole = read_bytes(source);
        if ((sti_test::get_u32(whole, sti_test::STI_OFF_FLAGS) & (STI_RGB | STI_ETRLE)) != STI_ETRLE) continue;
        const size_t pixels = STI_HEADER_SIZE + STI_PALETTE_SIZE +
                              STI_SUBIMAGE_ENTRY_SIZE * (size_t)sti_test::get_u16(whole, sti_test::STI_OFF_SUBIMAGE_COUNT);
        const size_t end = pixels + sti_test::get_u32(whole, sti_test::STI_OFF_PIXEL_DATA_SIZE) +
                           sti_test::get_u32(whole, sti_test::STI_OFF_APP_DATA_SIZE);
        for (const size_t length : {(pixels + end) / 2, end - 1}) {
            std::string name = sti_test::file_name(source);
            for (char& c : name) c = (char)toupper((unsigned char)c);
            SCOPED_TRACE(name + " cut to " + std::to_string(length) + " bytes");
            const Bytes file(whole.begin(), whole.begin() + length);
            const std::string path = folder + "/" + name, dir = folder + "/saved";
            write_bytes(path, file);
            fs::remove_all(dir);
            sticonv_test::ProgramResult r = run_sticonv({"export", "--salvage", path, dir}, folder);
            ASSERT_EQ(r.exitCode, 0) << r.errors;
            EXPECT_EQ(r.errors.rfind("sticonv: " + path + ": the file ends ", 0), 0u) << r.errors;
            r = run_sticonv({"import", dir, folder + "/BACK.STI"}, folder);
            ASSERT_EQ(r.exitCode, 0) << r.errors;

            // What the cut file still holds, by the codec.
            StiImage image;
            StiCutShort cut;
            char error[256] = "";
            ASSERT_EQ(sti_parse_cut_short(file.data(), file.size(), &image, &cut, error, sizeof error), 1) << error;
            sticonv_test::StiContent original, expected, back;
            std::string message;
            ASSERT_TRUE(sticonv_test::read_content(whole, &original, &message)) << message;
            ASSERT_TRUE(sticonv_test::read_content(read_bytes(folder + "/BACK.STI"), &back, &message)) << message;
            expected = original;
            for (uint32_t i = 0; i < image.subImageCount; ++i) {
                Bytes indices(expected.pages[i].indices.size()), mask(indices.size());
                if (sti_decode_sub(&image, i, indices.data(), mask.data(), error, sizeof error)) {
                    ++kept;
                } else {
                    std::fill(expected.pages[i].indices.begin(), expected.pages[i].indices.end(), 0);
                    ++lost;
                }
            }
            std::fill(expected.appData.begin() + cut.appBytesHeld / 16 * 16, expected.appData.end(), 0);
            sti_free(&image);
            EXPECT_EQ(back.width, expected.width);
            EXPECT_EQ(back.height, expected.height);
            EXPECT_EQ(back.palette, expected.palette);
            EXPECT_EQ(back.appData, expected.appData);
            ASSERT_EQ(back.pages.size(), expected.pages.size());
            for (size_t i = 0; i < back.pages.size(); ++i) EXPECT_TRUE(back.pages[i] == expected.pages[i]) << i;
        }
    }
    std::cout << kept << " pages kept and " << lost << " lost from real files cut short\n";
}

}  // namespace
