// The converter's entries on files made by the tests' builder: how each
// answers, what it hands out and what it refuses. That their texts,
// files and pictures are sticonv's own is checked against the program
// (tests/sticonv/entries_test.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capi_test_support.h"
#include "sti_builder.h"

namespace {

using namespace capi_test;

// A picture as the entries show it.
struct PictureView {
    StiCapiPictureInfo info{};
    Bytes pixels;
    Bytes palette;
    std::vector<std::string> notes;
};

PictureView View(const StiCapiPicture* picture) {
    PictureView view;
    const uint8_t* data = nullptr;
    uint64_t size = 0;
    EXPECT_EQ(SAID(Capi().picture_info(picture, &view.info, e)), "");
    EXPECT_EQ(SAID(Capi().picture_pixels(picture, &data, &size, e)), "");
    view.pixels = Block(data, size);
    EXPECT_EQ(SAID(Capi().picture_palette(picture, &data, &size, e)), "");
    view.palette = Block(data, size);
    for (uint32_t i = 0; i < view.info.noteCount; ++i) {
        const char* text = nullptr;
        EXPECT_EQ(SAID(Capi().picture_note(picture, i, &text, e)), "");
        view.notes.push_back(text);
    }
    return view;
}

TEST(CapiConverter, LimitsAreTheConvertersOwn) {
    StiCapiLimits limits{};
    ASSERT_EQ(SAID(Capi().limits(&limits, e)), "");
    EXPECT_EQ(limits.fileSize, 8590983982u);
    EXPECT_EQ(limits.pagePixels, 1u << 28);
    EXPECT_EQ(limits.pageSide, 65535u);
    EXPECT_EQ(limits.canvasSide, 30000u);
    EXPECT_EQ(limits.shownPixels, 1ull << 32);
    EXPECT_EQ(limits.sheetPixels, 1u << 28);
    EXPECT_EQ(limits.maxDelayMs, 655350u);
    EXPECT_EQ(limits.maxColumns, 65535u);
    EXPECT_EQ(limits.maxPageNumber, 65534u);
    EXPECT_EQ(SAID(Capi().check_file_size("BIG.STI", limits.fileSize, e)), "");
    EXPECT_EQ(SAID(Capi().check_file_size("BIG.STI", limits.fileSize + 1, e)),
              "BIG.STI: file is larger than 8590983982 bytes");
}

TEST(CapiConverter, InfoGivesItsTextAndTheFailureAfterIt) {
    const Bytes whole = sti_test::five_page_sprite();
    const Bytes cut(whole.begin(), whole.end() - 8);  // inside the pixel data, after the table
    const struct {
        const Bytes* file;
        const char* failure;
        const char* textHolds;
    } kCases[] = {
        {&whole, "", "  pages:       5\n"},
        {&cut, "CUT.STI: STI pixel data is truncated.", "  in the file: "},
    };
    for (const auto& c : kCases) {
        StiCapiInfo* made = nullptr;
        ASSERT_EQ(SAID(Capi().info_make(c.file->data(), c.file->size(), "CUT.STI", 0, &made, e)), "");
        const Info info(made);
        const char* text = nullptr;
        const char* failure = nullptr;
        uint64_t size = 0;
        ASSERT_EQ(SAID(Capi().info_text(info.get(), &text, &size, e)), "");
        ASSERT_EQ(SAID(Capi().info_failure(info.get(), &failure, e)), "");
        EXPECT_EQ(std::string(text).size(), size);
        EXPECT_EQ(std::string(text).rfind("CUT.STI\n  kind:        indexed ETRLE\n", 0), 0u) << text;
        EXPECT_NE(std::string(text).find(c.textHolds), std::string::npos) << text;
        EXPECT_EQ(std::string(failure), c.failure);
    }
    // Nothing printed: the failure is the answer, and no handle.
    const Bytes foreign = {'N', 'O', 'P', 'E'};
    StiCapiInfo* none = reinterpret_cast<StiCapiInfo*>(&none);
    EXPECT_EQ(SAID(Capi().info_make(foreign.data(), foreign.size(), "NOPE.STI", 1, &none, e)),
              "NOPE.STI: File is too short to be an STI image.");
    EXPECT_EQ(none, nullptr);
}

TEST(CapiConverter, ExportListsTheFilesAndDecodesEachPageWhenAsked) {
    const Bytes file = sti_test::five_page_sprite();
    StiCapiExport* made = nullptr;
    ASSERT_EQ(SAID(Capi().export_make(file.data(), file.size(), "Anims/SPRITE.STI", &made, e)), "");
    const Export exported(made);
    uint32_t count = 0;
    ASSERT_EQ(SAID(Capi().export_count(exported.get(), &count, e)), "");
    std::vector<std::string> names;
    std::vector<StiCapiOutputInfo> infos(count);
    for (uint32_t i = 0; i < count; ++i) {
        const char* name = nullptr;
        ASSERT_EQ(SAID(Capi().export_output(exported.get(), i, &infos[i], &name, e)), "");
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"page-00000.png", "page-00001.png", "page-00002.png",
                                               "page-00004.png", "appdata.bin", "sti.json"}));
    EXPECT_EQ(infos[2].kind, STI_CAPI_OUTPUT_PICTURE);
    EXPECT_EQ(infos[2].page, 2);
    EXPECT_EQ(infos[2].sameAs, -1);
    EXPECT_EQ(infos[2].format, STI_CAPI_PICTURE_INDEXED);
    EXPECT_EQ(infos[2].width, 4u);
    EXPECT_EQ(infos[2].height, 3u);
    EXPECT_EQ(infos[4].kind, STI_CAPI_OUTPUT_BYTES);
    EXPECT_EQ(infos[4].page, -1);
    EXPECT_EQ(infos[4].size, 5u);

    StiCapiPicture* page = nullptr;
    ASSERT_EQ(SAID(Capi().export_picture(exported.get(), 2, &page, e)), "");
    const PictureView view = View(Picture(page).get());
    EXPECT_EQ(view.info.transparentIndex, 0);
    EXPECT_EQ(view.pixels, (Bytes{9, 4, 12, 0, 1, 2, 3, 5, 0, 0, 200, 201}));
    EXPECT_EQ(view.palette, sti_test::test_palette());

    const uint8_t* data = nullptr;
    uint64_t size = 0;
    ASSERT_EQ(SAID(Capi().export_bytes(exported.get(), 5, &data, &size, e)), "");
    const std::string manifest(data, data + size);
    EXPECT_NE(manifest.find("\"file\": \"SPRITE.STI\""), std::string::npos) << manifest;
    EXPECT_EQ(SAID(Capi().export_bytes(exported.get(), 0, &data, &size, e)),
              "Output 0 (page-00000.png) is a picture, not bytes.");
    EXPECT_EQ(SAID(Capi().export_picture(exported.get(), 4, &page, e)),
              "Output 4 (appdata.bin) is bytes, not a picture.");
    EXPECT_EQ(page, nullptr);
    const char* name = nullptr;
    EXPECT_EQ(SAID(Capi().export_output(exported.get(), 6, &infos[0], &name, e)),
              "Output 6 does not exist: the export has 6 files.");
    // The manifest cannot record a name that is not UTF-8: the JSON
    // library's words, as sticonv prints them.
    StiCapiExport* none = nullptr;
    EXPECT_EQ(SAID(Capi().export_make(file.data(), file.size(), "BAD\xff.STI", &none, e)),
              "[json.exception.type_error.316] invalid UTF-8 byte at index 3: 0xFF");
    EXPECT_EQ(none, nullptr);
}

