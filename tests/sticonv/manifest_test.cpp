// sti.json: what export writes reads back the same, and every hand edit
// that cannot be a file is refused with where and why.
#include <gtest/gtest.h>
#include <string.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "manifest.h"
#include "sticonv_support.h"

namespace {

using nlohmann::json;
using sticonv::Manifest;
using sticonv::ManifestPage;

// The base for the tests below. It has to be acceptable as it stands, because the refusal cases
// each break one thing in it and expect that one error.
Manifest sample_manifest() {
    Manifest m;
    m.kind = "indexed ETRLE";
    m.fileName = "flame.sti";
    m.width = 640;
    m.height = 480;
    const sti_test::Bytes palette = sti_test::test_palette();
    memcpy(m.palette, palette.data(), 768);
    m.appData = "appdata.bin";
    // The struct holds the raw 16-bit fields and the manifest text shows them signed: 0xFFE7 is
    // 65511, and 65511 - 65536 = -25; 0xFFAD is 65453, which gives -83.
    m.pages.push_back({"page-00000.png", 47, 92, 0xFFE7, 0xFFAD});  // x -25, y -83
    // An empty name stands for a page without a PNG and is written as null. One side of 0 is
    // enough to make a page empty, so the height of 5 must survive.
    m.pages.push_back({"", 0, 5, 0, 0});
    // The two ends of the signed range: 0x8000 reads as -32768 and 0x7FFF as 32767.
    m.pages.push_back({"page-00002.png", 1, 1, 0x8000, 0x7FFF});
    m.unpackedSize = 6144000;
    // Uses bits outside 0x3C, the four form bits that the reader refuses in extraFlags.
    m.extraFlags = 0x101;
    std::vector<uint8_t> bytes(STI_KEPT_BYTES_INDEXED);
    // Distinct values, so a byte that lands in the wrong place shows. The last one wraps: 32 x 8 =
    // 256 becomes 0, which is the final 00 in the expected text.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = (uint8_t)(i * 8);
    m.headerBytes = bytes;
    return m;
}

TEST(Manifest, WrittenManifestReadsBackTheSame) {
    const Manifest m = sample_manifest();
    const std::string text = sticonv::write_manifest(m);
    // Searches the text itself, since parsing would hide what is checked here: the order of the
    // keys, one page written as one object on one line, and the offsets as signed numbers.
    EXPECT_NE(text.find("{\"png\": \"page-00000.png\", \"width\": 47, \"height\": 92, \"x\": -25, \"y\": -83}"),
              std::string::npos);
    EXPECT_NE(text.find("{\"png\": null, \"width\": 0, \"height\": 5, \"x\": 0, \"y\": 0}"), std::string::npos);
    // The 33 bytes are grouped 4, 14, 3 and 12, one group for each run of header bytes that is
    // kept.
    EXPECT_NE(text.find("\"headerBytes\": \"00081018 2028303840485058606870788088 9098a0 a8b0b8c0c8d0d8e0e8f0f800\""),
              std::string::npos)
        << text;

    Manifest back;
    std::string error;
    ASSERT_TRUE(sticonv::read_manifest(text, &back, &error)) << error;
    EXPECT_EQ(back.kind, m.kind);
    EXPECT_EQ(back.fileName, m.fileName);
    EXPECT_EQ(back.unpackedSize, m.unpackedSize);
    EXPECT_EQ(back.extraFlags, m.extraFlags);
    EXPECT_EQ(back.headerBytes, m.headerBytes);
    EXPECT_EQ(back.width, m.width);
    EXPECT_EQ(back.height, m.height);
    EXPECT_EQ(memcmp(back.palette, m.palette, 768), 0);
    EXPECT_EQ(back.appData, m.appData);
    // ASSERT, because the loop below indexes both lists by the size of one of them.
    ASSERT_EQ(back.pages.size(), m.pages.size());
    for (size_t i = 0; i < m.pages.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back.pages[i].png, m.pages[i].png);
        EXPECT_EQ(back.pages[i].width, m.pages[i].width);
        EXPECT_EQ(back.pages[i].height, m.pages[i].height);
        // Compares the raw fields, so -25 in the text has to come back as 0xFFE7.
        EXPECT_EQ(back.pages[i].preserved1, m.pages[i].preserved1);
        EXPECT_EQ(back.pages[i].preserved2, m.pages[i].preserved2);
    }
}

