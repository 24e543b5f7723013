// export and import in-process: what lands in the folder, round trips of
// files our writer made (byte for byte) and of foreign streams (content),
// hand edits, and failures that leave nothing behind.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "commands.h"
#include "page_png.h"
#include "sticonv_support.h"

namespace {

using nlohmann::json;
using sticonv::Failure;
using sticonv_test::Bytes;
using sticonv_test::read_bytes;
using sticonv_test::read_text;
using sticonv_test::write_bytes;
using sticonv_test::write_text;
namespace fs = std::filesystem;

// test_palette with entry 9 repeating entry 4, as real palettes repeat.
Bytes repeating_palette() {
    Bytes p = sti_test::test_palette();
    for (int c = 0; c < 3; ++c) p[27 + c] = p[12 + c];
    return p;
}

Bytes random_indices(uint32_t seed, size_t n) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (uint8_t& v : b) v = rng() % 3 == 0 ? 0 : (uint8_t)(1 + rng() % 255);
    return b;
}

const Bytes kPage0 = {9, 4, 0, 9, 1, 0, 0, 255, 9, 9, 4, 4, 0, 1, 2};  // 5 x 3
const Bytes kAppData = {'a', 'p', 'p', 0, 7};

// A file as other tools write them: streams in their own order and run
// splits, no final end-of-row byte, an empty page, offsets both ways.
Bytes foreign_file() {
    sti_test::StiBuilder b;
    b.palette = repeating_palette();
    b.width = 640;
    b.height = 480;
    const Bytes page2 = random_indices(3, 130 * 2);
    b.addSub(130, 2, sti_test::etrle_encode(page2, 130, 2), 12, 13);
    b.addSub(0, 4, {0, 0, 0, 0});
    // page 0's rows split into short runs, the last end-of-row missing.
    b.addSub(5, 3, {0x02, 9,    4, 0x81, 0x01, 9, 0x01, 1,    0x00, 0x82, 0x01, 255, 0x01,
                    9,    0x01, 9, 0x00, 0x02, 4, 4,    0x80, 0x81, 0x02, 1,    2},
             0xFFFD, 7);
    b.appData = kAppData;
    return b.build();
}

// A file from our own writer: a page in first place, two kept pages
// encoded by the codec, application data and a header size of its own.
Bytes writer_file() {
    const Bytes palette = repeating_palette();
    const Bytes second = random_indices(5, 300 * 2);
    uint8_t* streams[2] = {};
    uint32_t lengths[2] = {};
    char error[256] = "";
    EXPECT_EQ(sti_encode_page(second.data(), 300, 2, &streams[0], &lengths[0], error, sizeof error), 1) << error;
    EXPECT_EQ(sti_encode_page(nullptr, 0, 7, &streams[1], &lengths[1], error, sizeof error), 1) << error;
    const StiKeptSubImage kept[2] = {{0xFFF0, 0x0010, 2, 300, streams[0], lengths[0]},
                                     {1, 2, 7, 0, streams[1], lengths[1]}};
    StiWriteInput in{};
    in.width = 5;
    in.height = 3;
    in.palette = palette.data();
    in.indices = kPage0.data();
    in.appData = kAppData.data();
    in.appDataSize = (uint32_t)kAppData.size();
    in.kept = kept;
    in.keptCount = 2;
    in.headerWidth = 320;
    in.headerHeight = 200;
    uint8_t* file = nullptr;
    uint64_t size = 0;
    EXPECT_EQ(sti_write(&in, &file, &size, error, sizeof error), 1) << error;
    const Bytes bytes(file, file + size);
    free(file);
    free(streams[0]);
    free(streams[1]);
    return bytes;
}

// Writes `file` as in.sti in `folder`, exports it to folder/out and
// imports that to folder/back.sti; returns the rebuilt file.
Bytes round_trip(const std::string& folder, const Bytes& file) {
    write_bytes(folder + "/in.sti", file);
    Failure failure;
    EXPECT_TRUE(sticonv::export_folder(folder + "/in.sti", folder + "/out", false, &failure)) << failure.message;
    EXPECT_TRUE(sticonv::import_folder(folder + "/out", folder + "/back.sti", &failure)) << failure.message;
    return read_bytes(folder + "/back.sti");
}