TEST(CapiConverter, TreePlanGivesEachFilesFolderOrTheRefusal) {
    const char* paths[] = {"Interface/RADIO.STI", "readme.txt", "A.sti", "Interface/Deep/b.sti", "...sti"};
    StiCapiTree* made = nullptr;
    ASSERT_EQ(SAID(Capi().tree_make("GAME", "OUT", paths, 5, &made, e)), "");
    const Tree tree(made);
    uint32_t count = 0;
    ASSERT_EQ(SAID(Capi().tree_count(tree.get(), &count, e)), "");
    std::vector<std::string> plan;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t path = 0;
        const char *name = nullptr, *folder = nullptr, *output = nullptr, *failure = nullptr;
        ASSERT_EQ(SAID(Capi().tree_input(tree.get(), i, &path, &name, &folder, &output, &failure, e)), "");
        plan.push_back(std::to_string(path) + " " + name + " -> " + folder + " | " + output + " | " + failure);
    }
    EXPECT_EQ(plan, (std::vector<std::string>{
                        "4 GAME/...sti -> .. | OUT/.. | GAME/...sti: its name without the extension, \"..\", "
                        "cannot name a folder inside OUT; rename the file",
                        "2 GAME/A.sti -> A | OUT/A | ",
                        "0 GAME/Interface/RADIO.STI -> Interface/RADIO | OUT/Interface/RADIO | ",
                        "3 GAME/Interface/Deep/b.sti -> Interface/Deep/b | OUT/Interface/Deep/b | "}));

    const struct {
        std::vector<const char*> paths;
        const char* refusal;
    } kRefused[] = {
        {{"a.STI", "A.sti"},
         "GAME/A.sti and GAME/a.STI would be exported as OUT/A and OUT/a, names that differ only in case, so one "
         "would overwrite the other on Windows; convert them in separate commands"},
        {{"notes.txt"}, "GAME: no STI file in this folder or its subfolders (no name ends in .sti, in any case)"},
        {{"A.sti", "../B.sti"},
         "Path 1: \"../B.sti\" is not a relative path of a file: its parts must be names, not empty, \".\" or "
         "\"..\"."},
        {{"A.sti", nullptr}, "Path 1 is null."},
    };
    for (const auto& c : kRefused) {
        StiCapiTree* refused = nullptr;
        EXPECT_EQ(SAID(Capi().tree_make("GAME", "OUT", c.paths.data(), (uint32_t)c.paths.size(), &refused, e)),
                  c.refusal);
        EXPECT_EQ(refused, nullptr);
    }
}