// A page with a PNG needs nothing else; raw field values above 32767 are
// the same fields as their negative readings.
TEST(Manifest, HandWrittenPagesNeedOnlyTheirPng) {
    // Takes a written manifest and removes the optional keys. Width, height and palette stay, as a
    // manifest needs them, and the pages are replaced by hand-made ones.
    json j = json::parse(sticonv::write_manifest(sample_manifest()));
    for (const char* key : {"kind", "appData", "file", "unpackedSize", "extraFlags", "headerBytes"}) j.erase(key);
    // 65533 and -3 are two spellings of the same 16 bits, 0xFFFD. The pages give no width or
    // height, which is allowed because each has a PNG.
    j["pages"] = json::array({{{"png", "a.png"}}, {{"png", "b.png"}, {"x", 65533}, {"y", -3}}});
    Manifest m;
    std::string error;
    ASSERT_TRUE(sticonv::read_manifest(j.dump(), &m, &error)) << error;
    ASSERT_EQ(m.pages.size(), 2u);
    EXPECT_EQ(m.appData, "");
    EXPECT_EQ(m.fileName, "");
    // Absent is a state of its own and not the same as 0: import uses the writer's own header
    // value for an absent key and the given value for a present one.
    EXPECT_FALSE(m.unpackedSize || m.extraFlags || m.headerBytes);
    EXPECT_EQ(m.pages[0].preserved1, 0);
    EXPECT_EQ(m.pages[1].preserved1, 0xFFFD);
    EXPECT_EQ(m.pages[1].preserved2, 0xFFFD);
}

// Each case applies one edit to a good manifest and expects one exact message. Together they cover
// the shape of the root, unknown and missing keys, both ends of each numeric range, wrong JSON
// types, names that leave the folder, and values that are legal alone but not together.
TEST(Manifest, RefusesWhatCannotBeAFile) {
    struct Case {
        const char* name;
        std::function<void(json&)> edit;
        const char* error;
    } const cases[] = {
        {"root is a list", [](json& j) { j = json::array(); }, "the manifest must be a JSON object"},
        {"unknown key", [](json& j) { j["widht"] = 5; }, "unknown key \"widht\""},
        {"no width", [](json& j) { j.erase("width"); }, "width is missing"},
        {"width 0", [](json& j) { j["width"] = 0; }, "width must be an integer from 1 to 65535"},
        {"height 65536", [](json& j) { j["height"] = 65536; }, "height must be an integer from 1 to 65535"},
        {"width not whole", [](json& j) { j["width"] = 1.5; }, "width must be an integer from 1 to 65535"},
        {"width as text", [](json& j) { j["width"] = "640"; }, "width must be an integer from 1 to 65535"},
        {"255 colours", [](json& j) { j["palette"].erase(255); }, "palette must be a list of 256 entries"},
        {"a colour of two values",
         [](json& j) {
             // A braced list of numbers becomes a JSON array. The library would build an object
             // only if each element were itself a pair starting with a string.
             j["palette"][7] = {1, 2};
         },
         "palette[7] must be [red, green, blue], each 0 to 255"},
        {"a value past 255",
         [](json& j) {
             // The smallest value that no longer fits a byte; the case below takes the nearest one
             // under 0.
             j["palette"][7] = {1, 2, 256};
         },
         "palette[7] must be [red, green, blue], each 0 to 255"},
        {"a negative value",
         [](json& j) {
             j["palette"][0] = {-1, 2, 3};
         },
         "palette[0] must be [red, green, blue], each 0 to 255"},
        {"no pages", [](json& j) { j["pages"] = json::array(); }, "pages must be a list of 1 to 65535 pages"},
        {"65536 pages",
         [](json& j) {
             // The count constructor makes an array of 65536 copies of one small object, one more
             // than the limit. The expected message is about the list and names no page, so the
             // count has to be checked before any complaint about a single page.
             j["pages"] = json(65536, {{"height", 0}, {"width", 0}});
         },
         "pages must be a list of 1 to 65535 pages"},
        {"a page that is a number", [](json& j) { j["pages"][1] = 3; }, "pages[1] must be an object"},
        {"unknown page key", [](json& j) { j["pages"][1]["X"] = 3; }, "unknown key \"X\" in pages[1]"},
        {"a path out of the folder", [](json& j) { j["pages"][0]["png"] = "../a.png"; },
         "pages[0].png must be a file name inside the folder, or null"},
        {"a name that is a number", [](json& j) { j["pages"][0]["png"] = 5; },
         "pages[0].png must be a file name inside the folder, or null"},
        {"a page without PNG that has a size", [](json& j) { j["pages"][1]["width"] = 3; },
         "pages[1] has no PNG, so it must be empty (width or height 0)"},
        {"a page without PNG or width", [](json& j) { j["pages"][1].erase("width"); }, "pages[1].width is missing"},
        {"x below -32768", [](json& j) { j["pages"][0]["x"] = -32769; },
         "pages[0].x must be an integer from -32768 to 65535"},
        {"y past 65535", [](json& j) { j["pages"][2]["y"] = 65536; },
         "pages[2].y must be an integer from -32768 to 65535"},
        {"a file name with a folder", [](json& j) { j["file"] = "a/b.sti"; },
         "file must be a file name inside the folder, or null"},
        {"unpackedSize past 32 bits", [](json& j) { j["unpackedSize"] = 4294967296; },
         "unpackedSize must be an integer from 0 to 4294967295"},
        {"a form bit among extraFlags", [](json& j) { j["extraFlags"] = 0x11; },
         "extraFlags must not hold the flag bits 0x04, 0x08, 0x10 or 0x20: they would change the file's form, "
         "which import always writes as indexed ETRLE"},
        {"header bytes one short", [](json& j) { j["headerBytes"] = std::string(64, '0'); },
         "headerBytes must be 33 bytes in hex digits (spaces between them allowed)"},
        {"header bytes not hex", [](json& j) { j["headerBytes"] = "0g" + std::string(64, '0'); },
         "headerBytes must be 33 bytes in hex digits (spaces between them allowed)"},
        {"header bytes as a number", [](json& j) { j["headerBytes"] = 0; }, "headerBytes must be a string"},
        {"application data from elsewhere", [](json& j) { j["appData"] = "/etc/passwd"; },
         "appData must be a file name inside the folder, or null"},
        {"a kind of no form", [](json& j) { j["kind"] = "16-bit BGR"; },
         "kind must be \"indexed ETRLE\", \"indexed uncompressed\" or \"16-bit RGB (5-6-5)\" (or left out)"},
        {"a kind that is a number", [](json& j) { j["kind"] = 16; },
         "kind must be \"indexed ETRLE\", \"indexed uncompressed\" or \"16-bit RGB (5-6-5)\" (or left out)"},
    };
    // The manifest is written and parsed anew for each case, so no edit reaches the next one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json j = json::parse(sticonv::write_manifest(sample_manifest()));
        c.edit(j);
        Manifest m;
        std::string error;
        // The reader takes text, so the edited object is dumped first and goes the same way as a
        // file from disk.
        EXPECT_FALSE(sticonv::read_manifest(j.dump(), &m, &error));
        // Exact equality makes the wording part of what is tested: a changed message has to be
        // changed in the table as well.
        EXPECT_EQ(error, c.error);
    }

    Manifest m;
    std::string error;
    // The text is 12 characters long and ends after the comma, so the parser meets the end of
    // input at column 13.
    EXPECT_FALSE(sticonv::read_manifest("{\"width\": 5,", &m, &error));
    // Compares the beginning only, because the rest of the message is the JSON library's own
    // wording.
    EXPECT_EQ(error.rfind("not valid JSON: parse error at line 1, column 13", 0), 0u) << error;
}