TEST(Export, WritesPagesManifestAndApplicationData) {
    const std::string folder = sticonv_test::test_folder();
    write_bytes(folder + "/in.sti", foreign_file());
    Failure failure;
    ASSERT_TRUE(sticonv::export_folder(folder + "/in.sti", folder + "/out", false, &failure)) << failure.message;

    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder + "/out")) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"appdata.bin", "page-00000.png", "page-00002.png", "sti.json"}));
    EXPECT_EQ(read_bytes(folder + "/out/appdata.bin"), kAppData);

    const json manifest = json::parse(read_text(folder + "/out/sti.json"));
    EXPECT_EQ(manifest["kind"], "indexed ETRLE");
    EXPECT_EQ(manifest["width"], 640);
    EXPECT_EQ(manifest["appData"], "appdata.bin");
    EXPECT_EQ(manifest["palette"][9], json({4, 251, 28}));
    EXPECT_EQ(manifest["pages"][0],
              json({{"png", "page-00000.png"}, {"width", 130}, {"height", 2}, {"x", 12}, {"y", 13}}));
    EXPECT_EQ(manifest["pages"][1], json({{"png", nullptr}, {"width", 0}, {"height", 4}, {"x", 0}, {"y", 0}}));
    EXPECT_EQ(manifest["pages"][2]["x"], -3);

    const Bytes png = read_bytes(folder + "/out/page-00002.png");
    sticonv::PngImage image;
    std::string error;
    ASSERT_TRUE(sticonv::read_png(png.data(), png.size(), &image, &error)) << error;
    EXPECT_EQ(image.width, 5u);
    EXPECT_EQ(image.samples, kPage0);
    EXPECT_EQ(image.palette, repeating_palette());
}

TEST(RoundTrip, OurWritersFileComesBackByteForByte) {
    const Bytes file = writer_file();
    EXPECT_EQ(round_trip(sticonv_test::test_folder(), file), file);
}

// Import rewrites foreign streams in its own way, once: what it made
// comes back byte for byte.
TEST(RoundTrip, ForeignStreamsKeepEveryPage) {
    const std::string folder = sticonv_test::test_folder();
    const Bytes file = foreign_file();
    const Bytes back = round_trip(folder, file);
    EXPECT_NE(back, file);
    sticonv_test::expect_same_content(file, back);
    fs::create_directory(folder + "/again");
    EXPECT_EQ(round_trip(folder + "/again", back), back);
}

// The other two pixel forms export their one picture; the uncompressed one
// comes back as a one-page ETRLE file.
TEST(Export, UncompressedAndRgbFilesGiveOnePicture) {
    const std::string folder = sticonv_test::test_folder();
    const Bytes indices = {0, 1, 2, 3, 9, 9, 4, 0};
    const Bytes back = round_trip(folder, sti_test::StiBuilder::uncompressed(4, 2, indices).build());
    sticonv_test::StiContent content;
    std::string error;
    ASSERT_TRUE(sticonv_test::read_content(back, &content, &error)) << error;
    ASSERT_EQ(content.pages.size(), 1u);
    EXPECT_EQ(content.pages[0].indices, indices);
    EXPECT_EQ(json::parse(read_text(folder + "/out/sti.json"))["kind"], "indexed uncompressed");

    write_bytes(folder + "/rgb.sti", sti_test::StiBuilder::rgb(2, 1, {0xF800, 0x8410}).build());
    Failure failure;
    ASSERT_TRUE(sticonv::export_folder(folder + "/rgb.sti", folder + "/rgb", false, &failure)) << failure.message;
    const Bytes png = read_bytes(folder + "/rgb/page-00000.png");
    sticonv::PngImage image;
    ASSERT_TRUE(sticonv::read_png(png.data(), png.size(), &image, &error)) << error;
    EXPECT_FALSE(image.indexed);
    EXPECT_EQ(png[25], SPNG_COLOR_TYPE_TRUECOLOR);
    EXPECT_EQ(image.samples, (Bytes{255, 0, 0, 255, 132, 130, 132, 255}));
}