TEST(CapiConverter, SheetAndGifGiveTheirPicturesFramesAndNotes) {
    const Bytes file = sti_test::five_page_sprite();
    StiCapiPicture* made = nullptr;
    ASSERT_EQ(SAID(Capi().sheet_make(file.data(), file.size(), "SPRITE.STI", 9, &made, e)), "");
    const PictureView sheet = View(Picture(made).get());
    // Four pages with a size in cells of 6 x 5, one row.
    EXPECT_EQ(sheet.info.format, STI_CAPI_PICTURE_INDEXED);
    EXPECT_EQ(sheet.info.width, 24u);
    EXPECT_EQ(sheet.info.height, 5u);
    EXPECT_EQ(sheet.pixels.size(), 24u * 5u);
    EXPECT_EQ(sheet.pixels[1 * 24 + 1], 1);
    EXPECT_EQ(sheet.palette, sti_test::test_palette());
    EXPECT_EQ(sheet.notes,
              (std::vector<std::string>{"SPRITE.STI: 4 pages to show, so 4 columns instead of --columns 9"}));

    const StiCapiGifOptions options{44, 1, 2, 7};
    StiCapiGif* animation = nullptr;
    ASSERT_EQ(SAID(Capi().gif_make(file.data(), file.size(), "SPRITE.STI", &options, &animation, e)), "");
    const Gif gif(animation);
    StiCapiGifInfo info{};
    ASSERT_EQ(SAID(Capi().gif_info(gif.get(), &info, e)), "");
    EXPECT_EQ(info.width, 4u);
    EXPECT_EQ(info.height, 3u);
    EXPECT_EQ(info.frameCount, 2u);  // pages 2 and 4; page 3 is empty
    EXPECT_EQ(info.delay, 4u);
    EXPECT_EQ(info.loopCount, 0u);
    EXPECT_EQ(info.transparentIndex, 0);
    EXPECT_EQ(info.disposal, 2u);
    ASSERT_EQ(info.noteCount, 1u);
    const char* note = nullptr;
    ASSERT_EQ(SAID(Capi().gif_note(gif.get(), 0, &note, e)), "");
    EXPECT_STREQ(note, "SPRITE.STI: --pages 2-7 goes past the last page, 4; shown: pages 2 to 4");
    StiCapiFrameInfo frame{};
    ASSERT_EQ(SAID(Capi().gif_frame(gif.get(), 1, &frame, e)), "");
    EXPECT_EQ(frame.page, 4u);
    EXPECT_EQ(frame.width, 3u);
    EXPECT_EQ(frame.height, 1u);
    EXPECT_EQ(frame.delay, 4u);
    StiCapiPicture* pixels = nullptr;
    ASSERT_EQ(SAID(Capi().gif_frame_picture(gif.get(), 1, &pixels, e)), "");
    EXPECT_EQ(View(Picture(pixels).get()).pixels, (Bytes{200, 201, 202}));
    const uint8_t* palette = nullptr;
    uint64_t size = 0;
    ASSERT_EQ(SAID(Capi().gif_palette(gif.get(), &palette, &size, e)), "");
    EXPECT_EQ(Block(palette, size), sti_test::test_palette());
}