// The manifest text is refused with exactly `message`.
static void ExpectRefused(const std::string& text, const char* message) {
    SCOPED_TRACE(message);
    Manifest m;
    std::string error;
    EXPECT_FALSE(sticonv::read_manifest(text, &m, &error));
    EXPECT_EQ(error, message);
}

// JSON lets the last of two equal keys win; the manifest refuses the
// second, saying which key and where, even when both say the same.
TEST(Manifest, KeyGivenTwiceIsRefusedWhereItIs) {
    const std::string text = sticonv::write_manifest(sample_manifest());
    const auto inserted = [&](const std::string& before, const std::string& extra) {
        std::string t = text;
        const size_t at = t.find(before);
        EXPECT_NE(at, std::string::npos) << before;
        return t.insert(at, extra);
    };
    const struct Case {
        std::string text;
        const char* error;
    } cases[] = {
        {inserted("\"width\"", "\"width\": 640, "), "key \"width\" is given twice; give each key once"},
        {inserted("\"png\": \"page-00002.png\"", "\"png\": \"page-00000.png\", "),
         "key \"png\" is given twice in pages[2]; give each key once"},
    };
    for (const Case& c : cases) ExpectRefused(c.text, c.error);
}

// A manifest nests three levels at most (palette[7][1]); a crafted file
// that nests deeper is refused by one scan, at a cost bound to its size
// (these once took gigabytes in the key check).
TEST(Manifest, DeeperNestingIsRefusedBeforeAnythingIsBuilt) {
    const struct Case {
        std::string text;
        const char* error;
    } cases[] = {
        {std::string(200000, '[') + std::string(200000, ']'),
         "nests objects and lists deeper than a manifest does (more than 3 levels, at byte 3)"},
        {[] {
             std::string t;
             for (int i = 0; i < 100000; ++i) t += "{\"a\":";
             return t;
         }(),
         "nests objects and lists deeper than a manifest does (more than 3 levels, at byte 15)"},
        {"{\"pages\": [{\"png\": \"a[[[[.png\", \"x\": [[1]]}]}",
         "nests objects and lists deeper than a manifest does (more than 3 levels, at byte 37)"},
    };
    for (const Case& c : cases) ExpectRefused(c.text, c.error);
    // Brackets in strings do not count, and the deepest real shape reads.
    Manifest m;
    std::string error;
    EXPECT_TRUE(sticonv::read_manifest(sticonv::write_manifest(sample_manifest()), &m, &error)) << error;
}

