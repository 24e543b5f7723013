/*
 * Covers reading and writing whole files, then the step from a parsed image to pages. The file
 * tests write real files under the work directory and check both the result and what is left on
 * disk after success or failure. The page tests build STI bytes in memory, parse them with
 * sti_parse and ask for page records, placements, pixel totals and decoded indices. Each
 * successful parse there is paired with sti_free, also where one StiImage is used for two files in
 * turn.
 */
#include "sti_file.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "corpus_files.h"
#include "sprite_pages.h"
#include "sti_builder.h"

namespace gimp_sti {
namespace {

using sti_test::Bytes;

std::string work_path(const std::string& name) { return std::string(STI_TEST_WORK_DIR) + "/gimp_core_" + name; }

void write_bytes(const std::string& path, const Bytes& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the caller goes on.
    std::ofstream(path, std::ios::binary).write((const char*)bytes.data(), (std::streamsize)bytes.size());
}

Bytes read_bytes(const std::string& path) {
    Bytes bytes;
    sti_test::read_file(path, &bytes);
    return bytes;
}

TEST(StiFile, LoadsTheRecordAndTheRawHeader) {
    sti_test::StiBuilder b;
    b.addPage(2, 1, {3, 0});
    // Does not fit a page of two pixels, yet the file loads, and the raw header must hand the
    // value back unchanged.
    b.unpackedSize = 0xDEADBEEF;
    const Bytes file = b.build();
    const std::string path = work_path("load.sti");
    write_bytes(path, file);
    LoadedSti sti;
    std::string error;
    ASSERT_TRUE(load_sti_file(path.c_str(), &sti, &error)) << error;
    EXPECT_TRUE(sti.isEtrle());
    EXPECT_EQ(sti.image.subImageCount, 1u);
    EXPECT_EQ(Bytes(sti.header, sti.header + STI_HEADER_SIZE), Bytes(file.begin(), file.begin() + 64));
}

TEST(StiFile, ARefusedFileGivesTheSystemsOrTheCodecsMessage) {
    LoadedSti missing;
    std::string error;
    const std::string absent = work_path("absent.sti");
    EXPECT_FALSE(load_sti_file(absent.c_str(), &missing, &error));
    EXPECT_EQ(error, "Could not open '" + absent + "': No such file or directory");
    const std::string path = work_path("short.sti");
    // One byte short of the 64-byte header.
    write_bytes(path, Bytes(63, 'S'));
    LoadedSti refused;
    EXPECT_FALSE(load_sti_file(path.c_str(), &refused, &error));
    EXPECT_EQ(error, "File is too short to be an STI image.");
}

TEST(StiFile, AWriteReplacesTheFileOnlyWhenComplete) {
    const std::string path = work_path("write.sti");
    write_bytes(path, Bytes{1, 2, 3});
    const uint8_t data[] = {9, 8};
    std::string error;
    ASSERT_TRUE(write_whole_file(path.c_str(), data, sizeof data, &error)) << error;
    // The new content is shorter than the old, so a write over the old bytes without truncation
    // would leave the 3 behind and fail here.
    EXPECT_EQ(read_bytes(path), (Bytes{9, 8}));
    // With no directory to hold it, the file cannot be created, and the system's reason must reach
    // the message.
    const std::string inMissingDir = work_path("no-such-dir/x.sti");
    EXPECT_FALSE(write_whole_file(inMissingDir.c_str(), data, sizeof data, &error));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

// Files in `folder` other than `keep`: what a write left behind.
std::vector<std::string> others_in(const std::string& folder, const std::vector<std::string>& keep) {
    std::vector<std::string> others;
    // Lists this one folder without descending, and links and pipes count by name like files do.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (std::find(keep.begin(), keep.end(), name) == keep.end()) others.push_back(name);
    }
    return others;
}

// A link or a pipe planted under the name the save once used beside the
// output is neither followed nor waited on, and the output is a file.
TEST(StiFile, AWriteNeverUsesWhatIsPlantedBesideTheOutput) {
    const std::string folder = work_path("planted");
    // symlink and mkfifo fail when the name exists, so leftovers of an earlier run would stop the
    // test at its setup.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string victim = folder + "/victim.txt";
    write_bytes(victim, Bytes{'k', 'e', 'e', 'p'});
    const std::string linked = folder + "/linked.sti", piped = folder + "/piped.sti";
    // A writer that opened this name and followed the link would overwrite victim.txt, which is
    // read back at the end.
    ASSERT_EQ(symlink(victim.c_str(), (linked + ".partial").c_str()), 0);
    // Opening a pipe for writing blocks until something reads it, so a writer that used this name
    // would hang the test.
    ASSERT_EQ(mkfifo((piped + ".partial").c_str(), 0600), 0);
    const uint8_t data[] = {9, 8};
    std::string error;
    for (const std::string& path : {linked, piped}) {
        ASSERT_TRUE(write_whole_file(path.c_str(), data, sizeof data, &error)) << error;
        EXPECT_EQ(read_bytes(path), (Bytes{9, 8}));
        // symlink_status looks at the path itself; plain status would follow a link and report the
        // regular file behind it.
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path)));
    }
    EXPECT_EQ(read_bytes(victim), (Bytes{'k', 'e', 'e', 'p'}));
    // The planted names may stay, but a temporary file of the writer's own may not.
    EXPECT_TRUE(others_in(folder, {"victim.txt", "linked.sti", "linked.sti.partial", "piped.sti", "piped.sti.partial"})
                    .empty());
}