TEST(CapiConverter, RefusesArgumentsSticonvsCommandLineRefuses) {
    const Bytes file = sti_test::five_page_sprite();
    const uint8_t* d = file.data();
    const uint64_t n = file.size();
    StiCapiInfo* info = nullptr;
    StiCapiPicture* picture = nullptr;
    StiCapiGif* gif = nullptr;
    StiCapiExport* exported = nullptr;
    const StiCapiGifOptions slow{700000, 0, 0, 0}, backwards{100, 1, 5, 2}, past{100, 1, 0, 65535}, odd{100, 2, 0, 0};
    const struct {
        std::string said;
        const char* expected;
    } kCases[] = {
        {SAID(Capi().info_make(d, n, nullptr, 0, &info, e)), "The name argument is null."},
        {SAID(Capi().info_make(nullptr, n, "A.STI", 0, &info, e)), "The data argument is null."},
        {SAID(Capi().info_make(d, n, "A.STI", 2, &info, e)), "json must be 0 (text) or 1 (JSON), not 2."},
        {SAID(Capi().info_make(d, 8590983983ull, "A.STI", 0, &info, e)),
         "A.STI: file is larger than 8590983982 bytes"},
        {SAID(Capi().export_make(d, n, "A.STI", nullptr, e)), "The exported argument is null."},
        {SAID(Capi().sheet_make(d, n, "A.STI", 65536, &picture, e)),
         "columns must be from 0 (a square) to 65535, not 65536."},
        {SAID(Capi().gif_make(d, n, "A.STI", nullptr, &gif, e)), "The options argument is null."},
        {SAID(Capi().gif_make(d, n, "A.STI", &slow, &gif, e)), "The delay must be from 0 to 655350 ms, not 700000."},
        {SAID(Capi().gif_make(d, n, "A.STI", &backwards, &gif, e)),
         "The pages must be a range A-B of page numbers from 0 to 65534, A not after B, not 5-2."},
        {SAID(Capi().gif_make(d, n, "A.STI", &past, &gif, e)),
         "The pages must be a range A-B of page numbers from 0 to 65534, A not after B, not 0-65535."},
        {SAID(Capi().gif_make(d, n, "A.STI", &odd, &gif, e)), "pagesGiven must be 0 or 1, not 2."},
        {SAID(Capi().export_count(nullptr, nullptr, e)), "The exported argument is null."},
        {SAID(Capi().tree_make("G", "O", nullptr, 1, nullptr, e)), "The tree argument is null."},
    };
    for (const auto& c : kCases) EXPECT_EQ(c.said, c.expected);
    EXPECT_EQ(info, nullptr);
    EXPECT_EQ(picture, nullptr);
    EXPECT_EQ(gif, nullptr);
    EXPECT_EQ(exported, nullptr);
    // The free calls take null.
    Capi().info_free(nullptr);
    Capi().picture_free(nullptr);
    Capi().export_free(nullptr);
    Capi().tree_free(nullptr);
    Capi().gif_free(nullptr);
}

}  // namespace