// A manifest edited by hand: pages reordered and one dropped, an offset
// changed, a new page from an RGBA picture of another program.
TEST(Import, HandEditedManifestMakesANewFile) {
    const std::string folder = sticonv_test::test_folder();
    write_bytes(folder + "/in.sti", foreign_file());
    Failure failure;
    ASSERT_TRUE(sticonv::export_folder(folder + "/in.sti", folder + "/out", false, &failure)) << failure.message;

    json manifest = json::parse(read_text(folder + "/out/sti.json"));
    json pages = {manifest["pages"][2], manifest["pages"][0], {{"png", "new.png"}, {"x", -1}}};
    pages[0]["x"] = 100;
    manifest["pages"] = pages;
    manifest.erase("appData");
    write_text(folder + "/out/sti.json", manifest.dump());
    const Bytes palette = repeating_palette();
    Bytes rgba;  // 3 x 1: entry 9's colour (entry 4's too), transparent, entry 200
    for (int i : {9, 200}) rgba.insert(rgba.end(), {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2], 255});
    rgba.insert(rgba.begin() + 4, {1, 2, 3, 0});
    write_bytes(folder + "/out/new.png", sticonv_test::make_rgba_png(3, 1, rgba));
    ASSERT_TRUE(sticonv::import_folder(folder + "/out", folder + "/new.sti", &failure)) << failure.message;

    sticonv_test::StiContent content;
    std::string error;
    ASSERT_TRUE(sticonv_test::read_content(read_bytes(folder + "/new.sti"), &content, &error)) << error;
    ASSERT_EQ(content.pages.size(), 3u);
    EXPECT_EQ(content.pages[0].indices, kPage0);
    EXPECT_EQ(content.pages[0].preserved1, 100);
    EXPECT_EQ(content.pages[0].preserved2, 7);
    EXPECT_EQ(content.pages[1].width, 130);
    EXPECT_EQ(content.pages[2].indices, (Bytes{4, 0, 200}));  // by colour: the lowest index
    EXPECT_EQ(content.pages[2].preserved1, 0xFFFF);
    EXPECT_TRUE(content.appData.empty());
}

TEST(Export, AnExistingFolderNeedsForce) {
    const std::string folder = sticonv_test::test_folder();
    write_bytes(folder + "/in.sti", writer_file());
    fs::create_directory(folder + "/out");
    write_text(folder + "/out/notes.txt", "mine");
    Failure failure;
    EXPECT_FALSE(sticonv::export_folder(folder + "/in.sti", folder + "/out", false, &failure));
    EXPECT_EQ(failure.code, sticonv::kExitRefused);
    EXPECT_EQ(failure.message, folder + "/out: already exists (use --force to write into it)");
    EXPECT_FALSE(fs::exists(folder + "/out/sti.json"));

    ASSERT_TRUE(sticonv::export_folder(folder + "/in.sti", folder + "/out", true, &failure)) << failure.message;
    EXPECT_TRUE(fs::exists(folder + "/out/sti.json"));
    EXPECT_EQ(read_text(folder + "/out/notes.txt"), "mine");

    // Again over an export of more pages and application data: what that
    // manifest listed and this one does not goes, nothing else does.
    sti_test::StiBuilder one;
    one.addPage(2, 1, Bytes{3, 0});
    write_bytes(folder + "/one.sti", one.build());
    write_bytes(folder + "/out/page-00009.png", Bytes{1});
    ASSERT_TRUE(sticonv::export_folder(folder + "/one.sti", folder + "/out", true, &failure)) << failure.message;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder + "/out")) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"notes.txt", "page-00000.png", "page-00009.png", "sti.json"}));

    write_text(folder + "/file", "");
    EXPECT_FALSE(sticonv::export_folder(folder + "/in.sti", folder + "/file", true, &failure));
    EXPECT_EQ(failure.message, folder + "/file: exists and is not a folder");
}