// A full disk (a 64 KiB tmpfs, where one can be mounted) keeps the earlier
// file and says the system's reason.
TEST(StiFile, AWriteToAFullDiskKeepsTheEarlierFile) {
    const std::string folder = work_path("full");
    std::filesystem::create_directories(folder);
    // Mounting usually needs privileges, so a refusal skips the test and does not fail it.
    if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here: " << strerror(errno);
    const std::string path = folder + "/sprite.sti";
    write_bytes(path, Bytes{1, 2, 3});
    // Four times the size of the tmpfs, so the write must run out of space partway.
    const Bytes large(256 * 1024, 7);
    std::string error;
    EXPECT_FALSE(write_whole_file(path.c_str(), large.data(), large.size(), &error));
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
    EXPECT_EQ(read_bytes(path), (Bytes{1, 2, 3}));
    EXPECT_TRUE(others_in(folder, {"sprite.sti"}).empty());
    // The checks above are EXPECTs so that a failure still reaches this line; an ASSERT would
    // return with the tmpfs mounted. MNT_DETACH takes the mount out of the tree even if something
    // still holds it open.
    umount2(folder.c_str(), MNT_DETACH);
}

// Entries that share one large stream each become a layer: nine of one
// 16384 x 16384 stream would hold 2^31 + 2^28 pixels, refused by the
// file's name before any layer is made; eight are within the bound.
TEST(SpritePages, LayersPastTwoToTheThirtyFirstPixelsInAllAreRefused) {
    const uint16_t side = 16384;
    Bytes row;
    // A byte with the top bit set is a transparent run whose length is in the low seven bits, at
    // most 127. 16384 = 129 x 127 + 1, so a row takes 130 runs and the closing zero, 131 bytes.
    for (int left = side; left > 0; left -= 127) row.push_back((uint8_t)(0x80 | (left < 127 ? left : 127)));
    row.push_back(0x00);
    Bytes stream;
    for (int y = 0; y < side; ++y) stream.insert(stream.end(), row.begin(), row.end());
    for (uint32_t pages : {8u, 9u}) {
        sti_test::StiBuilder b;
        b.addSub(side, side, stream);
        // Further entries point at offset 0, the same stream, so the file stays near 2 MiB however
        // many pages it claims.
        for (uint32_t i = 1; i < pages; ++i) b.addEntry(0, (uint32_t)stream.size(), side, side);
        const Bytes file = b.build();
        StiImage image{};
        ASSERT_TRUE(sti_parse(file.data(), file.size(), &image, nullptr, 0));
        std::vector<PagePlacement> placements;
        sprite_canvas(image, &placements);
        // Works from the placements alone, so no page is decoded. Eight pages come to exactly
        // 2147483648 pixels, which is still allowed; the ninth brings 2415919104.
        const std::string message = check_sprite_pixels("BIG.STI", placements.data(), placements.size());
        if (pages == 8) {
            EXPECT_EQ(message, "");
        } else {
            EXPECT_EQ(message, "'BIG.STI': its 9 layers would hold 2415919104 pixels in all, more than this plug-in "
                               "opens (2147483648 pixels).");
        }
        sti_free(&image);
    }
}