// A long list of objects is read in one pass: the parser's own way with a
// callback scanned the list again after each object, so this manifest of a
// million empty pages (4 MB) would have run for hours, past CTest's timeout.
TEST(Manifest, ALongListOfObjectsIsReadInOnePass) {
    std::string text = "{\"pages\": [{}";
    for (int i = 1; i < 1000000; ++i) text += ",{}";
    text += "]}";
    ExpectRefused(text, "width is missing");
}

// A 16-bit manifest: written without a palette, its own set of header
// bytes, one page with a PNG and no offsets.
TEST(Manifest, SixteenBitManifestHasItsOwnRules) {
    // Round-trips a good 16-bit manifest first, then uses its text as the base for the refusals.
    // The form decides which rules apply: how many header bytes, whether a palette is written, and
    // what a page may hold.
    Manifest m;
    m.kind = "16-bit RGB (5-6-5)";
    // Set beside the kind text because the struct keeps both. The reader has to arrive at the same
    // form again from the text alone.
    m.form = STI_FORM_RGB16;
    m.width = 640;
    m.height = 480;
    m.extraFlags = 0x40;
    std::vector<uint8_t> bytes(STI_KEPT_BYTES_RGB16);
    // The highest value is 38 x 5 = 190, so nothing wraps and all 39 bytes differ.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = (uint8_t)(i * 5);
    m.headerBytes = bytes;
    m.pages.push_back({"page-00000.png", 640, 480, 0, 0});
    const std::string text = sticonv::write_manifest(m);
    // The key must be left out altogether, not written as an empty list or null.
    EXPECT_EQ(text.find("palette"), std::string::npos) << text;
    Manifest back;
    std::string error;
    ASSERT_TRUE(sticonv::read_manifest(text, &back, &error)) << error;
    EXPECT_EQ(back.form, (uint32_t)STI_FORM_RGB16);
    EXPECT_EQ(back.headerBytes, m.headerBytes);
    EXPECT_EQ(back.extraFlags, m.extraFlags);
    // Must come back absent and not as 0: the first case below shows that the key is refused for
    // this form.
    EXPECT_FALSE(back.unpackedSize);

    // Several of these edits are fine in an indexed manifest: unpackedSize, 66 hex digits (33
    // bytes), a second page, an empty page and an offset of -1. They are refused here because of
    // the form alone.
    struct Case {
        const char* name;
        std::function<void(json&)> edit;
        const char* error;
    } const cases[] = {
        {"unpackedSize", [](json& j) { j["unpackedSize"] = 1; },
         "unpackedSize is not kept for a 16-bit RGB file: it is always 2 x width x height"},
        {"a form bit among extraFlags", [](json& j) { j["extraFlags"] = 0x08; },
         "extraFlags must not hold the flag bits 0x04, 0x08, 0x10 or 0x20: they would change the file's form, "
         "which import always writes as 16-bit RGB"},
        {"the indexed set of header bytes", [](json& j) { j["headerBytes"] = std::string(66, '0'); },
         "headerBytes must be 39 bytes in hex digits (spaces between them allowed)"},
        {"two pages", [](json& j) { j["pages"].push_back(j["pages"][0]); },
         "pages must be one page with a PNG: a 16-bit RGB file holds one picture"},
        {"an empty page", [](json& j) { j["pages"][0] = {{"png", nullptr}, {"width", 0}, {"height", 0}}; },
         "pages must be one page with a PNG: a 16-bit RGB file holds one picture"},
        {"an offset", [](json& j) { j["pages"][0]["y"] = -1; },
         "pages[0].x and y must be 0: a 16-bit RGB file has no offsets"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Parsed from the text for each case, so an added page or a changed offset does not stay
        // for the next one.
        json j = json::parse(text);
        c.edit(j);
        Manifest edited;
        EXPECT_FALSE(sticonv::read_manifest(j.dump(), &edited, &error));
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
