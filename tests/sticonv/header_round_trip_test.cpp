// The header bytes the format does not interpret survive export and
// import, are readable in the manifest and in info, and a manifest without
// them (an older export) builds the header as before.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "commands.h"
#include "sticonv_support.h"

namespace {

using nlohmann::json;
using sticonv::Failure;
using sticonv_test::Bytes;
using sticonv_test::read_bytes;
using sticonv_test::read_text;
using sticonv_test::write_bytes;
using sticonv_test::write_text;

// A two-page file as our encoder writes it, with application data.
Bytes canonical_file() {
    // Starts from a file whose header equals what import writes without any manifest keys, so a
    // case that patches one field changes that field alone. Any other choice here would make the
    // byte-for-byte comparison fail for reasons outside the patched field.
    sti_test::StiBuilder b;
    b.addPage(3, 2, Bytes{1, 0, 2, 0, 0, 3});
    b.addSub(0, 0, {});
    b.appData = {'a', 'p', 'p'};
    b.width = 640;
    b.height = 480;
    // Import sets bit 0x01 itself when there is application data, so the file must carry it to
    // match: 0x28 for indexed ETRLE plus 0x01 gives 0x29.
    b.flags |= 1;
    // The pixel count of all pages: 3 x 2 for the first and 0 for the empty one.
    b.unpackedSize = 6;
    Bytes file = b.build();
    file[30] = file[31] = file[32] = 8;  // as our writer stores them
    return file;
}

// Leaves three things in the folder for the caller: in.sti, the exported out folder and back.sti,
// whose path it returns. The checks are EXPECT, so after a failure the path is still returned and
// the caller's own comparison fails as well.
std::string export_and_import(const std::string& folder, const Bytes& file) {
    write_bytes(folder + "/in.sti", file);
    Failure failure;
    EXPECT_TRUE(sticonv::export_folder(folder + "/in.sti", folder + "/out", true, &failure)) << failure.message;
    EXPECT_TRUE(sticonv::import_folder(folder + "/out", folder + "/back.sti", &failure)) << failure.message;
    return folder + "/back.sti";
}

// Each case overwrites some header bytes in a fresh canonical file, sends it through export and
// import, and checks the same value in three places: the bytes of the new file, the exported
// manifest and the JSON of info. The headerBytes text has four groups, for bytes 12-15, 30-43,
// 45-47 and 52-63, 33 bytes in all. Flags are read little-endian: 6B 01 is 0x016B, and without the
// 0x28 of the form 0x143 is left for extraFlags.
TEST(HeaderRoundTrip, EveryUninterpretedFieldSurvives) {
    struct Case {
        const char* field;
        size_t offset;
        Bytes value;
        const char* manifestKey;  // where the manifest shows it
        json shown;
    } const cases[] = {
        {"unpackedSize", 4, {0x00, 0xC0, 0x5D, 0x00}, "unpackedSize", 6144000},
        {"bytes 12-15", 12, {1, 2, 3, 4}, "headerBytes",
         "01020304 0808080000000000000000000000 000000 000000000000000000000000"},
        {"bytes 30-32, colour depths elsewhere", 30, {5, 6, 5}, "headerBytes",
         "00000000 0506050000000000000000000000 000000 000000000000000000000000"},
        {"bytes 33-43", 33, {0xB0, 0xFF, 0x12, 0, 0x84, 1, 0xF9, 0x77, 9, 8, 7}, "headerBytes",
         "00000000 080808b0ff12008401f977090807 000000 000000000000000000000000"},
        {"bytes 45-47", 45, {0xB8, 0xF9, 0x77}, "headerBytes",
         "00000000 0808080000000000000000000000 b8f977 000000000000000000000000"},
        {"bytes 52-63", 52, {0xA4, 0xF8, 0x12, 0, 0x7A, 0x4D, 0xF6, 0x77, 0xA0, 0x0A, 0x14, 0xFF}, "headerBytes",
         "00000000 0808080000000000000000000000 000000 a4f812007a4df677a00a14ff"},
        {"flag bit 0x01 cleared beside application data", 16, {0x28}, "extraFlags", 0},
        {"flag bits 0x02, 0x40 and 0x100", 16, {0x6B, 0x01}, "extraFlags", 0x143},
    };
    const std::string folder = sticonv_test::test_folder();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        Bytes file = canonical_file();
        for (size_t i = 0; i < c.value.size(); ++i) file[c.offset + i] = c.value[i];
        const std::string back = export_and_import(folder, file);
        // Compares the whole file, so a change in the palette, the pages or the application data
        // fails too.
        EXPECT_EQ(read_bytes(back), file);
        EXPECT_EQ(json::parse(read_text(folder + "/out/sti.json"))[c.manifestKey], c.shown);
        // Runs on the imported file, not on the input, so info must show what import wrote. ASSERT
        // stops the test here because info.json could otherwise be left from the case before.
        ASSERT_EQ(sticonv_test::run_sticonv({"info", "--json", back}, folder, folder + "/info.json").exitCode, 0);
        const json info = json::parse(read_text(folder + "/info.json"));
        EXPECT_EQ(info[c.manifestKey], c.shown);
    }
}