TEST(SpritePages, TablePagesHaveSignedOffsetsAndAnUncompressedPictureSitsAtTheOrigin) {
    sti_test::StiBuilder b;
    // A page of width 0 and height 4: four rows, each just its end marker. 0xFFFE reads as -2 and
    // 0x8000 as -32768.
    b.addSub(0, 4, {0, 0, 0, 0}, 0xFFFE, 0x8000);
    b.addPage(2, 1, {3, 0});
    const Bytes file = b.build();
    StiImage image{};
    ASSERT_TRUE(sti_parse(file.data(), file.size(), &image, nullptr, 0));
    ASSERT_EQ(sprite_page_count(image), 2u);
    const SpritePage empty = sprite_page(image, 0);
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty.x, -2);
    EXPECT_EQ(empty.y, -32768);
    const PagePlacement placed = page_placement(empty);
    // An empty page still needs a layer to carry its offsets, so it is placed as 1 x 1.
    EXPECT_EQ(placed.width, 1u);
    EXPECT_EQ(placed.height, 1u);
    // Must come before the same StiImage is parsed into again, or the first file's allocations
    // would be lost.
    sti_free(&image);

    const Bytes flat = sti_test::StiBuilder::uncompressed(3, 2, {1, 2, 3, 4, 5, 6}).build();
    ASSERT_TRUE(sti_parse(flat.data(), flat.size(), &image, nullptr, 0));
    ASSERT_EQ(sprite_page_count(image), 1u);
    const SpritePage picture = sprite_page(image, 0);
    EXPECT_EQ(picture.width, 3);
    EXPECT_EQ(picture.height, 2);
    EXPECT_EQ(picture.x, 0);
    CBlock indices;
    std::string error;
    ASSERT_TRUE(decode_sprite_page(image, 0, &indices, &error)) << error;
    EXPECT_EQ(Bytes(indices.get(), indices.get() + 6), (Bytes{1, 2, 3, 4, 5, 6}));
    sti_free(&image);
}

TEST(SpritePages, ABadOrOversizedPageIsNamedInTheMessage) {
    sti_test::StiBuilder b;
    b.addPage(2, 1, {3, 0});
    // 0x85 is a transparent run of five in a row of four. sti_parse accepts the file all the same,
    // and the fault shows when the page is decoded.
    b.addSub(4, 1, {0x85, 0x00});
    // 16385 x 16384 is 16384 pixels over the limit of 268435456. The stream is empty, yet the
    // message is about size, so the size is checked before the stream.
    b.addSub(16385, 16384, {});
    const Bytes file = b.build();
    StiImage image{};
    ASSERT_TRUE(sti_parse(file.data(), file.size(), &image, nullptr, 0));
    CBlock indices;
    std::string error;
    EXPECT_FALSE(decode_sprite_page(image, 1, &indices, &error));
    EXPECT_EQ(error, "Page 1: STI ETRLE row is wider than its sub-image.");
    EXPECT_FALSE(decode_sprite_page(image, 2, &indices, &error));
    EXPECT_EQ(error, "Page 2 is 16385 x 16384 pixels, more than this plug-in opens (268435456 pixels).");
    // After both failures the caller's block still holds nothing.
    EXPECT_FALSE(indices);
    sti_free(&image);
}

}  // namespace
}  // namespace gimp_sti
