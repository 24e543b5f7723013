// What the core computes of a file for export and gif: the files in
// sticonv's order, pages of one stream shown once, the frames at their
// offsets with their delay, the notes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export_outputs.h"
#include "gif_frames.h"
#include "sti_builder.h"
#include "sti_source.h"

namespace {

using sti_test::Bytes;

void parse(const Bytes& file, sticonv::ParsedSti* sti) {
    sticonv::Failure failure;
    ASSERT_TRUE(sticonv::parse_sti("SPRITE.STI", file.data(), file.size(), sti, &failure)) << failure.message;
}

std::vector<std::string> names_of(const std::vector<sticonv::ExportOutput>& outputs) {
    std::vector<std::string> names;
    for (const sticonv::ExportOutput& o : outputs) names.push_back(o.name);
    return names;
}

TEST(ExportOutputs, PagesInTableOrderThenTheApplicationDataThenTheManifest) {
    sticonv::ParsedSti sti;
    parse(sti_test::five_page_sprite(), &sti);
    const std::vector<sticonv::ExportOutput> outputs = sticonv::list_export(sti, "SPRITE.STI");
    // Page 3 is empty: no PNG.
    EXPECT_EQ(names_of(outputs), (std::vector<std::string>{"page-00000.png", "page-00001.png", "page-00002.png",
                                                           "page-00004.png", "appdata.bin", "sti.json"}));
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(outputs[i].kind, sticonv::OutputKind::kPage);
        EXPECT_EQ(outputs[i].sameAs, -1);
    }
    EXPECT_EQ(outputs[3].page, 4u);
    EXPECT_EQ(outputs[4].bytes, (Bytes{'A', 'P', 'P', 0, 7}));
    const std::string manifest(outputs[5].bytes.begin(), outputs[5].bytes.end());
    EXPECT_NE(manifest.find("\"file\": \"SPRITE.STI\""), std::string::npos) << manifest;
    EXPECT_NE(manifest.find("\"appData\": \"appdata.bin\""), std::string::npos) << manifest;
}

TEST(ExportOutputs, APageOfAnEarlierPagesStreamAndSizeRepeatsItsPicture) {
    sti_test::StiBuilder b;
    const uint32_t first = b.addPage(2, 2, Bytes{1, 2, 3, 4});
    b.addPage(2, 1, Bytes{5, 6});
    b.addEntry(b.table[first].dataOffset, b.table[first].dataLength, 2, 2);
    b.addEntry(b.table[first].dataOffset, b.table[first].dataLength, 1, 4);  // another size: its own picture
    // 16 bytes a page: each page's object takes its record, no appdata.bin.
    b.appData.assign(4 * 16, 9);
    sticonv::ParsedSti sti;
    parse(b.build(), &sti);
    const std::vector<sticonv::ExportOutput> outputs = sticonv::list_export(sti, "FONT.STI");
    ASSERT_EQ(names_of(outputs), (std::vector<std::string>{"page-00000.png", "page-00001.png", "page-00002.png",
                                                           "page-00003.png", "sti.json"}));
    EXPECT_EQ(outputs[2].sameAs, 0);
    EXPECT_EQ(outputs[3].sameAs, -1);
    const std::string manifest(outputs[4].bytes.begin(), outputs[4].bytes.end());
    EXPECT_NE(manifest.find("\"appData\": \"09090909090909090909090909090909\"}"), std::string::npos) << manifest;
}

TEST(GifFrames, DelaysRoundToHundredthsOfASecondAndNoShorterThanTwo) {
    const struct {
        uint32_t ms;
        uint16_t centiseconds;
    } kCases[] = {{0, 2}, {14, 2}, {15, 2}, {24, 2}, {25, 3}, {100, 10}, {104, 10}, {105, 11}, {655350, 65535}};
    for (const auto& c : kCases) EXPECT_EQ(sticonv::delay_centiseconds(c.ms), c.centiseconds) << c.ms;
}

TEST(GifFrames, FramesLieAtTheirOffsetsOnTheSmallestCanvas) {
    sti_test::StiBuilder b;
    b.addSub(3, 2, sti_test::etrle_encode(Bytes(6, 1), 3, 2), (uint16_t)-5, (uint16_t)-4);
    b.addSub(0, 0, {});
    b.addSub(2, 2, sti_test::etrle_encode(Bytes(4, 2), 2, 2), 4, 1);
    sticonv::ParsedSti sti;
    parse(b.build(), &sti);
    sticonv::GifOptions options;
    options.delayMs = 44;
    options.rangeGiven = true;
    options.lastPage = 9;
    sticonv::GifPlan plan;
    sticonv::Notes notes;
    sticonv::Failure failure;
    ASSERT_TRUE(sticonv::plan_gif(sti, "SPRITE.STI", options, &plan, &notes, &failure)) << failure.message;
    EXPECT_EQ(plan.width, 11);  // from x -5 to 4 + 2
    EXPECT_EQ(plan.height, 7);  // from y -4 to 1 + 2
    EXPECT_EQ(plan.delay, 4);
    ASSERT_EQ(plan.frames.size(), 2u);  // the empty page shows nothing
    EXPECT_EQ(plan.frames[0].page, 0u);
    EXPECT_EQ(plan.frames[0].left, 0);
    EXPECT_EQ(plan.frames[0].top, 0);
    EXPECT_EQ(plan.frames[1].page, 2u);
    EXPECT_EQ(plan.frames[1].left, 9);
    EXPECT_EQ(plan.frames[1].top, 5);
    EXPECT_EQ(notes, (sticonv::Notes{"SPRITE.STI: --pages 0-9 goes past the last page, 2; shown: pages 0 to 2"}));
}

}  // namespace