// Every failure has its code and a message that names the file, and
// leaves neither the folder, the output file nor a temporary file.
TEST(Failures, NameTheFileAndLeaveNothingBehind) {
    const std::string folder = sticonv_test::test_folder();
    const std::string good = folder + "/good";
    write_bytes(folder + "/good.sti", foreign_file());
    Failure failure;
    ASSERT_TRUE(sticonv::export_folder(folder + "/good.sti", good, false, &failure)) << failure.message;

    Bytes truncated = foreign_file();
    truncated.resize(900);
    write_bytes(folder + "/truncated.sti", truncated);
    sti_test::StiBuilder badStream;
    badStream.addSub(4, 2, {0x82, 0x02, 0x07, 0x08, 0x00});
    write_bytes(folder + "/bad-stream.sti", badStream.build());
    sti_test::StiBuilder huge;  // a few bytes that claim 4 GiB of pixels
    huge.addSub(65535, 65535, {0x00});
    write_bytes(folder + "/huge.sti", huge.build());
    // 16-bit files that claim more pixels than they hold, past the page
    // limit and within it.
    write_bytes(folder + "/huge16.sti", sti_test::StiBuilder::rgb(65535, 65535, {0xF800}).build());
    write_bytes(folder + "/short16.sti", sti_test::StiBuilder::rgb(4, 2, {1, 2, 3}).build());

    // Import cases copy the good folder and break one thing in it.
    const std::string broken = folder + "/broken";
    auto breaking = [&](const std::function<void()>& edit) {
        return [=] {
            fs::remove_all(broken);
            fs::copy(good, broken);
            edit();
        };
    };
    const Bytes palette = repeating_palette();
    struct Case {
        const char* name;
        std::function<void()> prepare;
        bool importing;  // else exporting `input` to folder/exported
        std::string input;
        int code;
        std::string message;
    } const cases[] = {
        {"missing STI", [] {}, false, folder + "/none.sti", sticonv::kExitIo,
         folder + "/none.sti: cannot open: No such file or directory"},
        {"truncated STI", [] {}, false, folder + "/truncated.sti", sticonv::kExitRefused,
         folder + "/truncated.sti: STI pixel data is truncated."},
        {"broken page", [] {}, false, folder + "/bad-stream.sti", sticonv::kExitRefused,
         folder + "/bad-stream.sti: page 0: STI ETRLE stream ended before the last row."},
        {"huge page", [] {}, false, folder + "/huge.sti", sticonv::kExitRefused,
         folder + "/huge.sti: page 0: 65535 x 65535 pixels is more than sticonv converts in one page (268435456 "
                  "pixels)"},
        {"16-bit file cut short, claiming a huge picture", [] {}, false, folder + "/huge16.sti", sticonv::kExitRefused,
         folder + "/huge16.sti: page 0: truncated: the header's 65535 x 65535 pixels need 8589672450 bytes of pixel "
                  "data, the file holds 2"},
        {"16-bit file cut short", [] {}, false, folder + "/short16.sti", sticonv::kExitRefused,
         folder + "/short16.sti: page 0: truncated: the header's 4 x 2 pixels need 16 bytes of pixel data, the file "
                  "holds 6"},
        {"missing manifest", breaking([&] { fs::remove(broken + "/sti.json"); }), true, broken, sticonv::kExitIo,
         broken + "/sti.json: cannot open: No such file or directory"},
        {"malformed manifest", breaking([&] { write_text(broken + "/sti.json", "{\"width\": 1}"); }), true, broken,
         sticonv::kExitRefused, broken + "/sti.json: height is missing"},
        {"missing PNG", breaking([&] { fs::remove(broken + "/page-00002.png"); }), true, broken, sticonv::kExitIo,
         broken + "/page-00002.png: cannot open: No such file or directory"},
        {"not a PNG", breaking([&] { write_text(broken + "/page-00002.png", "GIF89a"); }), true, broken,
         sticonv::kExitRefused, broken + "/page-00002.png: not a PNG file"},
        {"colour not in the palette", breaking([&] {
             write_bytes(broken + "/page-00002.png", sticonv_test::make_rgba_png(2, 1, {0, 0, 0, 0, 1, 2, 3, 255}));
         }),
         true, broken, sticonv::kExitRefused,
         broken + "/page-00002.png: pixel at x 1, y 0 has colour (1, 2, 3), which palette entries 1 to 255 do not "
                  "hold; 1 pixel of 1 colour is outside entries 1 to 255 (use --nearest)"},
        {"missing application data", breaking([&] { fs::remove(broken + "/appdata.bin"); }), true, broken,
         sticonv::kExitIo, broken + "/appdata.bin: cannot open: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        write_text(folder + "/old.sti", "old");
        const bool ok = c.importing ? sticonv::import_folder(c.input, folder + "/old.sti", &failure)
                                    : sticonv::export_folder(c.input, folder + "/exported/deep", false, &failure);
        EXPECT_FALSE(ok);
        EXPECT_EQ(failure.code, c.code);
        EXPECT_EQ(failure.message, c.message);
        EXPECT_FALSE(fs::exists(folder + "/exported"));
        EXPECT_EQ(read_text(folder + "/old.sti"), "old");
        EXPECT_FALSE(fs::exists(folder + "/old.sti.partial"));
    }

    // Output that cannot be written: a folder that is not there.
    EXPECT_FALSE(sticonv::import_folder(good, folder + "/no/such/out.sti", &failure));
    EXPECT_EQ(failure.code, sticonv::kExitIo);
    EXPECT_EQ(failure.message, folder + "/no/such/out.sti: cannot create: No such file or directory");
    EXPECT_FALSE(sticonv::export_folder(folder + "/good.sti", folder + "/good.sti/such", false, &failure));
    EXPECT_EQ(failure.code, sticonv::kExitRefused);
    EXPECT_EQ(failure.message, folder + "/good.sti: exists and is not a folder");
}

}  // namespace