// Without the keys the header is the writer's own; each key given replaces
// only its part; a 16-bit file's export keeps its own set, without
// unpackedSize.
TEST(HeaderRoundTrip, ManifestWithoutTheKeysImportsAsBefore) {
    const std::string folder = sticonv_test::test_folder();
    Bytes file = canonical_file();
    // Three fields now differ from the writer's own values, one for each key: the unpacked size is
    // 99 instead of 6, byte 40 is 7 instead of 0, and the flags are 0x68 instead of 0x29.
    file[4] = 99;
    file[40] = 7;
    file[16] = 0x68;  // 0x40 set, 0x01 clear
    export_and_import(folder, file);
    json manifest = json::parse(read_text(folder + "/out/sti.json"));
    EXPECT_EQ(manifest["file"], "in.sti");
    struct Case {
        const char* kept;  // the one key left in the manifest, or none
        uint32_t unpackedSize;
        uint32_t flags;
        uint8_t byte40;
    } const cases[] = {
        {nullptr, 6, 0x29, 0},
        {"unpackedSize", 99, 0x29, 0},
        {"extraFlags", 6, 0x68, 0},
        {"headerBytes", 6, 0x29, 7},
    };
    // The PNGs and the application data in the out folder stay as exported; just sti.json is
    // rewritten per case. The flags show how a key replaces a value: without extraFlags import
    // sets 0x01 for the application data (0x29), while with extraFlags 0x40 the result is 0x28 +
    // 0x40 = 0x68 and 0x01 stays clear.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kept ? c.kept : "none");
        json edited = manifest;
        for (const char* key : {"unpackedSize", "extraFlags", "headerBytes"})
            if (c.kept == nullptr || std::string(key) != c.kept) edited.erase(key);
        write_text(folder + "/out/sti.json", edited.dump());
        Failure failure;
        ASSERT_TRUE(sticonv::import_folder(folder + "/out", folder + "/old.sti", &failure)) << failure.message;
        const Bytes back = read_bytes(folder + "/old.sti");
        EXPECT_EQ(sti_test::get_u32(back, sti_test::STI_OFF_UNPACKED_SIZE), c.unpackedSize);
        EXPECT_EQ(sti_test::get_u32(back, sti_test::STI_OFF_FLAGS), c.flags);
        EXPECT_EQ(back[40], c.byte40);
        // Holds in each case for a different reason: headerBytes carries the 8 over from the
        // export, and without that key the writer stores it itself.
        EXPECT_EQ(back[30], 8);
    }

    write_bytes(folder + "/rgb.sti", sti_test::StiBuilder::rgb(1, 1, {0xF800}).build());
    Failure failure;
    ASSERT_TRUE(sticonv::export_folder(folder + "/rgb.sti", folder + "/rgb", false, &failure)) << failure.message;
    const json rgb = json::parse(read_text(folder + "/rgb/sti.json"));
    EXPECT_FALSE(rgb.contains("unpackedSize"));
    EXPECT_EQ(rgb["extraFlags"], 0);
    // The second group has 20 bytes here instead of the indexed form's 14, which makes 39 bytes in
    // all.
    EXPECT_EQ(rgb["headerBytes"], "00000000 0000000000000000000000000000000000000000 000000 000000000000000000000000");
    EXPECT_EQ(rgb["file"], "rgb.sti");
}

}  // namespace
